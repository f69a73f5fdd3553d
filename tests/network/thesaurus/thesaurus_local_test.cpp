#include "network/thesaurus/thesaurus_local.h"

#include <gtest/gtest.h>

#include "core/store/message_log.h"
#include "core/util/messages.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"
#include "services/process_state.h"
#include "thesaurus_test_support.h"

using namespace thesaurus_test;

namespace {

class RecordingLocalView : public LocalThesaurusView {
 public:
  RecordingView base;
  std::vector<std::string> counters;
  bool compoundsEnabled = false, numbersEnabled = false;
  std::vector<std::string>& log = base.log;
  std::vector<std::string>& requests = base.requests;

  void addLogEntry(const std::string& text) override { base.addLogEntry(text); }
  void clearLog() override { base.clearLog(); }
  void addRequestLine(const std::string& text) override { base.addRequestLine(text); }
  void setStatus(const std::string& text) override { base.setStatus(text); }
  void setStopEnabled(bool on) override { base.setStopEnabled(on); }
  void processPendingMessages() override { base.processPendingMessages(); }
  void setCounterCaption(const std::string& text) override { counters.push_back(text); }
  void setLookupButtons(bool compounds, bool numbers) override {
    compoundsEnabled = compounds;
    numbersEnabled = numbers;
  }
};

const char* kFile = R"(<thesaurus>
  <comp id="PLQM1"><nam>ATP</nam></comp>
  <comp id="PLQM5"><nam type="alias">glc</nam><nam>D-Glucose</nam></comp>
  <comp id="PLQM3"><nam type="alias">only alias</nam></comp>
</thesaurus>)";

}  // namespace

class LocalThesaurusTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  RecordingLocalView view;
  std::string folder = testenv::MakeTempDir("thesaurus-local");

  void SetUp() override {
    ResetProcessState();
    MTResetStatus();
    testenv::WriteFile(folder + "/thes.xml", kFile);
    SetMTFilePath(folder + "/thes.xml");
  }
  void TearDown() override {
    MTResetStatus();
    SetMTFilePath("");
    CloseModel();
  }
};

TEST_F(LocalThesaurusTest, LoadShowsTheLoaderInTheWindowAndAnswersTypedRequests) {
  OpenModelWithCompounds({"x"});
  MTMessage("before any window");
  {
    LocalThesaurusSession session(view);
    session.updateButtons();
    EXPECT_FALSE(view.numbersEnabled);
    session.loadThesaurus();
    ASSERT_TRUE(MTLoaded);
    EXPECT_EQ(view.log.front(), "\nParsing MT XML file...");
    EXPECT_EQ(view.log.back(), "Finished OK:  3 compounds, 4 names in total\n");
    EXPECT_EQ(view.counters, (std::vector<std::string>{"", "", "PLQM1", "PLQM5", "PLQM3", "PLQM5"}));
    EXPECT_TRUE(view.compoundsEnabled);
    EXPECT_TRUE(view.numbersEnabled);
    EXPECT_FALSE(view.base.stopEnabled);

    view.log.clear();
    const std::pair<const char*, const char*> cases[] = {
        {"5", "PLQM5 :\nD-Glucose\n"},
        {"retrieve 5", "PLQM5 :\nD-Glucose\n"},
        {"REPORT   1", "PLQM1 :\nATP\n"},
        {"42", "PLQM42 : not found\n"},
        {"retrieve 42", "PLQM42 : not found\n"},
        {"3", "PLQM3 : not found\n"},  // only aliases: no main name
        {"  GLC ", "GLC  : PLQM5\nD-Glucose\n"},
        {"only   alias", "only alias  : PLQM3\n\n"},
        {"0", "0  : not found\n"},
        {"nothing", "nothing  : not found\n"},
    };
    for (const auto& [line, answer] : cases) {
      view.log.clear();
      session.typedRequest(line);
      ASSERT_EQ(view.log.size(), 1u) << line;
      EXPECT_EQ(view.log[0], answer) << line;
    }
    view.log.clear();
    session.typedRequest("   ");
    EXPECT_TRUE(view.log.empty());
  }
  // The window has gone: messages reach the message log again.
  MTMessage("after the window");
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("before any window\n"), std::string::npos);
  EXPECT_NE(log.find("after the window\n"), std::string::npos);
  EXPECT_EQ(log.find("Parsing MT XML file"), std::string::npos);
}

TEST_F(LocalThesaurusTest, CompoundsTakeTheNumbersOfTheStore) {
  LocalThesaurusSession session(view);
  session.compounds();
  EXPECT_EQ(dialogs.messages.at(0).request.text, "Use File->Open(New) First");

  OpenModelWithCompounds({"glc from medium", "mystery", "ATP"}, 99);
  session.loadThesaurus();
  view.log.clear();
  session.compounds();
  const PathBlock& path = *Store().PATH;
  EXPECT_EQ(path.EIndexMetabolic[1], 5);
  EXPECT_EQ(path.EIndexMetabolic[2], 0);
  EXPECT_EQ(path.EIndexMetabolic[3], 1);
  EXPECT_EQ(view.log,
            (std::vector<std::string>{"Velmora ID 1\nglc\n", "PLQM5\nD-Glucose\n", "Velmora ID 2\nmystery\n",
                                      "Not found\n", "Velmora ID 3\nATP\n", "PLQM1\nATP\n"}));
  EXPECT_EQ(view.requests, (std::vector<std::string>{"Not found: mystery  (Velmora ID 2)", ""}));
  EXPECT_FALSE(session.running());

  // STOP in the middle leaves the rest as it was.
  Store().PATH->EIndexMetabolic[3] = 77;
  view.base.onPending = [&session](int call) {
    if (call == 2) session.stop();
  };
  view.base.pendingCalls = 0;
  session.compounds();
  EXPECT_EQ(Store().PATH->EIndexMetabolic[3], 77);
}

TEST_F(LocalThesaurusTest, NumberListingsAndReload) {
  LocalThesaurusSession session(view);
  session.loadThesaurus();
  view.log.clear();
  session.testRange("x", "2");
  EXPECT_EQ(dialogs.messages.at(0).request.text, "Not valid integer!");
  session.testRange("4", "6");
  EXPECT_EQ(view.log,
            (std::vector<std::string>{"PLQM4 : not found\n", "PLQM5 :\nD-Glucose\n", "PLQM6 : not found\n"}));
  view.log.clear();
  session.reportAll();
  EXPECT_EQ(view.log.size(), 5u);

  // A thesaurus whose largest number is huge is listed only up to the limit.
  testenv::WriteFile(folder + "/thes.xml", R"(<t><comp id="PLQM2000000000"><nam>big</nam></comp></t>)");
  MTSetRunning(1);
  session.reload();  // refused while running
  EXPECT_EQ(MTStore.MaxId, 5);
  MTSetRunning(0);
  session.reload();
  EXPECT_EQ(MTStore.MaxId, 2000000000);
  view.log.clear();
  session.reportAllLimit = 10;
  session.reportAll();
  ASSERT_EQ(view.log.size(), 11u);
  EXPECT_EQ(view.log.back(), "report all stopped after 10 numbers\n");
}

TEST_F(LocalThesaurusTest, StopDuringTheLoadShowsWhatWasRead) {
  LocalThesaurusSession session(view);
  view.base.onPending = [&session](int call) {
    if (call == 2) session.stop();
  };
  session.loadThesaurus();
  EXPECT_TRUE(MTLoaded);
  EXPECT_EQ(MTStore.MaxId, 1);
  EXPECT_EQ(view.counters.back(), "PLQM1");
  EXPECT_EQ(view.log[view.log.size() - 2], "User interruption...");
  EXPECT_EQ(view.log.back(), "Parsing terminated.\n");
}
