/*
 * Tests ThesaurusConnector and its text helpers. The helpers cover how typed lines and compound
 * names become request lines, how an identifier is read from a reply line and how an invalid
 * number is recognised. The fixture connects to a FakeThesaurusServer on loopback through
 * prepareConnect, port and connectTo, which return with the connection already made. compounds(),
 * reportAll(), testRange() and keyInRequestBox() then each send requests and wait for replies.
 * Those replies appear in the view's log ending in "<END>", and compound results go into the open
 * model's PATH->EIndexMetabolic from slot 1. The later tests script servers that stall, close,
 * trickle, split or repeat replies, and check that timeouts, STOP and stray bytes never put an
 * identifier into the wrong slot.
 */
#include "network/thesaurus/thesaurus_protocol.h"

#include <gtest/gtest.h>

#include "core/store/message_log.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "thesaurus_test_support.h"

using namespace thesaurus_test;

// A bare number becomes "report N", but "0" becomes a retrieve request. A line that already starts
// with the word report or retrieve, in any case, is sent as typed, while "reporting" is not that
// word. Runs of spaces and tabs shrink to one space and the ends are trimmed.
TEST(ThesaurusTexts, TypedRequests) {
  const std::pair<const char*, const char*> cases[] = {
      {"42", "report 42\n"},
      {"Report 42", "Report 42\n"},
      {"0", "retrieve 0\n"},
      {"  glucose   6\tphosphate ", "retrieve glucose 6 phosphate\n"},
      {"RETRIEVE atp", "RETRIEVE atp\n"},
      {"reporting", "retrieve reporting\n"},
  };
  for (const auto& [line, request] : cases) EXPECT_EQ(FormatTypedRequest(line), request) << line;
  // The text after "retrieve " is cut to 255 characters, so 300 'a's send 255.
  EXPECT_EQ(FormatTypedRequest(std::string(300, 'a')), "retrieve " + std::string(255, 'a') + "\n");
}

// Query names collapse inner runs of spaces and trim the ends. They end only at a lower-case "
// from ", and a name that starts with it gives an empty query.
TEST(ThesaurusTexts, QueryNamesAndIdentifiers) {
  EXPECT_EQ(CompoundQueryName("glucose from medium"), "glucose");
  EXPECT_EQ(CompoundQueryName("from outside"), "");
  EXPECT_EQ(CompoundQueryName("  alpha   D glucose "), "alpha D glucose");
  EXPECT_EQ(CompoundQueryName("glucose From medium"), "glucose From medium");
  // A line break in a name never starts a second request.
  EXPECT_EQ(FormatRetrieveRequest("glu\ncose\r\nreport 1"), "retrieve glucosereport 1\n");

  struct Case {
    const char* line;
    bool found;
    int id;
  };
  // A quote must follow for a line to count as found; "C5" and "abc C1" have none. Spaces may sit
  // between C and the digits, and C may follow other letters. A quote with no usable number gives
  // found with 0, yet a bare C" is not found.
  const Case cases[] = {
      {"C42\" glucose", true, 42},
      {"PLQMC7\"", true, 7},
      {"abc C1", false, 0},
      {"C5", false, 0},
      {"no capital but \"quote", true, 0},
      {"C\"", false, 0},
      {"Cx1\" y", true, 0},
      {"Found C 12 \"", true, 12},
  };
  for (const Case& c : cases) {
    int id = -1;
    EXPECT_EQ(ExtractClientId(c.line, &id), c.found) << c.line;
    if (c.found) EXPECT_EQ(id, c.id) << c.line;
  }
  // Only the text before the first line break is kept, and the carriage return goes with it.
  EXPECT_EQ(ReplyFirstLine("first\r\nsecond"), "first");
  // An invalid number is recognised by a leading "Invalid", which is case-sensitive, or by the
  // phrase "is not a valid".
  EXPECT_TRUE(IsInvalidNumberReply("Invalid PLQM value 9\n<END>\n"));
  EXPECT_FALSE(IsInvalidNumberReply("invalid PLQM value 9\n<END>\n"));
  EXPECT_TRUE(IsInvalidNumberReply("9 is not a valid PLQM value\n"));
}

// The dialog scope needs the scripted service declared before it, and the connector keeps the view
// it is given, so both follow what they use.
class ThesaurusConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  RecordingView view;
  ThesaurusConnector connector{view};

  void connectTo(const FakeThesaurusServer& server) {
    connector.prepareConnect();
    connector.port = server.port();
    connector.connectTo("127.0.0.1");
    // Unlike the old connector, connectTo returns with the connection made, so no wait is needed.
    ASSERT_TRUE(connector.connected());
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& shown : dialogs.messages) result.push_back(shown.request.text);
    return result;
  }
  void TearDown() override { CloseModel(); }
};

// This answers by exact request line. The atp reply comes in three parts 30 ms apart, with its
// "<END>" split across two of them, so the reader has to join the parts before it sees the end.
std::vector<ReplyPart> answerCompound(const std::string& line) {
  if (line == "retrieve glucose") return whole("C42\" glucose\nsynonyms\n");
  if (line == "retrieve atp") return {{"C7"}, {"\" atp\n<E", 30}, {"ND>\n", 30}};  // the end split
  if (line == "retrieve fructose") return whole("No occurence of fructose C9\" here\n");
  return whole("nothing useful\n");
}

TEST_F(ThesaurusConnectorTest, CompoundsFillTheClientIds) {
  FakeThesaurusServer server(answerCompound);
  // The line break in "glu\ncose" becomes a space in the query name before the request is
  // formatted, which is why "retrieve glu cose" is sent.
  OpenModelWithCompounds({"glucose from medium", "atp", "fructose", "water", "glu\ncose"}, 99);
  connectTo(server);
  EXPECT_EQ(view.status, "Connect to: 127.0.0.1");
  EXPECT_FALSE(connector.listenTicked);

  connector.compounds();

  const PathBlock& path = *Store().PATH;
  EXPECT_EQ(path.EIndexMetabolic[1], 42);
  EXPECT_EQ(path.EIndexMetabolic[2], 7);
  // The "No occurence" text wins over the C9 on the same line, so fructose is set to 0 rather than
  // kept at 99.
  EXPECT_EQ(path.EIndexMetabolic[3], 0);  // not found, whatever else the line holds
  EXPECT_EQ(path.EIndexMetabolic[4], 0);  // no identifier
  EXPECT_EQ(path.EIndexMetabolic[5], 0);
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"retrieve glucose", "retrieve atp", "retrieve fructose",
                                      "retrieve water", "retrieve glu cose"}));
  EXPECT_EQ(view.requests, std::vector<std::string>{"No occurence of fructose C9\" here"});
  // Each compound adds two log entries, its header and its reply, so five compounds make ten.
  ASSERT_EQ(view.log.size(), 10u);
  EXPECT_EQ(view.log[0], "Velmora ID 1\nglucose\n");
  // The logged reply ends with "<END>" even though the script above never writes one.
  EXPECT_EQ(view.log[1], "C42\" glucose\nsynonyms\n<END>\n");
  EXPECT_EQ(view.log[3], "C7\" atp\n<END>\n");
  EXPECT_EQ(view.pendingCalls, 2);  // once per stored identifier
  EXPECT_FALSE(view.stopEnabled);
  EXPECT_EQ(connector.running, 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

// Each action first checks for a model and then for a connection. The model's 5 is left untouched
// by the refused compounds().
TEST_F(ThesaurusConnectorTest, GuardsAndConnectionFailures) {
  connector.compounds();  // no model
  OpenModelWithCompounds({"glucose"}, 5);
  connector.compounds();  // no connection
  connector.reportAll();
  connector.testRange("1", "2");
  EXPECT_FALSE(connector.keyInRequestBox(false, "x"));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Use File->Open(New) First", "Not connected!",
                                               "Not connected!", "Not connected!", "Not connected!"}));
  EXPECT_EQ(dialogs.messages[0].request.caption, "No Velmora file opened");
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 5);

  // Nobody listens on a port that a server just gave up.
  quint16 closedPort;
  {
    // The probe is destroyed at the end of the block, so nobody listens on its port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  connector.prepareConnect();
  connector.port = closedPort;
  connector.connectTo("127.0.0.1");
  EXPECT_FALSE(connector.connected());
  // The log names localhost even though the address given was 127.0.0.1.
  EXPECT_EQ(view.log.back(), "Error connecting to:localhost");
}

TEST_F(ThesaurusConnectorTest, TypedRequestsAndRanges) {
  FakeThesaurusServer server([](const std::string& line) { return whole("reply to " + line + "\n"); });
  connectTo(server);
  // Without enter the call still returns true, but only enter sends the line.
  EXPECT_TRUE(connector.keyInRequestBox(false, "42"));  // not enter: nothing sent
  EXPECT_TRUE(connector.keyInRequestBox(true, "42"));
  EXPECT_EQ(view.log.back(), "reply to report 42\n<END>\n");

  dialogs.messages.clear();
  // "0" is refused like non-numeric text, so a range starts at 1.
  connector.testRange("0", "3");
  connector.testRange("abc", "3");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Not valid integer!", "Not valid integer!"}));
  // A range whose start is above its end sends nothing and shows no box.
  connector.testRange("5", "3");  // nothing sent
  connector.testRange("2", "4");
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"report 42", "report 2", "report 3", "report 4"}));
}

TEST_F(ThesaurusConnectorTest, ReportAllEndsAtTheFirstInvalidNumber) {
  FakeThesaurusServer server([](const std::string& line) {
    // Numbers from 1 on are reported until a reply says one is invalid. That reply is not logged
    // but is counted in the four requests.
    if (line == "report 4") return whole("Invalid PLQM value 4\n");
    return whole("compound " + line.substr(7) + "\n");
  });
  connectTo(server);
  connector.reportAll();
  EXPECT_EQ(view.log,
            (std::vector<std::string>{"compound 1\n<END>\n", "compound 2\n<END>\n", "compound 3\n<END>\n"}));
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_FALSE(view.stopEnabled);
}

TEST_F(ThesaurusConnectorTest, StopEndsABatchAndLeavesTheRest) {
  FakeThesaurusServer server(
      [](const std::string& line) { return whole("C" + std::to_string(line.size()) + "\"\n"); });
  OpenModelWithCompounds({"a", "bb", "ccc", "dddd"}, 99);
  connectTo(server);
  // onPending runs between compounds with a running count. STOP on the second call stores
  // compounds 1 and 2, and compound 3 is never asked for. The stored numbers are the request
  // lengths: "retrieve a" is 10 characters and "retrieve bb" is 11.
  view.onPending = [this](int call) {
    EXPECT_TRUE(view.stopEnabled);
    if (call == 2) connector.stop();
  };
  connector.compounds();
  const PathBlock& path = *Store().PATH;
  EXPECT_EQ(path.EIndexMetabolic[1], 10);  // "retrieve a"
  EXPECT_EQ(path.EIndexMetabolic[2], 11);
  EXPECT_EQ(path.EIndexMetabolic[3], 99);  // never reached
  EXPECT_EQ(server.requests().size(), 2u);

  // report all with a server that never says a number is invalid stops at STOP too.
  view.onPending = [this](int call) {
    if (call == 5) connector.stop();
  };
  connector.reportAll();
  EXPECT_EQ(server.requests().size(), 5u);
}

TEST_F(ThesaurusConnectorTest, TimeoutsAskWhetherToWaitAgain) {
  FakeThesaurusServer server([](const std::string& line) -> std::vector<ReplyPart> {
    // Report 1 gets data that never ends, and report 2 stays silent past the 150 ms wait. The two
    // cases raise different questions: "problem" once something has arrived, "initial timeout"
    // when nothing has.
    if (line == "report 1") return {{"C5"}};                  // never ends
    if (line == "report 2") return {{"late\n<END>\n", 400}};  // ends after the first wait
    return {};
  });
  connectTo(server);
  connector.waitMs = 150;
  dialogs.messageAnswers = {MsgNo};
  connector.testRange("1", "1");
  ASSERT_EQ(texts(), std::vector<std::string>{"Read operation problem\nTry again?"});
  // Answering No keeps the partial reply in the log.
  EXPECT_EQ(view.log.back(), "C5");

  dialogs.messages.clear();
  // Answering Yes keeps waiting until the reply that comes after 400 ms arrives whole.
  dialogs.messageAnswers = {MsgYes, MsgYes, MsgYes};
  connector.testRange("2", "2");
  ASSERT_GE(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Read operation initial timeout\nTry again?");
  EXPECT_EQ(view.log.back(), "late\n<END>\n");
}

TEST_F(ThesaurusConnectorTest, ServerGoneEndsTheBatchKeepingWhatWasStored) {
  FakeThesaurusServer server([](const std::string& line) -> std::vector<ReplyPart> {
    // This part has no text and its third field set, which ends the connection when "retrieve b"
    // comes in.
    if (line == "retrieve b") return {{"", 0, true}};
    return whole("C3\"\n");
  });
  OpenModelWithCompounds({"a", "b", "c"}, 99);
  connectTo(server);
  connector.compounds();
  EXPECT_EQ(texts(), std::vector<std::string>{"Server Connection Problem\nTry restarting the client"});
  // The first reply is kept. The compound whose reply never came is set to 0, and the third keeps
  // its 99 because the batch ended. The connector closes and goes back to listening.
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 3);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 0);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[3], 99);
  EXPECT_FALSE(connector.connected());
  EXPECT_EQ(view.status, "Listening...");
  EXPECT_EQ(connector.running, 0);
}

TEST_F(ThesaurusConnectorTest, OverlongReplyIsCutAndTheNextReplyStaysItsOwn) {
  FakeThesaurusServer server([](const std::string& line) {
    // This reply is 300000 bytes over the cap.
    if (line == "report 1") return whole(std::string(kThesaurusReplyCap + 300000, 'x'));
    return whole("second\n");
  });
  OpenModelWithCompounds({"a"});
  connectTo(server);
  connector.testRange("1", "2");
  ASSERT_EQ(view.log.size(), 2u);
  // The log shows exactly the cap. The rest of the long reply is dropped, so it cannot run into
  // the reply to report 2. The message log records the cut.
  EXPECT_EQ(view.log[0].size(), kThesaurusReplyCap);
  EXPECT_EQ(view.log[1], "second\n<END>\n");
  EXPECT_NE(std::string(MessageLogText()).find("was cut"), std::string::npos);
}

TEST_F(ThesaurusConnectorTest, DisconnectReturnsToListening) {
  FakeThesaurusServer server([](const std::string&) { return whole("x\n"); });
  connectTo(server);
  // Leaving the server turns listening back on. Toggling it then switches it off and clears the
  // status.
  connector.disconnectFromServer();
  EXPECT_FALSE(connector.connected());
  EXPECT_TRUE(connector.listenTicked);
  EXPECT_EQ(view.status, "Listening...");
  connector.toggleListen();
  EXPECT_EQ(view.status, "");
}

// ---- Hostile servers ----------------------------------------------------------------------------

TEST_F(ThesaurusConnectorTest, AReplyTrickledWithoutEndTimesOutAndClosesTheConnection) {
  FakeThesaurusServer server([](const std::string&) {
    std::vector<ReplyPart> parts;
    // Sixteen bytes come 250 ms apart, which is 4 s in all. No gap reaches waitMs, so only
    // requestTimeoutMs of 1000 ms can end the wait.
    for (int i = 0; i < 16; ++i) parts.push_back({"x", 250});  // a byte every 0.25 s, never "<END>"
    return parts;
  });
  OpenModelWithCompounds({"a", "b"}, 99);
  connectTo(server);
  connector.waitMs = 2000;  // never silent that long: only the request's own bound can end it
  connector.requestTimeoutMs = 1000;
  dialogs.messageAnswers = {MsgNo};
  connector.compounds();
  // The timeout shows its own text instead of a try-again question; the scripted No is never asked
  // for. The connection is closed, compound 1 becomes 0 and compound 2 is never asked for.
  EXPECT_EQ(texts(), std::vector<std::string>{ThesaurusTimeoutText(1000)});
  EXPECT_EQ(texts()[0],
            "No complete reply from the thesaurus server within 1 s\nThe connection has been closed");
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 0);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 99);  // the batch ended
  EXPECT_FALSE(connector.connected());
  EXPECT_EQ(view.status, "Listening...");
  EXPECT_EQ(connector.running, 0);
  EXPECT_FALSE(view.stopEnabled);

  // A typed request meets the same bound; the window shows the text.
  connectTo(server);
  // A typed request does not show a box: the ThesaurusTimeout reaches the caller, and the
  // connection is closed all the same.
  try {
    connector.keyInRequestBox(true, "7");
    ADD_FAILURE() << "no timeout";
  } catch (const ThesaurusTimeout& timeout) {
    EXPECT_EQ(std::string(timeout.what()), ThesaurusTimeoutText(1000));
  }
  EXPECT_FALSE(connector.connected());
}

TEST_F(ThesaurusConnectorTest, StopEndsAWaitForAReplyThatNeverEnds) {
  FakeThesaurusServer server([](const std::string& line) -> std::vector<ReplyPart> {
    if (line == "retrieve a") return {{"C5"}};  // never ends
    return whole("C" + std::to_string(line.size()) + "\"\n");
  });
  OpenModelWithCompounds({"a", "bb"}, 99);
  connectTo(server);
  connector.waitMs = 60000;
  connector.requestTimeoutMs = 60000;
  // onWait runs on each wait for a reply. STOP on the fifth wait ends the batch without any
  // question: compound 1 becomes 0 and compound 2 is never asked for.
  view.onWait = [this](int call) {
    EXPECT_TRUE(view.stopEnabled);
    if (call == 5) connector.stop();
  };
  connector.compounds();
  EXPECT_TRUE(dialogs.messages.empty());  // no question, no failure
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 0);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 99);
  EXPECT_EQ(connector.running, 0);
  EXPECT_TRUE(connector.connected());

  // The next request is answered by its own reply, not by the rest of the stopped one.
  view.onWait = nullptr;
  // "report 3" is 8 characters, so its own reply is C8. The server counting two connections shows
  // that the stopped request's leftover was shed by connecting again.
  connector.testRange("3", "3");
  EXPECT_EQ(view.log.back(), "C8\"\n<END>\n");
  EXPECT_EQ(server.connections(), 2);
}

// Servers that keep talking while the next request is already on its way: a second reply to every
// request 0.05 to 1 s late, or the last reply sent again every 10 ms until the next request comes.
// Every compound still gets the identifier of its own reply.
TEST_F(ThesaurusConnectorTest, RepliesSentWhileTheNextRequestIsInFlightAreNotTaken) {
  // substr(9) drops "retrieve ", so the compound named "3" is answered with C3.
  const auto answer = [](const std::string& line) { return "C" + line.substr(9) + "\"\n<END>\n"; };
  struct Case {
    const char* name;
    Handler handler;
    Unasked unasked;
  };
  const Case cases[] = {
      {"a second reply, late",
       [&answer](const std::string& line) -> std::vector<ReplyPart> {
         const int k = std::stoi(line.substr(9));
         static const int delays[] = {50, 1000, 300, 600};
         // For compound k the extra reply carries 1000 + k and comes after delays[(k - 1) % 4] ms.
         // For example, compound 2 gets C1002 after 1000 ms.
         return {{answer(line)}, {"C" + std::to_string(1000 + k) + "\"\n<END>\n", delays[(k - 1) % 4]}};
       },
       {}},
      {"the last reply again every 10 ms",
       [&answer](const std::string& line) { return std::vector<ReplyPart>{{answer(line)}}; },
       [&answer](const std::string& lastLine) {
         // Until a request has been seen there is nothing to repeat, so nothing is sent.
         return lastLine.empty() ? std::string() : answer(lastLine);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeThesaurusServer server(c.handler, c.unasked);
    OpenModelWithCompounds({"1", "2", "3", "4"}, 99);
    connectTo(server);
    dialogs.messages.clear();
    connector.compounds();
    const PathBlock& path = *Store().PATH;
    // Slots 1 to 4 must hold the numbers of their own compounds, and no box may appear.
    EXPECT_EQ((std::vector<int>(path.EIndexMetabolic + 1, path.EIndexMetabolic + 5)),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(connector.connected());
    connector.disconnectFromServer();
  }
}

// The identifiers of later compounds never shift, whatever the server sends out of turn.
TEST_F(ThesaurusConnectorTest, RepliesOutOfTurnNeverShiftLaterIdentifiers) {
  struct Case {
    const char* name;
    std::vector<ReplyPart> firstReply;
    int waitMs;
  };
  const Case cases[] = {
      // The reply comes after the user gave up waiting for it.
      {"late reply", {{"C1\"\n<END>\n", 600}}, 200},
      // A second reply nobody asked for, before the next request.
      {"unsolicited reply", {{"C1\"\n<END>\n"}, {"C77\"\n<END>\n", 100}}, 3000},
      // A reply and an unasked one in one piece.
      {"two replies at once", {{"C1\"\n<END>\nC77\"\n<END>\n"}}, 3000},
      // A reply cut off where the user gave up, its rest arriving later.
      {"rest of a reply", {{"C1", 0}, {"\"\n<END>\n", 600}}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeThesaurusServer server([&c](const std::string& line) -> std::vector<ReplyPart> {
      if (line == "retrieve a") return c.firstReply;
      return whole("C" + line.substr(9) + "\"\n");
    });
    OpenModelWithCompounds({"a", "2", "3", "4"}, 99);
    connectTo(server);
    connector.waitMs = c.waitMs;
    dialogs.messages.clear();
    dialogs.messageAnswers = {MsgNo};
    // The events between compounds take a while: whatever the server sends early has come.
    view.onPending = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    connector.compounds();
    const PathBlock& path = *Store().PATH;
    EXPECT_EQ(path.EIndexMetabolic[2], 2);
    EXPECT_EQ(path.EIndexMetabolic[3], 3);
    EXPECT_EQ(path.EIndexMetabolic[4], 4);
    for (const auto& shown : dialogs.messages)
      EXPECT_NE(shown.request.text, "Server Connection Problem\nTry restarting the client");
    connector.disconnectFromServer();
    view.onPending = nullptr;
  }
}
