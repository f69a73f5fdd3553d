// The thesaurus windows driven as a user would: buttons, the request box, the connect question.
#include "network/gui/thesaurus_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "network/thesaurus/thesaurus_test_support.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

using namespace thesaurus_test;

namespace {

// Looks a child widget up by object name. A missing name records a failed expectation carrying
// that name, but the test does not stop and null is still returned to the caller.
template <typename T>
T* control(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Takes the text after the memo's last newline. For "a\nb" the result is "b", while text ending in
// a newline gives the empty string after it.
std::string lastEntry(QPlainTextEdit* memo) {
  const QStringList lines = memo->toPlainText().split('\n');
  return lines.isEmpty() ? std::string() : lines.back().toStdString();
}

// Focus and the cursor at the end make the typed text land after whatever the memo already holds.
// The Return key then finishes the line, which is what sends it as a request in the tests below.
void typeLine(QPlainTextEdit* memo, const char* text) {
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, text);
  QTest::keyClick(memo, Qt::Key_Return);
}

// Serves as the reply handler for the fake server. Any line starting with "retrieve slow" gets one
// part, with its terminator, written after 150 ms, so a batch spends real time waiting. Other
// lines not matched above get "No occurence of" plus the text after the first nine characters:
// "retrieve unobtainium" gives "No occurence of unobtainium". substr(9) needs at least nine
// characters.
std::vector<ReplyPart> answer(const std::string& line) {
  if (line == "retrieve glucose") return whole("C42\" glucose\n");
  if (line == "report 42") return whole("PLQM42 is glucose\n");
  if (line.rfind("retrieve slow", 0) == 0) return {{"C8\"\n<END>\n", 150}};
  return whole("No occurence of " + line.substr(9) + "\n");
}

}  // namespace

// SetUp clears process-wide state before each test. TearDown destroys the windows, clears the
// thesaurus file path and frees the model store, so no test sees another's windows or compounds.
class ThesaurusWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  // The scripted service must be declared before the scope that installs it, so it is built first
  // and outlives the scope. Message boxes are then recorded and answered from messageAnswers
  // instead of being shown.
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  ThesaurusWindows windows;
  void TearDown() override {
    windows.Destroy();
    SetMTFilePath("");
    CloseModel();
  }
};

TEST_F(ThesaurusWindowsTest, ConnectorAsksTheServerAndFillsTheModel) {
  FakeThesaurusServer server(answer);
  TfrmChatForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Velmora 6 thesaurus connector");
  EXPECT_EQ(control<QLabel>(&window, "StatusPanel")->text(), "Listening...");
  EXPECT_FALSE(control<QPushButton>(&window, "SpeedButton4")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(&window, "BitBtn1")->isEnabled());

  auto* memo1 = control<QPlainTextEdit>(&window, "Memo1");
  auto* memo2 = control<QPlainTextEdit>(&window, "Memo2");
  // A key typed before any connection brings up exactly one "Not connected!" message. The typed
  // letter is cleared afterwards so it does not prefix the later request.
  QTest::keyClick(memo1, Qt::Key_A);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Not connected!");
  memo1->clear();

  std::string askedWith;
  // Replaces the host question with a lambda. It records the suggested host and answers with the
  // loopback address, so the connect needs no user.
  window.askHost = [&askedWith](const std::string& host) {
    askedWith = host;
    return std::optional<std::string>("127.0.0.1");
  };
  // The port must be set before the connect click, because the fake server listens on a free port
  // chosen at start.
  window.connector().port = server.port();
  QTest::mouseClick(control<QPushButton>(&window, "SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(askedWith, "localhost");
  EXPECT_EQ(control<QLabel>(&window, "StatusPanel")->text(), "Connect to: 127.0.0.1");

  typeLine(memo1, "42");
  EXPECT_NE(memo2->toPlainText().indexOf("PLQM42 is glucose\n<END>"), -1);

  // Compound IDs are stored from index 1. The first name ends with 42 from the "C42" reply, and
  // the second stays 0 because its reply reports no occurrence.
  OpenModelWithCompounds({"glucose from medium", "unobtainium"});
  QTest::mouseClick(control<QPushButton>(&window, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 42);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 0);
  EXPECT_NE(memo2->toPlainText().indexOf("Velmora ID 1\nglucose\n"), -1);
  EXPECT_EQ(lastEntry(memo1), "No occurence of unobtainium");
  // Stop is enabled only while a batch runs, so it is off again once the click returns.
  EXPECT_FALSE(control<QPushButton>(&window, "BitBtn1")->isEnabled());

  // Typing into Edit1 is mirrored into Edit2.
  QTest::keyClicks(control<QLineEdit>(&window, "Edit1"), "17");
  EXPECT_EQ(control<QLineEdit>(&window, "Edit2")->text(), "17");
}

TEST_F(ThesaurusWindowsTest, ClosingDuringABatchAsksAndNoKeepsBoth) {
  FakeThesaurusServer server(answer);
  TfrmChatForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.askHost = [](const std::string&) { return std::optional<std::string>("127.0.0.1"); };
  window.connector().port = server.port();
  window.FileConnectItemClick();
  OpenModelWithCompounds({"slow 1", "slow 2", "slow 3"});
  // The No answer goes to the interrupt question asked when the window is closed.
  dialogs.messageAnswers = {MsgNo};
  // The click on SpeedButton2 blocks until the batch ends, so this zero-delay timer fires inside
  // it while the event loop is pumped. An enabled Stop there shows the batch is still running.
  QTimer::singleShot(0, &window, [&window] {
    EXPECT_TRUE(window.findChild<QPushButton*>("BitBtn1")->isEnabled());
    window.close();
  });
  QTest::mouseClick(control<QPushButton>(&window, "SpeedButton2"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Do you want to interrupt the processing?");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora");
  // Answering No keeps the window open and lets the batch finish. The third compound gets 8 from
  // "C8" and all three requests reach the server.
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Store().PATH->EIndexMetabolic[3], 8);
  EXPECT_EQ(server.requests().size(), 3u);
}

// STOP gets through while the connector waits for a reply that never ends; the next request is
// answered by its own reply.
TEST_F(ThesaurusWindowsTest, StopEndsAWaitForAReplyThatNeverEnds) {
  FakeThesaurusServer server([](const std::string& line) -> std::vector<ReplyPart> {
    // "C5" has no terminator and no close, so the reply to this line never ends.
    if (line == "retrieve never") return {{"C5"}};
    return answer(line);
  });
  TfrmChatForm window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.askHost = [](const std::string&) { return std::optional<std::string>("127.0.0.1"); };
  window.connector().port = server.port();
  // Both waits are a minute long, so only the Stop click can end the wait within the test.
  window.connector().waitMs = 60000;
  window.connector().requestTimeoutMs = 60000;
  window.FileConnectItemClick();
  // The preset 99 shows which compounds the batch never touched.
  OpenModelWithCompounds({"never", "glucose"}, 99);
  auto* stop = control<QPushButton>(&window, "BitBtn1");
  // Fires 300 ms into the blocked batch click, while the connector is still waiting on the endless
  // reply.
  QTimer::singleShot(300, &window, [stop] {
    EXPECT_TRUE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  QTest::mouseClick(control<QPushButton>(&window, "SpeedButton2"), Qt::LeftButton);
  EXPECT_TRUE(dialogs.messages.empty());
  // The stopped compound is set to 0, while the second one keeps 99 because the batch did not go
  // on after Stop.
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 0);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[2], 99);
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_EQ(control<QLabel>(&window, "StatusPanel")->text(), "Connect to: 127.0.0.1");

  typeLine(control<QPlainTextEdit>(&window, "Memo1"), "42");
  EXPECT_TRUE(
      control<QPlainTextEdit>(&window, "Memo2")->toPlainText().endsWith("PLQM42 is glucose\n<END>\n"));
}

TEST_F(ThesaurusWindowsTest, LocalThesaurusWindowAnswersFromTheFile) {
  const std::string folder = testenv::MakeTempDir("thesaurus-window");
  // Two compounds with three names in total. Compound 5 has the alias "glc" listed before its main
  // name.
  testenv::WriteFile(folder + "/thes.xml", R"(<t><comp id="PLQM1"><nam>ATP</nam></comp>
      <comp id="PLQM5"><nam type="alias">glc</nam><nam>D-Glucose</nam></comp></t>)");
  SetMTFilePath(folder + "/thes.xml");
  MTResetStatus();
  windows.Create(0);
  ThesaurusPreferences preferences;
  preferences.useLocalXmlParser = true;
  LaunchCompoundClient(windows, preferences);

  TfrmChatFormXML* window = windows.ChatFormXML();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Velmora 6  thesaurus");
  EXPECT_TRUE(MTLoaded);
  EXPECT_EQ(control<QPushButton>(window, "BitBtn2")->text(), "PLQM5");
  EXPECT_FALSE(control<QPushButton>(window, "SpeedButton2")->isEnabled());  // no model open
  EXPECT_TRUE(control<QPushButton>(window, "SpeedButton7")->isEnabled());
  auto* memo1 = control<QPlainTextEdit>(window, "Memo1");
  auto* memo2 = control<QPlainTextEdit>(window, "Memo2");
  EXPECT_NE(memo2->toPlainText().indexOf("Finished OK:  2 compounds, 3 names in total"), -1);

  // The alias finds compound 5, and the reply gives its main name.
  typeLine(memo1, "retrieve glc");
  EXPECT_TRUE(memo2->toPlainText().endsWith("glc  : PLQM5\nD-Glucose\n"));
  // A bare number asks for that PLQM ID; 3 is not in the file.
  typeLine(memo1, "3");
  EXPECT_TRUE(memo2->toPlainText().endsWith("PLQM3 : not found\n"));

  OpenModelWithCompounds({"ATP", "mystery"});
  // The model was opened after the window was shown, so the buttons must be refreshed before
  // SpeedButton2 is enabled.
  window->UpdateButtons();
  QTest::mouseClick(control<QPushButton>(window, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 1);
  // The unmatched compound is reported with its 1-based index as its ID.
  EXPECT_NE(memo1->toPlainText().indexOf("Not found: mystery  (Velmora ID 2)"), -1);

  memo2->clear();
  // Edit1 and Edit2 give a range of IDs, 4 to 5 here. Each ID's answer appears in turn, with a
  // blank line between them.
  QTest::keyClicks(control<QLineEdit>(window, "Edit1"), "4");
  control<QLineEdit>(window, "Edit2")->setText("5");
  QTest::mouseClick(control<QPushButton>(window, "SpeedButton3"), Qt::LeftButton);
  EXPECT_EQ(memo2->toPlainText().toStdString(), "PLQM4 : not found\n\nPLQM5 :\nD-Glucose\n");

  // Launching again only shows the window; the store is not read again.
  memo2->clear();
  LaunchCompoundClient(windows, preferences);
  EXPECT_TRUE(memo2->toPlainText().isEmpty());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ThesaurusWindowsTest, TheOwnerMakesTheWindowsOnceAndDeletesThem) {
  EXPECT_EQ(windows.ChatOldForm(), nullptr);
  windows.Create(0);
  // QPointer turns null when its widget is deleted, so the later checks show that Destroy deleted
  // all three windows.
  QPointer<TfrmChatOldForm> chatOldForm = windows.ChatOldForm();
  QPointer<TfrmChatForm> chatForm = windows.ChatForm();
  QPointer<TfrmChatFormXML> chatFormXML = windows.ChatFormXML();
  ASSERT_TRUE(chatOldForm && chatForm && chatFormXML);
  // A second Create keeps the same windows instead of making new ones.
  windows.Create(0);
  EXPECT_EQ(windows.ChatOldForm(), chatOldForm);
  EXPECT_EQ(windows.ChatForm(), chatForm);
  EXPECT_EQ(windows.ChatFormXML(), chatFormXML);
  windows.Destroy();
  EXPECT_TRUE(chatOldForm.isNull() && chatForm.isNull() && chatFormXML.isNull());
  EXPECT_EQ(windows.ChatForm(), nullptr);
}

TEST_F(ThesaurusWindowsTest, LaunchShowsTheConnectorTheOptionsChoose) {
  windows.Create(0);
  TfrmChatOldForm* chatOldForm = windows.ChatOldForm();
  TfrmChatForm* chatForm = windows.ChatForm();
  EXPECT_EQ(chatOldForm->windowTitle(), "Velmora 6 thesaurus connector (old)");
  // The old connector is already listening right after Create, before any launch.
  EXPECT_TRUE(chatOldForm->connector().listening());
  auto* listen = chatOldForm->findChild<QAction*>("FileListenItem");
  ASSERT_NE(listen, nullptr);
  EXPECT_TRUE(listen->isVisible());
  EXPECT_TRUE(listen->isChecked());
  EXPECT_EQ(control<QLabel>(chatOldForm, "StatusPanel")->text(), "Listening...");

  ThesaurusPreferences preferences;
  preferences.useOldClient = true;
  preferences.mtVersion = 2;  // starts no client
  dialogs.messageAnswers = {MsgNo};
  LaunchCompoundClient(windows, preferences);  // no model: the question, answered No
  EXPECT_FALSE(chatOldForm->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "No info in Message Window");

  // The preset 5 lets the batch's reset to 0 be seen.
  OpenModelWithCompounds({"glucose from medium"}, 5);
  LaunchCompoundClient(windows, preferences);
  EXPECT_TRUE(chatOldForm->isVisible());
  EXPECT_FALSE(chatForm->isVisible());
  QTest::mouseClick(control<QPushButton>(chatOldForm, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Store().PATH->EIndexMetabolic[1], 0);  // no connection: nothing found

  // A client that is not installed is named in a message; the connector opens all the same.
  dialogs.messages.clear();
  preferences.useOldClient = false;
  preferences.mtVersion = 4;
  LaunchCompoundClient(windows, preferences);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("VelmoraMTClient4.jar is not installed"),
            std::string::npos);
  EXPECT_TRUE(chatForm->isVisible());
}

TEST_F(ThesaurusWindowsTest, OldConnectorSendsTypedLinesAndShowsAPeer) {
  FakeThesaurusServer server(answer);
  TfrmChatOldForm window(0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.askHost = [](const std::string&) { return std::optional<std::string>("127.0.0.1"); };
  // The old connector reaches the server through clientPort, not port.
  window.connector().clientPort = server.port();
  QTest::mouseClick(control<QPushButton>(&window, "SpeedButton1"), Qt::LeftButton);
  auto* status = control<QLabel>(&window, "StatusPanel");
  // The test pumps the event loop until the status changes, since the check cannot be made right
  // after the click.
  ASSERT_TRUE(WaitUntil([&] { return status->text() == "Connect to: 127.0.0.1"; }));
  EXPECT_FALSE(window.findChild<QAction*>("FileListenItem")->isChecked());
  EXPECT_TRUE(window.connector().listening());  // the listening socket stays open

  typeLine(control<QPlainTextEdit>(&window, "Memo1"), "report 42");
  ASSERT_TRUE(WaitUntil([&] { return !server.requests().empty(); }));
  EXPECT_EQ(server.requests().front(), "report 42");

  // A program on this machine connects to the listening socket and writes to the user.
  QTcpSocket peer;
  // Connects to the port the old connector is listening on. peerFlag becomes 1 once the window has
  // taken the connection, and only then is text written.
  peer.connectToHost(QHostAddress::LocalHost, window.connector().listenPort());
  ASSERT_TRUE(WaitUntil([&] { return window.connector().peerFlag == 1; }));
  peer.write("hello user");
  peer.flush();
  auto* memo2 = control<QPlainTextEdit>(&window, "Memo2");
  ASSERT_TRUE(WaitUntil([&] { return memo2->toPlainText() == "hello user"; }));
}
