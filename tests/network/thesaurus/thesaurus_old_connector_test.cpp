/*
 * Tests OldThesaurusConnector, which connects out to a thesaurus server and also listens for
 * peers. The first test covers its free functions, which turn compound and entity names into query
 * names and gene strings into numbers. The client tests drive compounds() and all() against a
 * FakeThesaurusServer or with no connection, then read what landed in the open model's PATH and
 * TCN blocks. The listener tests open real loopback sockets and check three things: text passes
 * both ways, peers stay on this machine, and a peer is dropped for sending too much, for being one
 * too many or for staying idle. Dialogs go to a scripted service so every box can be read back.
 */
#include "network/thesaurus/thesaurus_old_connector.h"

#include <QNetworkInterface>

#include <memory>

#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "services/process_state.h"
#include "thesaurus_test_support.h"

using namespace thesaurus_test;

// Compound query names end before the first " from ", which is matched case by case with the
// spaces in front of it kept. So "glucose  from x" keeps one trailing space and "Glucose From x"
// comes back unchanged. Entity names end at "_in" or " from ", whichever comes first, so "x from
// y_in" gives "x" and "_in" gives an empty name.
TEST(OldThesaurusTexts, QueryNames) {
  const std::pair<const char*, const char*> compounds[] = {
      {"glucose from medium", "glucose"},
      {"glucose", "glucose"},
      {"from outside", ""},
      {"glucose  from x", "glucose "},
      {"Glucose From x", "Glucose From x"},
  };
  for (const auto& [name, query] : compounds) EXPECT_EQ(OldCompoundQueryName(name), query) << name;
  const std::pair<const char*, const char*> entities[] = {
      {"abc_in_cytosol", "abc"}, {"x from y_in", "x"}, {"plain", "plain"}, {"_in", ""}};
  for (const auto& [name, query] : entities) EXPECT_EQ(OldEntityQueryName(name), query) << name;

  // A gene string must start with b or B and four digits; its identifier is 100000 plus those
  // digits. So "b0123" gives 100123 and any text after the digits is ignored. "b0000", too few
  // digits, a leading letter or a non-digit among the four give no identifier.
  const std::pair<const char*, int> genes[] = {{"b0123", 100123}, {"B0123xyz", 100123}, {"b9999", 109999},
                                               {"b12", 0},        {"b0000", 0},         {"ab0123", 0},
                                               {"b01x3", 0}};
  for (const auto& [query, id] : genes) {
    int found = 0;
    EXPECT_EQ(GeneIdentifier(query, &found), id != 0) << query;
    if (id) EXPECT_EQ(found, id) << query;
  }
}

// The member order matters. The dialog scope needs the scripted service to exist first, and the
// connector keeps the view it is given. Both therefore come after what they use and are destroyed
// before it.
class OldThesaurusConnectorTest : public ::testing::Test {
 protected:
  // The model store and process flags are shared by all tests, so each test starts from a cleared
  // state.
  void SetUp() override { ResetProcessState(); }
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  RecordingView view;
  // Port 0 lets the system pick a free listening port, which the tests read back through
  // listenPort().
  OldThesaurusConnector connector{view, 0};

  // Tests that open a model rely on this to close it, even when a failed assertion ends them
  // early.
  void TearDown() override { CloseModel(); }
};

TEST_F(OldThesaurusConnectorTest, WithoutAConnectionEveryCompoundGetsZero) {
  EXPECT_TRUE(connector.listening());
  EXPECT_EQ(view.status, "Listening...");
  // No model is open, so the call is refused with a box before any network use.
  connector.compounds();  // no model: refused
  EXPECT_EQ(dialogs.messages.at(0).request.text, "Use File->Open(New) First");

  OpenModelWithCompounds({"glucose from medium", "atp"}, 7);
  TcnBlock& tcn = *Store().TCN;
  // N2 is the entity count, and the loop fills slots 1 to 4. Slot 0 and entities[0] are never
  // used.
  tcn.N2 = 4;
  const char* entities[] = {"", "b0123", "B0123xyz", "b12", "water from medium"};
  for (int i = 1; i <= 4; ++i) {
    CopyToField(tcn.EntityNames[i], entities[i]);
    tcn.EIndexTotal[i] = 9;
  }
  // With no server, compound slots become 0. Entity names that GeneIdentifier accepts get their
  // number without any request. "b12" and "water from medium" need a reply that never comes, so
  // they keep the 9 set above.
  connector.compounds();
  connector.all();
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 0);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 0);
  EXPECT_EQ(tcn.EIndexTotal[1], 100123);
  EXPECT_EQ(tcn.EIndexTotal[2], 100123);
  EXPECT_EQ(tcn.EIndexTotal[3], 9);  // asked for, nothing came, not cleared first
  EXPECT_EQ(tcn.EIndexTotal[4], 9);
  // Neither call shows a "Not connected!" box; the only box is the refusal from before the model
  // was opened.
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(OldThesaurusConnectorTest, TakesWhatHasArrivedAndNeverStoresALateReply) {
  FakeThesaurusServer server([](const std::string& line) -> std::vector<ReplyPart> {
    // Every reply carries C followed by the request's length. "retrieve first" alone gets a
    // not-found line with C12.
    if (line == "retrieve first") return whole("No occurence C12\" first\n");
    return whole("C" + std::to_string(line.size()) + "\"\n");
  });
  OpenModelWithCompounds({"glucose from medium"}, 7);
  Store().PATH->EIndexMetabolic[2] = 55;
  connector.prepareConnect();
  connector.clientPort = server.port();
  connector.connectTo("127.0.0.1");
  // Here the connection completes asynchronously, so the test waits for it.
  ASSERT_TRUE(WaitUntil([&] { return connector.clientConnected(); }));
  EXPECT_EQ(view.status, "Connect to: 127.0.0.1");

  connector.enterInRequestBox("retrieve first");
  // Waiting until the reply is readable, without reading it, leaves it in the socket for
  // compounds() to take.
  ASSERT_TRUE(connector.client().waitForReadyRead(3000));  // the reply waits to be taken
  // The log is cleared so that its indices count from compounds() on.
  view.log.clear();
  connector.compounds();
  // compounds() takes the reply that is already there. It answered "retrieve first", yet its C12
  // is stored for glucose, and the whole line also goes to view.requests.
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 12);  // not found, yet its number is stored
  EXPECT_EQ(view.requests, std::vector<std::string>{"No occurence C12\" first"});
  ASSERT_GE(view.log.size(), 4u);
  EXPECT_EQ(view.log[0], "glucose Velmora ID 1\n");
  EXPECT_EQ(view.log[2], "1\n");
  EXPECT_EQ(view.log[3], "glucose Velmora ID 1\n");

  // The answer to "retrieve glucose" comes late: it is shown, and stored nowhere.
  ASSERT_TRUE(WaitUntil([&] { return server.requests().size() == 2; }));
  connector.client().waitForReadyRead(3000);
  connector.compounds();
  // The model has one compound, so slot 2 keeps its 55: the late reply for glucose is written into
  // no later slot.
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 55);
  // The second compounds() call sends "retrieve glucose" again, which makes three requests in all.
  ASSERT_TRUE(WaitUntil([&] { return server.requests().size() == 3; }));
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"retrieve first", "retrieve glucose", "retrieve glucose"}));
}

TEST_F(OldThesaurusConnectorTest, ListenerServesOnlyThisMachine) {
  const quint16 port = connector.listenPort();
  ASSERT_NE(port, 0);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, port);
  // peerFlag becomes 1 once the listener has accepted the peer.
  ASSERT_TRUE(WaitUntil([&] { return connector.peerFlag == 1; }));
  EXPECT_EQ(view.status, "Connect to: 127.0.0.1");
  peer.write("hello from a peer\n");
  peer.flush();
  ASSERT_TRUE(WaitUntil([&] { return !view.log.empty(); }));
  EXPECT_EQ(view.log.back(), "hello from a peer\n");
  connector.enterInRequestBox("typed line");
  // The typed text reaches the peer exactly as typed, with no newline added: ten bytes.
  ASSERT_TRUE(WaitUntil([&] { return peer.bytesAvailable() >= 10; }));
  EXPECT_EQ(peer.readAll().toStdString(), "typed line");
  peer.disconnectFromHost();
  // When the peer leaves, the status goes back to listening.
  ASSERT_TRUE(WaitUntil([&] { return view.status == "Listening..."; }));
  connector.enterInRequestBox("nobody listens");  // the peer has gone: nothing happens

  QHostAddress other;
  // This picks the last non-loopback IPv4 address of this machine, if there is one.
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) other = address;
  if (other.isNull()) GTEST_SKIP() << "this machine has no address besides the loopback";
  QTcpSocket outsider;
  outsider.connectToHost(other, port);
  // The listener is bound to the loopback address only, so the same port on another address
  // refuses the connection.
  EXPECT_FALSE(outsider.waitForConnected(2000)) << other.toString().toStdString();
}

TEST_F(OldThesaurusConnectorTest, TakenPortIsLoggedAndTheWindowGoesOn) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  RecordingView second;
  // The holder already owns this port, so the second connector cannot listen on it. It logs the
  // error instead of opening a box and still shows "Listening...".
  OldThesaurusConnector another(second, holder.serverPort());
  EXPECT_FALSE(another.listening());
  EXPECT_FALSE(another.listenError.empty());
  EXPECT_EQ(second.status, "Listening...");
  EXPECT_TRUE(dialogs.messages.empty());

  // A failed connection shows in the log.
  quint16 closedPort;
  {
    // The probe is destroyed at the end of the block, which leaves its port free with nobody
    // listening there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closedPort = probe.serverPort();
  }
  another.prepareConnect();
  another.clientPort = closedPort;
  another.connectTo("127.0.0.1");
  ASSERT_TRUE(WaitUntil([&] { return !second.log.empty(); }));
  // The log names localhost even though the address given was 127.0.0.1.
  EXPECT_EQ(second.log.back(), "Error connecting to:localhost");
}

// Any program on this machine may connect: what one peer sends, and how many connect, is bounded.
TEST_F(OldThesaurusConnectorTest, ListenerDropsAPeerThatSendsTooMuch) {
  const quint16 port = connector.listenPort();
  ASSERT_NE(port, 0);
  // This counts every byte the view has logged from peers, whatever the split into entries.
  auto shownBytes = [this] {
    std::size_t n = 0;
    for (const std::string& entry : view.log) n += entry.size();
    return n;
  };

  // A long but bounded message arrives whole.
  QTcpSocket polite;
  polite.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return connector.peerFlag == 1; }));
  // 64 KiB is well under the per-peer byte limit, so every byte must be shown and nobody dropped.
  const std::string message(64 * 1024, 'm');
  polite.write(message.data(), static_cast<qint64>(message.size()));
  ASSERT_TRUE(WaitUntil([&] { return shownBytes() == message.size(); }));
  EXPECT_EQ(connector.droppedPeers, 0);
  polite.disconnectFromHost();
  ASSERT_TRUE(WaitUntil([&] { return view.status == "Listening..."; }));

  // A flood is cut off at the bound, with one line on the error output.
  QTcpSocket flooder;
  flooder.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return view.status == "Connect to: 127.0.0.1"; }));
  // Standard error is captured from here so that the drop line can be compared exactly.
  testing::internal::CaptureStderr();
  const std::string block(256 * 1024, 'f');
  // Up to 64 blocks of 256 KiB, that is 16 MiB, are sent, far past the 1048576-byte limit. Each
  // write waits until it drains or the socket closes, so the loop ends soon after the drop.
  for (int i = 0; i < 64 && flooder.state() == QAbstractSocket::ConnectedState; ++i) {
    flooder.write(block.data(), static_cast<qint64>(block.size()));
    WaitUntil(
        [&] { return flooder.bytesToWrite() == 0 || flooder.state() != QAbstractSocket::ConnectedState; },
        2000);
  }
  const bool gone = WaitUntil([&] { return flooder.state() == QAbstractSocket::UnconnectedState; }, 5000);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(gone);
  EXPECT_EQ(connector.droppedPeers, 1);
  // Whatever was shown before the cut stays within the limit.
  EXPECT_LE(shownBytes(), kOldThesaurusPeerByteLimit);
  EXPECT_EQ(logged,
            "Thesaurus connector: peer 127.0.0.1 sent more than 1048576 bytes and was disconnected\n");
  ASSERT_TRUE(WaitUntil([&] { return view.status == "Listening..."; }));

  // Connections past the count are closed at once; the ones before them stay.
  std::vector<std::unique_ptr<QTcpSocket>> crowd;
  // This opens one socket more than the peer count limit, so the last one is over the count.
  for (std::size_t i = 0; i <= kOldThesaurusPeerCountLimit; ++i) {
    crowd.push_back(std::make_unique<QTcpSocket>());
    crowd.back()->connectToHost(QHostAddress::LocalHost, port);
  }
  // The drop line for the crowd is captured only to keep it out of the test output.
  testing::internal::CaptureStderr();
  // droppedPeers counts across the whole test. The flood made it 1, so 2 means exactly one crowd
  // socket was turned away.
  EXPECT_TRUE(WaitUntil([&] { return connector.droppedPeers == 2; }));
  EXPECT_TRUE(WaitUntil([&] { return crowd.back()->state() == QAbstractSocket::UnconnectedState; }));
  testing::internal::GetCapturedStderr();
  // The first crowd socket, accepted before the count was reached, still has its text shown.
  crowd.front()->write("still here\n");
  EXPECT_TRUE(WaitUntil([&] { return !view.log.empty() && view.log.back() == "still here\n"; }));
}

// Peers that connect and then say nothing are let go after the idle time, so they cannot hold all
// the places; a peer that talks keeps its connection, and the places freed take new peers.
TEST_F(OldThesaurusConnectorTest, ListenerLetsIdlePeersGo) {
  // The limit is in milliseconds; the log shows 600 as 0.6 s.
  connector.setPeerIdleLimit(600);
  const quint16 port = connector.listenPort();
  ASSERT_NE(port, 0);
  testing::internal::CaptureStderr();
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  // Limit minus one idle peers, plus the talker, take every place.
  for (std::size_t i = 0; i + 1 < kOldThesaurusPeerCountLimit; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, port);
  }
  QTcpSocket talker;
  talker.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return talker.state() == QAbstractSocket::ConnectedState; }));
  // Every place is taken: one more is turned away.
  QTcpSocket turnedAway;
  turnedAway.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return connector.droppedPeers == 1; }));
  // The talker speaks more often than the idle time; the others are let go.
  const auto allIdleGone = [&] {
    for (const auto& peer : idle)
      if (peer->state() != QAbstractSocket::UnconnectedState) return false;
    return true;
  };
  // Writing every 200 ms keeps the talker under the 600 ms idle limit. The 40 rounds give the idle
  // peers up to about 8 s to be let go.
  for (int round = 0; round < 40 && !allIdleGone(); ++round) {
    talker.write("here\n");
    // The predicate is never true, so this only pauses for 200 ms.
    WaitUntil([] { return false; }, 200);
  }
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(allIdleGone());
  EXPECT_EQ(talker.state(), QAbstractSocket::ConnectedState);
  // Each idle peer counts as one drop, on top of the one that was turned away.
  EXPECT_EQ(connector.droppedPeers, 1 + static_cast<int>(idle.size()));
  EXPECT_NE(logged.find("Thesaurus connector: peer 127.0.0.1 was idle for 0.6 s and was disconnected\n"),
            std::string::npos);
  // The places are free again.
  QTcpSocket newcomer;
  newcomer.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(WaitUntil([&] { return newcomer.state() == QAbstractSocket::ConnectedState; }));
  newcomer.write("new\n");
  EXPECT_TRUE(WaitUntil([&] { return !view.log.empty() && view.log.back() == "new\n"; }));
}
