// The main window keeps the user's work and says what happened: the network matrix survives the
// matrix box and Save, a text window never writes into another model, a run cut short and an RCT
// text that did not parse say so, implicit saves are announced, Stop frees the window, Run works on
// the designer page and a new model starts with empty charts. Knockout asks before it deletes, Exit
// ends the program with all its windows, Messages opens where it alone tells what happened and
// shows the current log, and every window opens on the screen.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLegend>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/all_tables_window.h"
#include "app/designer_controller.h"
#include "app/fba_window.h"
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
#include "app/tofm_window.h"
#include "app/tools_controller.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/fba/fba_messages.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/element_windows.h"
#include "network/gui/enzyme_window.h"
#include "network/gui/graph_window.h"
#include "network/gui/reports_window.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// Records every box like the scripted service and lets a test act while one is open.
class KeptWorkTest : public MainWindowFixture<WatchingDialogs> {
 protected:
  // File/Open as the user does it; answers for the closing question come first.
  void open(const std::string& path, std::vector<int> answers = {}) {
    // Boxes take the answers in order, so they are set before openFile can ask the closing
    // questions for the model already open.
    dialogs.messageAnswers.assign(answers.begin(), answers.end());
    openFile(path);
  }
  void press(const char* name) {
    // A name that is not an action is clicked as a button control.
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
    // Returns the text from the heading up to the next '&'. If there is no '&', find gives npos,
    // and substr clamps the count to the rest of the text. If there is no heading, it returns an
    // empty string.
    return text.substr(at, text.find('&', at) - at);
  }
  static std::string slot(int index) { return Store().text(index); }
  // "Edit and View" at its network tab, as the speed button shows it; the grid takes clicks while it
  // shows the matrix.
  QTableWidget* networkGrid() {
    // CheckBox47 is clicked only when it is unticked, so calling this twice leaves it ticked.
    if (!control<QCheckBox>("CheckBox47")->isChecked()) control<QCheckBox>("CheckBox47")->click();
    press("SpeedButton9");
    // The network tab is chosen before the wait, so the grid that is returned is the one on
    // screen.
    program.Windows().allTables->PageControl1()->setCurrentIndex(TfrmAllTables::kNetworkTab);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(program.Windows().allTables));
    return program.Windows().allTables->StringGrid2();
  }
  static void clickCell(QTableWidget* grid, int column, int row) {
    // Scrolling comes first so that visualRect lies in the viewport. Processing events lets the
    // click open its dialog before the caller looks for it.
    grid->scrollTo(grid->model()->index(row, column));
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
  }
  // The reaction dialog a click on the network grid's header of reaction r opened.
  TfrmEnzyme* openReactionDialog(QTableWidget* grid, int reaction) {
    // Reaction r sits in row r + 1 of column 0, so reaction 6 is clicked in row 7.
    clickCell(grid, 0, reaction + 1);
    // The dialog is matched by its Reaction() among visible top-level windows; nullptr means the
    // click opened none, and callers assert on that.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TfrmEnzyme*>(widget);
          dialog && dialog->isVisible() && dialog->Reaction() == reaction)
        return dialog;
    return nullptr;
  }
  static std::vector<std::string> reactionNames() {
    std::vector<std::string> names;
    for (int r = 1; r <= Store().PATH->N1; ++r) names.emplace_back(Store().PATH->ReactionNames[r]);
    return names;
  }
  std::string messagesShown() {
    TfrmMessages* messages = w().TextWindows().MessagesWindow();
    // "(closed)" never contains the texts the tests search for, so a missing or hidden window
    // fails those checks.
    return messages && messages->isVisible() ? messages->EditorText().toStdString() : std::string("(closed)");
  }
  static std::vector<QWidget*> shownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) shown.push_back(widget);
    return shown;
  }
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
  // Clicking toggles the box, so the steps tick, untick and tick again. Cell (2,3) shows -1 only
  // while the matrix box is ticked.
  const Step steps[] = {{"tick", true, "-1"}, {"untick", false, ""}, {"tick again", true, "-1"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    control<QCheckBox>("CheckBox47")->click();
    ASSERT_EQ(control<QCheckBox>("CheckBox47")->isChecked(), step.tick);
    press("SpeedButton9");
    EXPECT_EQ(grid.cell(2, 3), step.expectedCell);
    EXPECT_EQ(grid.cell(2, 1), "A");
    press("Save1");
    // Save is pressed twice, so saving a model that was just saved must also keep the matrix
    // block.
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
  // The first No drops the typed line, and the second declines to save the enzyme model.
  open(pathway, {MsgNo, MsgNo});
  EXPECT_EQ(w().TextWindows().RightHandSideWindow(), nullptr)
      << "the enzyme model's text window stays open over pathway.vmr";
  // If the window is still there, an edit saved through it must still not reach pathway.vmr.
  if (w().TextWindows().RightHandSideWindow()) {
    w().TextWindows().RightHandSideWindow()->Editor()->append("// more\n");
    w().TextWindows().RightHandSideWindow()->aSaveExecute();
  }
  EXPECT_TRUE(testenv::ReadFile(pathway) == pathwayText) << "pathway.vmr was rewritten";
  EXPECT_EQ(std::string(ModelFilePath), pathway);
  // Slot RhsSlot(1) of the model now open must not hold the line that was dropped.
  EXPECT_EQ(slot(RhsSlot(1)).find("// typed"), std::string::npos);
}

TEST_F(KeptWorkTest, ClosingATextWindowSaysItSavedTheModel) {
  TfrmMain& w = start();
  const std::string path = copyExample("enzyme.vmr");
  open(path);
  for (const char* command : {"RightHandSide1", "BitBtn129"}) {
    SCOPED_TRACE(command);
    // The status is cleared first, so the expected text can only come from closing the window.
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
  // Cancel answers the single closing question and keeps the window open; the test checks the
  // caption, the three buttons and that the text starts with the question.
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
  // With plotting off, the long time limit of 1e+07 ends at the step limit instead. The flag is
  // restored right after the run because RunFlags is global.
  RunFlags.Plotting = 0;
  w.RunCommands().RunOde();
  RunFlags.Plotting = 1;
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("MXSTEP"), std::string::npos) << log;
  ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
  EXPECT_NE(w.TextWindows().MessagesWindow()->EditorText().toStdString().find("MXSTEP"), std::string::npos);
  EXPECT_EQ(status().rfind("ODE run ended at t = ", 0), 0u) << status();
  // The status starts with the time the run reached and names the limit it fell short of.
  EXPECT_NE(status().find("before the time limit 1e+07"), std::string::npos) << status();
}

TEST_F(KeptWorkTest, AnRctTextThatDoesNotParseBuildsNoNetwork) {
  start();
  const std::string rct = folder + "/broken.rct";
  // The second reaction, "2 gap", does not parse, and the report is expected to name <gap>.
  testenv::WriteFile(rct, "isomerase: G6P = F6P;\naldolase: F6P = 2 gap;\n");
  // File answers are taken in order: first the RCT file to read, then the model file to create.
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
    // If a model opened anyway, both N1 and N2 must be zero.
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
  // Only a short box is shown; the details are in the messages window.
  EXPECT_EQ(dialogs.messages.back().request.text, "Please look at messages");
  press("BitBtn129");
  ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
  const std::string shown = w.TextWindows().MessagesWindow()->EditorText().toStdString();
  // The report as before, then the offending line and what the parser expected there.
  EXPECT_NE(shown.find("[PARSER error] RHS(1): parse error <F[1]> "), std::string::npos) << shown;
  // The line is named once, by the report: the detail shows its text.
  EXPECT_NE(shown.find("[PARSER error] RHS(1): parse error <F[1]> \n  F[1] = -V[1];\n"), std::string::npos)
      << shown;
  // The detail shows the offending line's text and never names it by number.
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
         // "VMR10.00*" is 9 characters long; writing it back without the "*" makes the file read
         // as an old version.
         text.replace(text.find("VMR10.00*"), 9, "VMR10.00");
         testenv::WriteFile(old, text);
         open(old, {MsgNo});
       },
       "Warning:Check your data", "Check your data: " + old + ": its version line (line 2) has no \"*\""},
      {"a bifurcation run without equations",
       [&] {
         open(copyExample("enzyme.vmr"), {MsgNo});
         // A value of 0 in Edit62 gives a system of 0 equations. That abort shows no box, so only
         // the log is checked.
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
    // Every case opens the messages window afterwards, and the expected text must appear in the
    // log it shows.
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
  // Emptying the first right-hand-side slot makes any text the run builds visible through its
  // section markers.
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
  // After the run, SpeedButton7 is enabled again and SpeedButton6 is not.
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
    // Chart 1 must hold points before the model is replaced, so that emptying it is a real change;
    // every series of charts 1 to 6 is then checked.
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
  // Stop is clicked only once: sinceStop becomes valid on the click, which makes later ticks
  // return early. The timer fires while RunOde runs, through the events the run lets through, and
  // waits for a running command with at least 200000 points on chart 1.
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
  // If Stop was never pressed, the run ended before it reached 200000 points.
  ASSERT_TRUE(sinceStop.isValid());
  // The window has drawn the run's points and takes input again.
  program.Windows().allTables->show();
  QApplication::processEvents();
  // A hang guard, well above the tenth of a second a free window needs under load.
  EXPECT_LT(sinceStop.elapsed(), 500);
  EXPECT_FALSE(w.CommandRunning());
  EXPECT_TRUE(action("Open1")->isEnabled());
}

TEST_F(KeptWorkTest, KnockoutAsksAndEveryReactionDialogKeepsItsReaction) {
  start();
  open(copyExample("pathway.vmr"));
  QTableWidget* grid = networkGrid();
  const std::vector<std::string> before = reactionNames();
  ASSERT_EQ(before.size(), 6u);
  ASSERT_EQ(before.front(), "uptake");
  ASSERT_EQ(before.back(), "outD");
  TfrmEnzyme* uptake = openReactionDialog(grid, 1);
  // Both dialogs stay open, so the deletion below renumbers rows under them.
  TfrmEnzyme* last = openReactionDialog(grid, 6);
  ASSERT_NE(uptake, nullptr);
  ASSERT_NE(last, nullptr);
  // The question comes first; No deletes nothing.
  dialogs.messages.clear();
  dialogs.messageAnswers.assign({MsgNo});
  // BitBtn1 is the knockout button; No must leave the names unchanged, and No is also the default
  // button.
  uptake->findChild<QAbstractButton*>("BitBtn1")->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const MessageRequest& asked = dialogs.messages[0].request;
  EXPECT_EQ(asked.caption, "Knockout");
  EXPECT_EQ(asked.buttons, MsgYes | MsgNo);
  EXPECT_EQ(asked.defaultButton, MsgNo);
  EXPECT_NE(asked.text.find("reaction 1 (uptake)"), std::string::npos) << asked.text;
  EXPECT_EQ(reactionNames(), before);
  // Yes deletes it; the rows after it are renumbered under the open dialogs.
  dialogs.messageAnswers.assign({MsgYes});
  uptake->findChild<QAbstractButton*>("BitBtn1")->click();
  // After Yes, five reactions remain; outD's dialog must still edit outD after its row moved, and
  // uptake's dialog must rename nothing.
  ASSERT_EQ(Store().PATH->N1, 5);
  last->findChild<QLineEdit*>("EditID1212")->setText("outD renamed");
  last->findChild<QAbstractButton*>("OK")->click();
  uptake->findChild<QLineEdit*>("EditID1212")->setText("uptake renamed");
  uptake->findChild<QAbstractButton*>("OK")->click();
  QApplication::processEvents();
  // The renamed reaction is outD wherever it now stands; no other reaction changed.
  const std::vector<std::string> names = reactionNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("outD renamed")), 1)
      << testing::PrintToString(names);
  std::vector<std::string> expected(before.begin() + 1, before.end());
  std::vector<std::string> after = names;
  std::replace(after.begin(), after.end(), std::string("outD renamed"), std::string("outD"));
  std::sort(expected.begin(), expected.end());
  std::sort(after.begin(), after.end());
  // Removing uptake from the original names and mapping "outD renamed" back to outD must give the
  // same sorted list. That holds only if uptake is gone, outD alone was renamed and "uptake
  // renamed" appears nowhere.
  EXPECT_EQ(after, expected) << testing::PrintToString(names);
}

TEST_F(KeptWorkTest, ExitEndsTheProgramWithAllItsWindows) {
  start();
  open(copyExample("pathway.vmr"));
  // The windows a session opens besides the main window: Report, Ligand DB, Graph Analysis, Edit and
  // View, a reaction dialog and a text window.
  press("CompoundsReactionsReport");
  press("LoadEnzymes");
  press("GraphAnalyzer1");
  QTableWidget* grid = networkGrid();
  ASSERT_NE(openReactionDialog(grid, 2), nullptr);
  press("RightHandSide1");
  QApplication::processEvents();
  ASSERT_TRUE(w().Tools().ReportsWindow()->isVisible());
  ASSERT_TRUE(w().Tools().GraphWindow()->isVisible());
  ASSERT_NE(w().Tools().LigandDB(), nullptr);
  ASSERT_TRUE(w().Tools().LigandDB()->isVisible());
  ASSERT_TRUE(program.Windows().allTables->isVisible());
  // Exit, then No to the closing question, inside the program's own event loop.
  dialogs.messages.clear();
  bool hung = false;
  // The zero-delay timer makes Exit run inside QApplication::exec below; No answers the closing
  // question.
  QTimer::singleShot(0, [&] {
    dialogs.messageAnswers.assign({MsgNo});
    action("Exit1")->trigger();
  });
  // Only a guard against a program that never ends; it is not what the test measures.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    hung = true;
    QApplication::exit(1);
  });
  // After 60 seconds the guard sets hung and makes exec return 1.
  guard.start(60000);
  QApplication::exec();
  guard.stop();
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora6");
  EXPECT_FALSE(hung) << "the program went on after Exit";
  std::vector<std::string> stillShown;
  for (QWidget* window : shownWindows()) stillShown.push_back(window->objectName().toStdString());
  // Once exec returns, no top-level window may still be visible, and any that are get listed by
  // object name.
  EXPECT_TRUE(stillShown.empty()) << testing::PrintToString(stillShown);
}

TEST_F(KeptWorkTest, MessagesOpensWhereItAloneTellsWhatHappened) {
  TfrmMain& w = start();
  struct Case {
    const char* what;
    const char* example;
    std::function<void()> act;
    std::string shown;
  };
  const Case cases[] = {
      {"a model that does not pass the check", "enzyme.vmr",
       [&] {
         press("RightHandSide1");
         w.TextWindows().RightHandSideWindow()->SetEditorText("V[1] = Vmax*S/(Km + S)\nF[1] = -V[1];\n");
         w.TextWindows().RightHandSideWindow()->aSaveExecute();
         // The window is closed so that the messages window, not this one, is what the run leaves
         // open.
         CloseAndDelete(w.TextWindows().RightHandSideWindow());
         w.RunCommands().RunOde();
         ASSERT_FALSE(dialogs.messages.empty());
         EXPECT_EQ(dialogs.messages.back().request.text, "Please look at messages");
       },
       "[PARSER error] RHS(1)"},
      {"the elementary modes", "pathway.vmr", [&] { press("BitBtn56"); },
       "Elementary modes (original, Number: 2 )"},
      {"a bifurcation that aborts", "enzyme.vmr",
       [&] {
         w.View().setText("Edit62", "0");
         w.RunCommands().RunBifurcation();
         // The bifurcation that aborts also puts "0 c" in Panel5.
         EXPECT_EQ(w.View().text("Panel5"), "0 c");
       },
       "Velmora-Linblf Aborted -2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(copyExample(c.example), {MsgNo});
    // Each case opens a fresh model with no messages window, so the window can only come from the
    // act.
    ASSERT_EQ(w.TextWindows().MessagesWindow(), nullptr);
    dialogs.messages.clear();
    c.act();
    EXPECT_NE(messagesShown().find(c.shown), std::string::npos) << messagesShown();
  }
  // The window left open shows the next run's log, not the previous error.
  w.View().setText("Edit62", "2");
  w.RunCommands().RunOde();
  EXPECT_EQ(messagesShown().find("Aborted"), std::string::npos) << messagesShown();
  EXPECT_NE(messagesShown().find(MessageLogText()), std::string::npos) << messagesShown();
}

TEST_F(KeptWorkTest, TheStatusLineKeepsTheRunsNoticeWhenMessagesWasOpen) {
  TfrmMain& w = start();
  const std::string path = copyExample("brusselator.vmr");
  open(path);
  // The messages window is open before the run; the run's notice must stay on the status line
  // anyway.
  press("BitBtn129");
  ASSERT_NE(w.TextWindows().MessagesWindow(), nullptr);
  press("Save1");
  const std::string saved = testenv::ReadFile(path);
  w.View().setText("Edit37777", "1e+07");
  RunFlags.Plotting = 0;
  w.RunCommands().RunOde();
  RunFlags.Plotting = 1;
  EXPECT_EQ(status().rfind("ODE run ended at t = ", 0), 0u) << status();
  EXPECT_NE(messagesShown().find("MXSTEP"), std::string::npos);
  // Showing the log again writes no model file either.
  press("BitBtn129");
  EXPECT_EQ(status().rfind("ODE run ended at t = ", 0), 0u) << status();
  // Pressing BitBtn129 again must not change the status or rewrite the saved file.
  EXPECT_TRUE(testenv::ReadFile(path) == saved) << "brusselator.vmr was rewritten";
}

TEST_F(KeptWorkTest, NewAndOpenResetTheChartsAndTheValueDisplay) {
  TfrmMain& w = start();
  ResultChart& chart = program.Windows().allTables->Chart(1);
  auto range = [&chart] {
    const auto* x = qobject_cast<QValueAxis*>(chart.view()->chart()->axes(Qt::Horizontal).value(0));
    const auto* y = qobject_cast<QValueAxis*>(chart.view()->chart()->axes(Qt::Vertical).value(0));
    // Returns x min, x max, y min and y max of the first horizontal and vertical value axes; fresh
    // holds these values before any run.
    return std::vector<double>{x->min(), x->max(), y->min(), y->max()};
  };
  const std::vector<double> fresh = range();
  struct Case {
    const char* what;
    std::function<void()> replace;
  };
  const Case cases[] = {
      {"Open", [&] { open(copyExample("pathway.vmr"), {MsgNo}); }},
      {"New",
       [&] {
         dialogs.messageAnswers.assign({MsgNo});
         dialogs.fileAnswers.push_back(folder + "/new.vmr");
         // The accept is queued before the press, so it reaches the new-model dialog once that
         // dialog is open and events run.
         QTimer::singleShot(0, [this] { program.Windows().tofm->accept(); });
         press("New1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(copyExample("enzyme.vmr"), {MsgNo});
    w.RunCommands().RunOde();
    ASSERT_NE(range(), fresh);
    ASSERT_TRUE(chart.view()->chart()->legend()->isVisible());
    // After a run, BitBtn8 shows a value other than "0.0"; replacing the model must reset it to
    // "0.0".
    ASSERT_NE(w.View().text("BitBtn8"), "0.0");
    c.replace();
    ASSERT_EQ(ModelOpen, 1);
    QApplication::processEvents();
    EXPECT_EQ(range(), fresh);
    EXPECT_FALSE(chart.view()->chart()->legend()->isVisible());
    for (int s = 0; s < chart.seriesCount(); ++s) EXPECT_EQ(chart.seriesTitle(s), "") << s;
    EXPECT_EQ(chart.xTitle(), "Undefined");
    EXPECT_EQ(w.View().text("BitBtn8"), "0.0");
  }
}

TEST_F(KeptWorkTest, FindOptimumBeforeGenerateEquationsSaysWhatToDo) {
  start();
  open(copyExample("pathway.vmr"));
  action("LPforFBA1")->trigger();
  TfrmFBAForm* fba = program.Windows().fba;
  ASSERT_TRUE(fba->isVisible());
  dialogs.messages.clear();
  fba->findChild<QAbstractButton*>("LPSolve")->click();
  // Before the equations exist, LPSolve shows exactly one box, kNoEquationsText, which names the
  // button to press, and the FBA window stays open.
  EXPECT_EQ(texts(), std::vector<std::string>{kNoEquationsText});
  EXPECT_NE(std::string(kNoEquationsText).find("\"Generate Equations\""), std::string::npos);
  EXPECT_TRUE(fba->isVisible());
  // After the equations the same button solves them.
  dialogs.messages.clear();
  fba->findChild<QAbstractButton*>("GenerateEquations")->click();
  fba->findChild<QAbstractButton*>("LPSolve")->click();
  // After GenerateEquations, the same click shows no box and Memo1 reports the LP solution.
  EXPECT_TRUE(texts().empty()) << texts()[0];
  EXPECT_NE(fba->findChild<QPlainTextEdit*>("Memo1")->toPlainText().indexOf("LP Solution"), -1);
}

TEST_F(KeptWorkTest, WindowsOpenWithinTheScreen) {
  TfrmMain& w = start();
  open(copyExample("pathway.vmr"));
  // The windows a user opens from the main window, each through its own command.
  for (const char* command : {"SpeedButton9", "RightHandSide1", "InitialValues1", "BitBtn129", "Comments1",
                              "CompoundsReactionsReport", "GraphAnalyzer1", "LPforFBA1", "About1"})
    press(command);
  QTableWidget* grid = networkGrid();
  ASSERT_NE(openReactionDialog(grid, 1), nullptr);
  // A click on row 0, column 2 of the network grid is added, so any window it opens is checked as
  // well.
  clickCell(grid, 2, 0);
  QApplication::processEvents();
  std::vector<QWidget*> shown = shownWindows();
  // The commands and clicks above must leave at least 12 top-level windows visible.
  EXPECT_GE(shown.size(), 12u);
  for (QWidget* window : shown) {
    const QRect available = window->screen()->availableGeometry();
    // The frame, title bar included, must fit in the available area of the window's own screen.
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->objectName().toStdString() << " at " << window->frameGeometry().x() << ","
        << window->frameGeometry().y() << " size " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height() << " on " << available.width() << "x" << available.height();
  }
  (void)w;
}

}  // namespace
