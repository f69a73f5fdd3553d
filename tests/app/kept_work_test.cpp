// The main window keeps the user's work and says what happened: the network matrix survives the
// matrix box and Save, a text window never writes into another model, a run cut short and an RCT
// text that did not parse say so, implicit saves are announced, Stop frees the window, Run works on
// the designer page and a new model starts with empty charts.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QXYSeries>

#include <functional>
#include <string>
#include <vector>

#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "app/run_commands_controller.h"
#include "app/result_chart.h"
#include "app/text_window_controller.h"
#include "app/text_windows.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// Records every box like the scripted service and lets a test act while one is open.
class KeptWorkTest : public MainWindowFixture<WatchingDialogs> {
 protected:
  // File/Open as the user does it; answers for the closing question come first.
  void open(const std::string& path, std::vector<int> answers = {}) {
    dialogs.messageAnswers.assign(answers.begin(), answers.end());
    openFile(path);
  }
  void press(const char* name) {
    if (QAction* a = action(name))
      a->trigger();
    else
      control(name)->click();
  }
  std::string status() { return w().statusBar()->currentMessage().toStdString(); }
  // The stoichiometric matrix block of a model file.
  static std::string matrixBlock(const std::string& path) {
    const std::string text = testenv::ReadFile(path);
    const size_t at = text.find("Stoichiometric Matrix");
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('&', at) - at);
  }
  static std::string slot(int index) { return Store().text(index); }
};

TEST_F(KeptWorkTest, NetworkMatrixSurvivesTheMatrixBoxAndSave) {
  TfrmMain& w = start();
  const std::string path = copyExample("pathway.vmr");
  const std::string original = matrixBlock(path);
  ASSERT_NE(original.find("2 1 -1"), std::string::npos);
  open(path);
  w.View().setActivePage(kPageDesigner);
  FormGrid& grid = w.View().grid("StringGrid2");
  // Each step a user can take in any order; the matrix on disk stays the model's after every Save.
  struct Step {
    const char* what;
    bool tick;
    const char* expectedCell;  // coefficient of compound 1 in reaction 2, as the grid shows it
  };
  const Step steps[] = {{"tick", true, "-1"}, {"untick", false, ""}, {"tick again", true, "-1"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    control<QCheckBox>("CheckBox47")->click();
    ASSERT_EQ(control<QCheckBox>("CheckBox47")->isChecked(), step.tick);
    press("SpeedButton9");
    EXPECT_EQ(grid.cell(2, 3), step.expectedCell);
    EXPECT_EQ(grid.cell(2, 1), "A");
    press("Save1");
    press("Save1");
    EXPECT_EQ(matrixBlock(path), original);
  }
  // An edited coefficient in the shown matrix is what Save writes.
  grid.setCell(2, 3, "-2");
  press("Save1");
  EXPECT_NE(matrixBlock(path).find("2 1 -2"), std::string::npos) << matrixBlock(path);
}

TEST_F(KeptWorkTest, ATextWindowNeverWritesIntoAnotherModel) {
  start();
  const std::string enzyme = copyExample("enzyme.vmr");
  const std::string pathway = copyExample("pathway.vmr");
  const std::string pathwayText = testenv::ReadFile(pathway);
  open(enzyme);
  press("RightHandSide1");
  ASSERT_NE(w().TextWindows().RightHandSideWindow(), nullptr);
  const std::string enzymeRhs = w().TextWindows().RightHandSideWindow()->EditorText().toStdString();
  // An edit not yet saved: opening another model asks to keep it first (No), then whether to save
  // the model (No).
  w().TextWindows().RightHandSideWindow()->Editor()->append("// typed\n");
  open(pathway, {MsgNo, MsgNo});
  EXPECT_EQ(w().TextWindows().RightHandSideWindow(), nullptr)
      << "the enzyme model's text window stays open over pathway.vmr";
  if (w().TextWindows().RightHandSideWindow()) {
    w().TextWindows().RightHandSideWindow()->Editor()->append("// more\n");
    w().TextWindows().RightHandSideWindow()->aSaveExecute();
  }
  EXPECT_TRUE(testenv::ReadFile(pathway) == pathwayText) << "pathway.vmr was rewritten";
  EXPECT_EQ(std::string(ModelFilePath), pathway);
  EXPECT_EQ(slot(RhsSlot(1)).find("// typed"), std::string::npos);
}

TEST_F(KeptWorkTest, ClosingATextWindowSaysItSavedTheModel) {
  TfrmMain& w = start();
  const std::string path = copyExample("enzyme.vmr");
  open(path);
  for (const char* command : {"RightHandSide1", "BitBtn129"}) {
    SCOPED_TRACE(command);
    w.statusBar()->clearMessage();
    press(command);
    QWidget* window = std::string(command) == "BitBtn129"
                          ? static_cast<QWidget*>(w.TextWindows().MessagesWindow())
                          : static_cast<QWidget*>(w.TextWindows().RightHandSideWindow());
    ASSERT_NE(window, nullptr);
    CloseAndDelete(window);
    EXPECT_EQ(status(), "Saved enzyme.vmr");
  }
  // The closing question says what No puts back.
  press("Save1");
  dialogs.messages.clear();
  dialogs.messageAnswers.assign({MsgCancel});
  w.close();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const MessageRequest& asked = dialogs.messages[0].request;
  EXPECT_EQ(asked.caption, "Velmora6");
  EXPECT_EQ(asked.buttons, MsgYes | MsgNo | MsgCancel);
  EXPECT_EQ(asked.text.rfind("Would you like to save your work?", 0), 0u) << asked.text;
  EXPECT_NE(asked.text.find("No puts back enzyme.vmr as it was before the last save"), std::string::npos)
      << asked.text;
}

TEST_F(KeptWorkTest, ARunCutShortByTheStepLimitSaysSo) {
  TfrmMain& w = start();
  open(copyExample("brusselator.vmr"));
  w.View().setText("Edit37777", "1e+07");
  RunFlags.Plotting = 0;
  w.RunCommands().RunOde();
  RunFlags.Plotting = 1;
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("MXSTEP"), std::string::npos) << log;
  ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
  EXPECT_NE(w.TextWindows().MessagesWindow()->EditorText().toStdString().find("MXSTEP"), std::string::npos);
  EXPECT_EQ(status().rfind("ODE run ended at t = ", 0), 0u) << status();
  EXPECT_NE(status().find("before the time limit 1e+07"), std::string::npos) << status();
}

TEST_F(KeptWorkTest, AnRctTextThatDoesNotParseBuildsNoNetwork) {
  start();
  const std::string rct = folder + "/broken.rct";
  testenv::WriteFile(rct, "isomerase: G6P = F6P;\naldolase: F6P = 2 gap;\n");
  dialogs.fileAnswers.push_back(rct);
  dialogs.fileAnswers.push_back(folder + "/broken.vmr");
  press("NewfromACSCII1");
  const std::vector<std::string> shown = texts();
  bool told = false;
  for (const std::string& t : shown)
    if (t.find("[PARSER error] RCT(") != std::string::npos &&
        t.find("parse error <gap>") != std::string::npos)
      told = true;
  EXPECT_TRUE(told) << testing::PrintToString(shown);
  if (ModelOpen) {
    EXPECT_EQ(Store().PATH->N1, 0);
    EXPECT_EQ(Store().PATH->N2, 0);
  }
}

TEST_F(KeptWorkTest, AParserErrorShowsTheLineAndWhatWasExpected) {
  TfrmMain& w = start();
  open(copyExample("enzyme.vmr"));
  press("RightHandSide1");
  ASSERT_NE(w.TextWindows().RightHandSideWindow(), nullptr);
  w.TextWindows().RightHandSideWindow()->SetEditorText(
      "V[1] = Vmax*S/(Km + S)\nF[1] = -V[1];\nF[2] = V[1];\n");
  w.TextWindows().RightHandSideWindow()->aSaveExecute();
  w.RunCommands().RunOde();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back().request.text, "Please look at messages");
  press("BitBtn129");
  ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
  const std::string shown = w.TextWindows().MessagesWindow()->EditorText().toStdString();
  // The report as before, then the offending line and what the parser expected there.
  EXPECT_NE(shown.find("[PARSER error] RHS(1): parse error <F[1]> "), std::string::npos) << shown;
  // The line is named once, by the report: the detail shows its text.
  EXPECT_NE(shown.find("[PARSER error] RHS(1): parse error <F[1]> \n  F[1] = -V[1];\n"), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("line 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("unexpected name, expecting"), std::string::npos) << shown;
  EXPECT_NE(shown.find("';'"), std::string::npos) << shown;
}

TEST_F(KeptWorkTest, BoxesAreFollowedByWhatTheyAreAbout) {
  TfrmMain& w = start();
  const std::string old = folder + "/old.vmr";
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* box;
    std::string logged;
  };
  const Case cases[] = {
      {"a model file of an old version",
       [&] {
         std::string text = testenv::ReadFile(copyExample("enzyme.vmr"));
         text.replace(text.find("VMR10.00*"), 9, "VMR10.00");
         testenv::WriteFile(old, text);
         open(old, {MsgNo});
       },
       "Warning:Check your data", "Check your data: " + old + ": its version line (line 2) has no \"*\""},
      {"a bifurcation run without equations",
       [&] {
         open(copyExample("enzyme.vmr"), {MsgNo});
         w.View().setText("Edit62", "0");
         w.RunCommands().RunBifurcation();
       },
       nullptr, "Velmora-Linblf Aborted -2;\nThe system has 0 equations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    c.act();
    if (c.box) {
      bool shown = false;
      for (const std::string& t : texts()) shown |= t == c.box;
      EXPECT_TRUE(shown) << testing::PrintToString(texts());
    }
    press("BitBtn129");
    ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
    const std::string log = w.TextWindows().MessagesWindow()->EditorText().toStdString();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

TEST_F(KeptWorkTest, RunOnTheDesignerPageBuildsTheMetabolicModel) {
  TfrmMain& w = start();
  open(copyExample("pathway.vmr"));
  w.View().setActivePage(kPageDesigner);
  Store().text(RhsSlot(1))[0] = '\0';
  // The matrix box is not ticked: the question, and Cancel leaves everything.
  dialogs.messageAnswers.assign({MsgCancel});
  press("SpeedButton7");
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].request.text, "Metabolic Matrix will not be updated");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Show Metabolic Structure Matrix is not checked");
  EXPECT_EQ(slot(RhsSlot(1)), "");
  dialogs.messages.clear();
  dialogs.messageAnswers.assign({MsgOk});
  press("SpeedButton7");
  EXPECT_NE(slot(RhsSlot(1)).find("<?NB?>"), std::string::npos);
  EXPECT_TRUE(control("SpeedButton7")->isEnabled());
  EXPECT_FALSE(control("SpeedButton6")->isEnabled());
}

TEST_F(KeptWorkTest, ANewModelStartsWithEmptyCharts) {
  TfrmMain& w = start();
  const std::string rct = copyExample("hexose_split.rct");
  struct Case {
    const char* what;
    std::function<void()> replace;
  };
  const Case cases[] = {
      {"Open", [&] { open(copyExample("pathway.vmr"), {MsgNo}); }},
      {"Import RCT",
       [&] {
         dialogs.messageAnswers.assign({MsgNo});
         dialogs.fileAnswers.push_back(rct);
         dialogs.fileAnswers.push_back(folder + "/hexose_split.vmr");
         press("NewfromACSCII1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(copyExample("enzyme.vmr"), {MsgNo});
    w.RunCommands().RunOde();
    ASSERT_GT(program.Windows().allTables->Chart(1).totalPoints(), 0);
    c.replace();
    ASSERT_EQ(ModelOpen, 1);
    for (int chart = 1; chart <= 6; ++chart) {
      ResultChart& shown = program.Windows().allTables->Chart(chart);
      EXPECT_EQ(shown.totalPoints(), 0) << chart;
      for (int s = 0; s < shown.seriesCount(); ++s)
        if (shown.shownSeries(s)) EXPECT_EQ(shown.shownSeries(s)->count(), 0) << chart << " " << s;
    }
  }
}

TEST_F(KeptWorkTest, StopFreesTheWindowSoon) {
  TfrmMain& w = start();
  open(copyExample("brusselator.vmr"));
  w.View().setText("Edit37777", "1e+07");
  QElapsedTimer sinceStop;
  // Stop is pressed once the run has drawn for a while, however long a loaded machine takes.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (sinceStop.isValid() || !w.CommandRunning() ||
        program.Windows().allTables->Chart(1).totalPoints() < 200000)
      return;
    control("BitBtn3")->click();
    sinceStop.start();
  });
  poll.start(20);
  w.RunCommands().RunOde();
  poll.stop();
  ASSERT_TRUE(sinceStop.isValid());
  // The window has drawn the run's points and takes input again.
  program.Windows().allTables->show();
  QApplication::processEvents();
  // A hang guard, well above the tenth of a second a free window needs under load.
  EXPECT_LT(sinceStop.elapsed(), 500);
  EXPECT_FALSE(w.CommandRunning());
  EXPECT_TRUE(action("Open1")->isEnabled());
}

}  // namespace
