// The fitter's windows as a user drives them from the main window: the flux-balance window solving a
// shipped example with the real LP solver, the optimisation options dialog, and the parameter window
// over the fit parameters and the nested fit's initial-value list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/fba_window.h"
#include "app/fitter_controller.h"
#include "app/form/form_controls.h"
#include "app/form/general_format.h"
#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/optimization_options_window.h"
#include "app/pfilter_window.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "engine/fba/flux_balance.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/optimization_options.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/process_state.h"
#include "support/integer_programs.h"
#include "support/test_environment.h"

namespace {

// Fixture for the fitter's windows: startWith opens a copied example with an empty message list,
// in fetches a named child of a window, and whileParameterWindowOpen acts on the parameter window
// while the command that showed it is still waiting for it to close.
class FitWindowsTest : public MainWindowFixture<> {
 protected:
  // Opens a copy of the shipped example; clearing the messages afterwards leaves texts() holding
  // only what the test's own steps show.
  TfrmMain& startWith(const std::string& example) {
    const std::string target = copyExample(example);
    TfrmMain& window = start();
    openFile(target);
    EXPECT_EQ(ModelOpen, 1);
    dialogs.messages.clear();
    return window;
  }

  // Defaults to QAbstractButton so that in(window, "Name")->click() needs no type; a missing child
  // is recorded as a failure naming it, and null is returned.
  template <class T = QAbstractButton>
  static T* in(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Runs `act` on the parameter window once the command has shown it modally, then closes it.
  void whileParameterWindowOpen(const std::function<void(TfrmPFilter&)>& act) {
    // The edit commands wait until the parameter window closes, so the test's steps run from this
    // zero-interval timer, which fires from the event loop that stays alive while they wait.
    auto* timer = new QTimer(program.MainWindow());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [this, timer, act] {
      TfrmPFilter* window = w().Fitter().ParameterWindow();
      // Fires until the window is up; stopping and deleting the timer first means act runs only
      // once.
      if (!window || !window->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      act(*window);
      // Read again, because act may already have closed the window; if it is still open (for
      // example after a refused OK), reject closes it so the waiting command returns.
      window = w().Fitter().ParameterWindow();
      if (window && window->isVisible()) window->reject();
    });
    timer->start();
  }
  // Takes the column before the row, the reverse of QTableWidget::item; a cell with no item reads
  // as the empty string.
  static std::string cell(TfrmPFilter& window, int column, int row) {
    const QTableWidgetItem* item = window.Grid()->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }
  // The grid takes ownership of the new item, which replaces any earlier item in that cell.
  static void setCell(TfrmPFilter& window, int column, int row, const char* text) {
    window.Grid()->setItem(row, column, new QTableWidgetItem(text));
  }
  // The flux-balance window's memo, which holds the generated LP equations and, after a solve, the
  // solution.
  std::string MemoText() {
    return program.Windows().fba->findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
  }
};

// Without a model the command only shows a message; after File > Open the window opens with the
// example's settings, solves with the bound the user sets, and stores the direction on OK.
TEST_F(FitWindowsTest, FluxBalanceWindowSolvesTheExampleWithTheBoundTheUserSets) {
  TfrmMain& w = start();
  action("LPforFBA1")->trigger();
  EXPECT_EQ(texts(), std::vector<std::string>{"Use File->Open First"});
  EXPECT_FALSE(program.Windows().fba->isVisible());

  const std::string model = folder + "/pathway.vmr";
  testenv::WriteFile(model, testenv::ReadFile(testenv::ProgramHome() + "/Examples/pathway.vmr"));
  // Queued answer for the file dialog that Open1 shows.
  dialogs.fileAnswers.push_back(model);
  action("Open1")->trigger();
  ASSERT_EQ(ModelOpen, 1);
  dialogs.messages.clear();
  action("LPforFBA1")->trigger();
  ASSERT_TRUE(program.Windows().fba->isVisible());
  EXPECT_EQ(program.Windows().fba->windowTitle(), "Linear optimization for FBA");
  // The example uses the biomass flux with objective 1 and maximises; no bound is set.
  auto* use = in<QCheckBox>(program.Windows().fba, "CheckBox7");
  EXPECT_TRUE(use->isChecked());
  EXPECT_EQ(in<QLineEdit>(program.Windows().fba, "Edit11")->text(), "1.00");
  EXPECT_TRUE(in<QRadioButton>(program.Windows().fba, "RadioGroup1Maximize")->isChecked());
  EXPECT_FALSE(in<QLineEdit>(program.Windows().fba, "Edit13")->isEnabled());
  EXPECT_FALSE(in<QCheckBox>(program.Windows().fba, "CheckBox8")->isChecked());
  EXPECT_FALSE(in<QLineEdit>(program.Windows().fba, "Edit1")->isEnabled());

  // The user bounds the biomass flux from above: "Equals" is no longer offered.
  in<QCheckBox>(program.Windows().fba, "CheckBox5")->click();
  // Setting an upper bound (CheckBox5) disables the "Equals" box.
  EXPECT_FALSE(in<QCheckBox>(program.Windows().fba, "CheckBox3")->isEnabled());
  auto* upper = in<QLineEdit>(program.Windows().fba, "Edit13");
  ASSERT_TRUE(upper->isEnabled());
  upper->setText("2.5");
  in(program.Windows().fba, "GenerateEquations")->click();
  EXPECT_TRUE(texts().empty()) << texts()[0];
  EXPECT_TRUE(program.Windows().fba->isVisible());
  EXPECT_EQ(Store().FbaData->Biomass.UseUpper, 1);
  EXPECT_EQ(Store().FbaData->Biomass.Upper, 2.5);
  std::string memo = MemoText();
  // rfind from position 0 matches only at the start, so this checks that the memo begins with the
  // header.
  EXPECT_EQ(memo.rfind("/*\n*******************************\nLP Equations\n", 0), 0u) << memo;
  EXPECT_NE(memo.find("max:  + BIOMASS ;"), std::string::npos) << memo;
  EXPECT_NE(memo.find("BIOMASS <= 2.5 ;"), std::string::npos) << memo;

  in(program.Windows().fba, "LPSolve")->click();
  EXPECT_TRUE(texts().empty()) << texts()[0];
  memo = MemoText();
  EXPECT_NE(memo.find("LP Solution"), std::string::npos) << memo;
  // The objective equals the upper bound set above, 2.5, so the bound is what limits the maximum.
  EXPECT_NE(memo.find("Value of objective function: 2.5"), std::string::npos) << memo;
  // The program solved is the memo's text, saved in the current folder.
  EXPECT_NE(testenv::ReadFile(CurrentFolder() + "/fba.lp").find("BIOMASS <= 2.5 ;"), std::string::npos);

  // "Clear", then "LOAD" of the saved program; "OK" stores and closes.
  in(program.Windows().fba, "Button1")->click();
  // "Clear" empties the memo; "Load" then reads the program back from the saved fba.lp.
  EXPECT_EQ(MemoText(), "");
  dialogs.fileAnswers.push_back(CurrentFolder() + "/fba.lp");
  in(program.Windows().fba, "Load")->click();
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);  // the Open of the model, then this one
  // The suggested file name comes from the model file, pathway.vmr giving pathway.lp.
  EXPECT_EQ(dialogs.fileRequests.back().fileName, "pathway.lp");
  EXPECT_EQ(dialogs.fileRequests.back().filter, "LP Files|*.lp|All Files|*.*");
  EXPECT_NE(MemoText().find("LP Equations"), std::string::npos);
  EXPECT_EQ(MemoText().find("LP Solution"), std::string::npos);
  // Choosing Minimize and pressing OK stores Maximize as 0 and hides the window.
  in<QRadioButton>(program.Windows().fba, "RadioGroup1Minimize")->click();
  in(program.Windows().fba, "OK")->click();
  EXPECT_FALSE(program.Windows().fba->isVisible());
  EXPECT_EQ(Store().FbaData->Maximize, 0);
}

// An integer program the solver needs minutes for (2 x1 + ... + 2 x41 = 41 has no integer solution):
// while "Find optimum" waits for it, the main window's Stop is offered and ends it; the memo gets no
// solution, and the next solve runs to its end.
TEST_F(FitWindowsTest, StopInTheMainWindowEndsTheLpSolverOfFindOptimum) {
  startWith("pathway.vmr");
  action("LPforFBA1")->trigger();
  TfrmFBAForm* fba = program.Windows().fba;
  ASSERT_TRUE(fba->isVisible());
  const std::string memo = testenv::UnprovableIntegerProgram();
  in<QPlainTextEdit>(fba, "Memo1")->setPlainText(QString::fromStdString(memo));
  // BitBtn3 is the main window's Stop; it is off while no run is active.
  EXPECT_FALSE(control("BitBtn3")->isEnabled());
  bool pressed = false;
  // Single shot after 200 ms: the click on LPSolve blocks until the solver returns, so Stop is
  // pressed from the event loop that runs during the wait, and only while a run is active and Stop
  // is enabled.
  auto* timer = new QTimer(fba);
  timer->setInterval(200);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    timer->stop();
    if (!w().RunActive() || !control("BitBtn3")->isEnabled()) return;
    pressed = true;
    QTest::mouseClick(control("BitBtn3"), Qt::LeftButton);
  });
  timer->start();
  QTest::mouseClick(in(fba, "LPSolve"), Qt::LeftButton);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(texts().empty()) << texts()[0];
  EXPECT_TRUE(fba->isVisible());
  // The memo still holds exactly the program that was loaded into it, with no solution added.
  EXPECT_EQ(MemoText(), memo);
  EXPECT_FALSE(control("BitBtn3")->isEnabled());
  EXPECT_FALSE(w().RunActive());
  EXPECT_NE(std::string(MessageLogText()).find("LP solver stopped\n"), std::string::npos) << MessageLogText();
  EXPECT_EQ(w().statusBar()->currentMessage().toStdString(), "LP solver stopped");

  // Regenerating the equations replaces the integer program with the model's LP, so this solve
  // reaches "LP Solution".
  QTest::mouseClick(in(fba, "GenerateEquations"), Qt::LeftButton);
  QTest::mouseClick(in(fba, "LPSolve"), Qt::LeftButton);
  EXPECT_TRUE(texts().empty()) << texts()[0];
  EXPECT_NE(MemoText().find("LP Solution"), std::string::npos) << MemoText();
}

// Storing reads the edits in turn and stops at the first value that is not a number, with the
// window left open.
TEST_F(FitWindowsTest, FluxBalanceWindowKeepsTheDataWhenAValueIsNoNumber) {
  startWith("pathway.vmr");
  action("LPforFBA1")->trigger();
  in<QCheckBox>(program.Windows().fba, "CheckBox4")->click();
  in<QLineEdit>(program.Windows().fba, "Edit12")->setText("abc");
  in<QLineEdit>(program.Windows().fba, "Edit11")->setText("3");
  in(program.Windows().fba, "OK")->click();
  EXPECT_EQ(texts(), std::vector<std::string>{"'abc' is not a valid floating point value"});
  EXPECT_TRUE(program.Windows().fba->isVisible());
  // The values before the bad edit are stored, the ones after it are not.
  EXPECT_EQ(Store().FbaData->Biomass.UseLower, 1);
  // Edit11's "3" comes after the bad edit, so the objective keeps its stored 1.0.
  EXPECT_EQ(Store().FbaData->BiomassObjective, 1.0);
}

TEST_F(FitWindowsTest, OptimizationOptionsShowTheRecordAndStoreTheWeightsOnClose) {
  TfrmMain& w = startWith("decay_fit.vmr");
  // The options button is enabled only once CheckBox56 is checked and FormToModel has stored it,
  // which sets Combined to 1.
  EXPECT_FALSE(w.View().isEnabled("BitBtn32"));
  w.View().setChecked("CheckBox56", true);
  w.FormToModel();
  ASSERT_TRUE(w.View().isEnabled("BitBtn32"));
  EXPECT_EQ(OptimizationOptions.Combined, 1);

  // Set directly in the record to check the dialog's format: 0.123456 is shown with four
  // significant digits as "0.1235".
  OptimizationOptions.ExperimentalDataWeight = 0.123456;
  in(&w, "BitBtn32")->click();
  ASSERT_TRUE(program.Windows().options->isVisible());
  EXPECT_EQ(program.Windows().options->windowTitle(), "Tembrel's Optimization Options");
  EXPECT_EQ(in<QLineEdit>(program.Windows().options, "Edit1")->text(), "0.1235");
  EXPECT_EQ(in<QLineEdit>(program.Windows().options, "Edit6")->text(), "1E100");
  for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox8"})
    EXPECT_FALSE(in<QCheckBox>(program.Windows().options, box)->isChecked()) << box;
  EXPECT_TRUE(in<QCheckBox>(program.Windows().options, "CheckBox6")->isChecked());
  EXPECT_TRUE(in<QCheckBox>(program.Windows().options, "CheckBox7")->isChecked());
  EXPECT_FALSE(in<QLineEdit>(program.Windows().options, "Edit1")->isEnabled());

  // The box writes UseFbaConstraints at once and enables or disables its own edits, Edit4 and
  // Edit6.
  in<QCheckBox>(program.Windows().options, "CheckBox4")->click();
  EXPECT_EQ(OptimizationOptions.UseFbaConstraints, 1);
  EXPECT_TRUE(in<QLineEdit>(program.Windows().options, "Edit4")->isEnabled());
  EXPECT_TRUE(in<QLineEdit>(program.Windows().options, "Edit6")->isEnabled());
  in<QCheckBox>(program.Windows().options, "CheckBox4")->click();
  EXPECT_FALSE(in<QLineEdit>(program.Windows().options, "Edit4")->isEnabled());
  EXPECT_FALSE(in<QLineEdit>(program.Windows().options, "Edit6")->isEnabled());

  // Closing stores the shown weights, also unchanged ones.
  program.Windows().options->close();
  // The shown text is stored, so the weight becomes the rounded 0.1235, not 0.123456.
  EXPECT_EQ(OptimizationOptions.ExperimentalDataWeight, 0.1235);

  // A weight that is no number stops the storing there; OK keeps the dialog open.
  w.Fitter().ShowOptimizationOptions();
  // Edit2 is stored as 2 before the "x" in Edit3 stops storing, so Edit4's 4 is left out and
  // FbaConstraintsWeight keeps 1.0.
  in<QLineEdit>(program.Windows().options, "Edit2")->setText("2");
  in<QLineEdit>(program.Windows().options, "Edit3")->setText("x");
  in<QLineEdit>(program.Windows().options, "Edit4")->setText("4");
  in(program.Windows().options, "Button1")->click();
  EXPECT_EQ(texts(), std::vector<std::string>{"'x' is not a valid floating point value"});
  EXPECT_TRUE(program.Windows().options->isVisible());
  EXPECT_EQ(OptimizationOptions.UserFunctionWeight, 2.0);
  EXPECT_EQ(OptimizationOptions.SteadyStateWeight, 1.0);
  EXPECT_EQ(OptimizationOptions.FbaConstraintsWeight, 1.0);
  // With Edit3 a number, OK stores every weight, Edit4's 4 included, and closes.
  in<QLineEdit>(program.Windows().options, "Edit3")->setText("3");
  in(program.Windows().options, "Button1")->click();
  EXPECT_FALSE(program.Windows().options->isVisible());
  EXPECT_EQ(OptimizationOptions.FbaConstraintsWeight, 4.0);
}

TEST_F(FitWindowsTest, ParameterWindowEditsTheFitParameters) {
  TfrmMain& w = startWith("decay_fit.vmr");
  // Three parameters, two of them fitted.
  FitParameterTable.Count = 3;
  FitParameterTable.ActiveCount = 2;
  const char* names[] = {"", "k", "A0", "k2"};
  for (int i = 1; i <= 3; ++i) {
    CopyToField(FitParameterTable.Names[i], names[i]);
    FitParameterTable.Lower[i] = 0.01 * i;
    FitParameterTable.Upper[i] = 5.0 * i;
    FitParameterTable.Steps[i] = 0.1;
  }
  // The page shows the table, so the command's exchange of the controls keeps it.
  w.ModelToForm();
  bool shown = false;
  whileParameterWindowOpen([&](TfrmPFilter& p) {
    shown = true;
    EXPECT_EQ(p.windowTitle(), "Parameters for fitter");
    // Mode 1 is the fit-parameter table; the initial-value list opens the same window in mode 2.
    EXPECT_EQ(p.Mode(), 1);
    // A header row plus one row per parameter, 1 + 3.
    ASSERT_EQ(p.Grid()->rowCount(), 4);
    EXPECT_EQ(cell(p, 1, 0), "Parameter");
    EXPECT_EQ(cell(p, 10, 0), "ON");
    EXPECT_EQ(cell(p, 1, 3), "k2");
    // Column 4 is the upper bound: row 3 has 5.0 * 3 = 15.
    EXPECT_EQ(cell(p, 4, 3), "15");
    EXPECT_EQ(cell(p, 2, 1), FormatG4(GetVariable("k")));
    // Column 10 is the on flag: the first ActiveCount rows are on, so rows 1 and 2 read "1" and
    // row 3 reads "0".
    EXPECT_EQ(cell(p, 10, 2), "1");
    EXPECT_EQ(cell(p, 10, 3), "0");
    EXPECT_EQ(in<QLineEdit>(&p, "Edit1")->text(), "2");

    // Only row 3 on: "Permutation" counts it and moves it to the top.
    setCell(p, 10, 1, "0");
    setCell(p, 10, 2, "0");
    setCell(p, 10, 3, "1");
    in(&p, "Button2")->click();
    EXPECT_EQ(p.EnabledCount(), 1);
    EXPECT_EQ(cell(p, 1, 1), "k2");
    EXPECT_EQ(cell(p, 1, 3), "k");
    EXPECT_EQ(cell(p, 0, 1), "1");  // the row numbers stay

    // Copy one cell, paste two lines at (1,1): tab-separated cells go across, lines go down.
    p.Grid()->setCurrentCell(3, 4);
    p.Grid()->clearSelection();
    p.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), cell(p, 4, 3) + "\n");
    // Pasted at row 1, column 3: "0.5" goes to column 3, "7" to column 4, and the next line's
    // "0.25" to column 3 of row 2; the stored bounds below show columns 3 and 4 are lower and
    // upper.
    QApplication::clipboard()->setText("0.5\t7\n0.25");
    p.Grid()->setCurrentCell(1, 3);
    p.Grid()->clearSelection();
    p.PasteClipboard();
    EXPECT_EQ(cell(p, 3, 1), "0.5");
    EXPECT_EQ(cell(p, 4, 1), "7");
    EXPECT_EQ(cell(p, 3, 2), "0.25");

    in(&p, "BitBtn1")->click();
  });
  // Blocks until the window closes; the act above runs meanwhile.
  w.Fitter().EditFitParameters();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(texts().empty()) << texts()[0];
  EXPECT_EQ(w.Fitter().ParameterWindow(), nullptr);
  // OK stores the grid in its shown order, so k2 becomes entry 1 and k entry 3, and the page's
  // count Edit68 follows.
  EXPECT_EQ(FitParameterTable.ActiveCount, 1);
  EXPECT_EQ(w.View().text("Edit68"), "1");
  EXPECT_STREQ(FitParameterTable.Names[1], "k2");
  EXPECT_EQ(FitParameterTable.Lower[1], 0.5);
  EXPECT_EQ(FitParameterTable.Upper[1], 7.0);
  EXPECT_EQ(FitParameterTable.Lower[2], 0.25);
  EXPECT_STREQ(FitParameterTable.Names[3], "k");
  EXPECT_FALSE(w.CommandRunning());
  // The command has ended, so the page's buttons are enabled again.
  EXPECT_TRUE(w.View().isEnabled("BitBtn19"));
}

TEST_F(FitWindowsTest, ParameterWindowRefusesABoundThatIsNoNumberAndStepsFollowTheValues) {
  TfrmMain& w = startWith("decay_fit.vmr");
  const double lower = FitParameterTable.Lower[1];
  whileParameterWindowOpen([&](TfrmPFilter& p) {
    // The example has one fit parameter: a header row and one row.
    ASSERT_EQ(p.Grid()->rowCount(), 2);
    // Button1 sets each step to 5% of the parameter's current value at once, a value of 2 giving
    // 0.1.
    in(&p, "Button1")->click();
    const double value = GetVariable(FitParameterTable.Names[1]);
    // Stored at once.
    EXPECT_DOUBLE_EQ(FitParameterTable.Steps[1], 0.05 * value);
    setCell(p, 4, 1, "big");
    in(&p, "BitBtn1")->click();
    // The refused OK leaves the window open; the helper then rejects it, so the stored lower bound
    // is not changed.
    EXPECT_TRUE(p.isVisible());
  });
  w.Fitter().EditFitParameters();
  EXPECT_EQ(texts(), std::vector<std::string>{"'big' is not a valid floating point value"});
  EXPECT_EQ(FitParameterTable.Lower[1], lower);
}

TEST_F(FitWindowsTest, IvFitBuildsTheListFromTheCompoundsOnce) {
  TfrmMain& w = startWith("enzyme.vmr");
  const int compounds = Store().PATH->N2;
  ASSERT_GT(compounds, 1);
  // The list starts empty, so the first "IV fit" builds it from the model's compounds.
  ASSERT_EQ(InitialValueFitList.Count, 0);
  const std::string first = Store().PATH->CompoundNames[1];
  whileParameterWindowOpen([&](TfrmPFilter& p) {
    EXPECT_EQ(p.Mode(), 2);
    // A header row plus one row per compound; each row starts with lower bound 0 and on.
    ASSERT_EQ(p.Grid()->rowCount(), compounds + 1);
    EXPECT_EQ(cell(p, 1, 1), first);
    EXPECT_EQ(cell(p, 3, 1), "0");
    EXPECT_EQ(cell(p, 10, compounds), "1");
    setCell(p, 5, 1, "0.125");
    // Turning row 2 off leaves compounds - 1 rows on, which becomes the list's Count.
    setCell(p, 10, 2, "0");
    in(&p, "Button2")->click();
    in(&p, "BitBtn1")->click();
  });
  w.Fitter().EditInitialValueFitList();
  EXPECT_TRUE(texts().empty()) << texts()[0];
  // Indexed from 1 like the grid rows, so it holds compounds + 1 entries.
  ASSERT_EQ(static_cast<int>(InitialValueFitList.Names.size()), compounds + 1);
  EXPECT_EQ(InitialValueFitList.Count, compounds - 1);
  const double value = InitialValueFitList.Values[1];
  // The default upper bound is twice the compound's value; the step is the 0.125 typed into column
  // 5.
  EXPECT_EQ(InitialValueFitList.Upper[1], 2 * value);
  EXPECT_EQ(InitialValueFitList.Steps[1], 0.125);

  // A second "IV fit" keeps the list as it is.
  InitialValueFitList.Upper[1] = 42;
  // The window shows the changed bound, so the list was not rebuilt; without OK the helper rejects
  // the window and 42 stays.
  whileParameterWindowOpen([&](TfrmPFilter& p) { EXPECT_EQ(cell(p, 4, 1), "42"); });
  w.Fitter().EditInitialValueFitList();
  EXPECT_EQ(InitialValueFitList.Upper[1], 42);
}

TEST_F(FitWindowsTest, ParameterCommandsNeedAModel) {
  TfrmMain& w = start();
  w.Fitter().EditFitParameters();
  w.Fitter().EditInitialValueFitList();
  // Each command shows its own message and opens no window.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Use File->Open First", "Use File->Open First"}));
  EXPECT_EQ(w.Fitter().ParameterWindow(), nullptr);
}

TEST_F(FitWindowsTest, EvaluateShowsTheValueTheModelTextsGive) {
  TfrmMain& w = startWith("enzyme.vmr");
  // The page value is changed first, so only the evaluation can bring 2 back.
  w.View().setText("Edit12", "  Km ");
  w.View().setText("Edit13", "7");
  in(&w, "BitBtn13")->click();
  EXPECT_EQ(w.View().text("Edit13"), "2");
  EXPECT_STREQ(FamilySettings.VariableName, "Km");
  EXPECT_TRUE(w.View().isEnabled("PageControl1"));
  w.View().setText("Edit12", "nothing_here");
  in(&w, "BitBtn13")->click();
  // A name the model does not have evaluates to 0 and shows no message.
  EXPECT_EQ(w.View().text("Edit13"), "0");
  EXPECT_TRUE(texts().empty()) << texts()[0];
}

}  // namespace
