// The solver commands as a user drives them: the ODE run fills the Edit and View chart with the
// points the headless driver computes, Stop ends a long run, Pause holds it, a second command
// during a run is refused, solvers missing from the build say so, and a model exported as SBML and
// imported again runs the same course.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include <sbml/SBMLTypes.h>

#include "core/store/message_log.h"
#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/main_window.h"
#include "app/model_file_controller.h"
#include "app/main_window_fixture.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "app/run_commands_controller.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/fit/fitter.h"
#include "engine/continuation/continuation.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/solver_registry.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// Records every box like the scripted service and lets a test act while one is open.
struct HeadlessResult {
  int points = 0;
  double x = 0, y = 0;  // the last point's plot variables
};

class RunCommandsTest : public MainWindowFixture<WatchingDialogs> {
 protected:
  // The ODE task of the model through the headless driver, as vlmrun runs it.
  HeadlessResult runHeadless(const std::string& path, const std::string& xName, const std::string& yName) {
    std::ostringstream out, err;
    // Set up as the vlmrun program sets itself up.
    RegisterOdeSolvers();
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    const std::string pointsFile = folder + "/points.txt";
    EXPECT_EQ(RunVlmrun({path, "--task", "ode", "--out", pointsFile}, out, err), kVlmrunOk) << err.str();
    HeadlessResult r;
    const std::string text = out.str();
    const size_t at = text.find("points: ");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) r.points = std::stoi(text.substr(at + 8));
    // The points file's last row starts with the last point's time.
    const std::string rows = testenv::ReadFile(pointsFile);
    const size_t last = rows.find_last_of('\n', rows.size() >= 2 ? rows.size() - 2 : 0);
    r.x = std::stod(rows.substr(last == std::string::npos ? 0 : last + 1));
    EXPECT_EQ(xName, "X[0]");
    // The driver prints the final state as "X[i] = value".
    const size_t line = text.find(yName + " = ");
    EXPECT_NE(line, std::string::npos) << yName;
    if (line != std::string::npos) r.y = std::stod(text.substr(line + yName.size() + 3));
    ModelOpen = 0;
    FreeModelStore();
    SetModelDataHooks(nullptr);
    ResetModelSettings();
    return r;
  }

  TfrmMain& startWith(const std::string& path) {
    EXPECT_TRUE(program.Start({}));
    TfrmMain& w = *program.MainWindow();
    QApplication::processEvents();
    dialogs.messages.clear();
    dialogs.fileAnswers.push_back(path);
    action("Open1")->trigger();
    EXPECT_EQ(ModelOpen, 1);
    return w;
  }

  QAction* action(const char* name) { return program.MainWindow()->findChild<QAction*>(name); }
  template <class T = QAbstractButton>
  T* control(const char* name) {
    return program.MainWindow()->findChild<T*>(name);
  }
  ResultChart& odeChart() { return program.Windows().allTables->Chart(1); }
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& shown : dialogs.messages) result.push_back(shown.request.text);
    return result;
  }
  // Types text over the whole of a field of the page, as a user does.
  void typeInto(const char* page, const char* name, const char* text) {
    program.MainWindow()->View().setActivePage(page);
    auto* edit = control<QLineEdit>(name);
    ASSERT_NE(edit, nullptr) << name;
    program.MainWindow()->activateWindow();
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 5000);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (!*text) QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    EXPECT_EQ(program.MainWindow()->View().text(name), text);
  }
  void expectIdle() {
    EXPECT_FALSE(program.MainWindow()->CommandRunning());
    EXPECT_TRUE(control<QTabWidget>("PageControl1")->isEnabled());
    EXPECT_FALSE(control("BitBtn3")->isEnabled());
    EXPECT_FALSE(control("SpeedButton6")->isEnabled());
    EXPECT_TRUE(control("BitBtn19")->isEnabled());
    EXPECT_TRUE(action("Open1")->isEnabled());
  }
};

TEST_F(RunCommandsTest, OdeRunPlotsEveryPointTheHeadlessDriverComputes) {
  const std::string path = copyExample("enzyme.vmr");
  const HeadlessResult expected = runHeadless(path, "X[0]", "X[1]");
  ASSERT_GT(expected.points, 10);

  TfrmMain& w = startWith(path);
  EXPECT_EQ(program.CreatedWindows()[3], "frmAllTables");
  EXPECT_EQ(w.View().text("Edit23"), "X[0]");
  EXPECT_EQ(w.View().text("Edit21"), "S");
  w.View().setText("Edit21", "X[1]");
  w.View().setText("Edit76", "time");
  w.View().setText("Edit77", "substrate");
  w.View().setActivePage(kPageOde);
  EXPECT_EQ(program.Windows().allTables->PageControl1()->currentIndex(), TfrmAllTables::kOdeTab);
  control("BitBtn19")->click();

  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  const std::vector<QPointF>& points = odeChart().points(1);
  ASSERT_EQ(static_cast<int>(points.size()), expected.points);
  EXPECT_NEAR(points.back().x(), expected.x, 1e-6 * std::abs(expected.x));  // the file keeps 7 digits
  EXPECT_DOUBLE_EQ(points.back().y(), expected.y);
  // Member 1 from series 0 draws in black into series 1; nothing else holds points.
  EXPECT_EQ(odeChart().colour(1), 0x000000u);
  EXPECT_EQ(odeChart().totalPoints(), expected.points);
  // Every point reached the chart on screen too.
  ASSERT_NE(odeChart().shownSeries(1), nullptr);
  EXPECT_EQ(odeChart().shownSeries(1)->count(), expected.points);
  EXPECT_EQ(odeChart().xTitle(), "time");
  EXPECT_EQ(odeChart().yTitle(), "substrate");
  const std::string elapsed = w.View().text("Panel3");
  EXPECT_TRUE(elapsed.size() > 2 && elapsed.substr(elapsed.size() - 2) == " c") << elapsed;
  EXPECT_EQ(w.View().text("BitBtn8"), "20");
  expectIdle();

  // A second run with start series 0 replaces the curve; start series 3 draws beside it in
  // green (member 1 + 3 = series 4).
  w.View().setActivePage(kPageOde);
  control<QAbstractButton>("SpeedButton7")->click();
  EXPECT_EQ(odeChart().totalPoints(), expected.points);
  w.View().setText("Edit5", "3");
  action("ODE1SolveODEmodel")->trigger();
  EXPECT_EQ(static_cast<int>(odeChart().points(1).size()), expected.points);
  EXPECT_EQ(static_cast<int>(odeChart().points(4).size()), expected.points);
  EXPECT_EQ(odeChart().colour(4), 0x008000u);
}

// File/Export SBML writes valid Level 2 Version 4, and File/Import SBML of that file gives the same
// course of the substrate as the example it came from.
TEST_F(RunCommandsTest, SbmlExportedFromTheWindowImportsBackToTheSameCourse) {
  TfrmMain& w = startWith(copyExample("enzyme.vmr"));
  auto run = [&] {
    w.View().setText("Edit23", "X[0]");
    w.View().setText("Edit21", "S");
    w.View().setText("Edit37777", "5");
    w.View().setText("Edit27777", "1e-10");
    w.View().setText("Edit47777", "0.001");
    w.View().setActivePage(kPageOde);
    control("BitBtn19")->click();
    EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
    const std::vector<QPointF>& points = odeChart().points(1);
    return points.empty() ? QPointF(-1, -1) : points.back();
  };
  const QPointF before = run();
  ASSERT_DOUBLE_EQ(before.x(), 5);

  const std::string sbml = folder + "/enzyme.xml";
  dialogs.fileAnswers.push_back(sbml);
  action("ExportSBML1")->trigger();
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  ASSERT_TRUE(std::filesystem::exists(sbml));
  SBMLDocument_t* document = readSBML(sbml.c_str());
  SBMLDocument_checkConsistency(document);
  EXPECT_EQ(SBMLDocument_getLevel(document), 2u);
  EXPECT_EQ(SBMLDocument_getVersion(document), 4u);
  EXPECT_EQ(SBMLDocument_getNumErrorsWithSeverity(document, LIBSBML_SEV_ERROR) +
                SBMLDocument_getNumErrorsWithSeverity(document, LIBSBML_SEV_FATAL),
            0u);
  SBMLDocument_free(document);

  // Import: the save question (No), the SBML file, then the proposed model name, chosen.
  dialogs.messageAnswers.assign({MsgNo});
  dialogs.fileAnswers.push_back(sbml);
  dialogs.fileAnswers.push_back(sbml + ".vmr");
  action("Newfrom1")->trigger();
  ASSERT_EQ(ModelOpen, 1);
  EXPECT_EQ(ModelFilePath, sbml + ".vmr");
  dialogs.messages.clear();
  const QPointF after = run();
  EXPECT_DOUBLE_EQ(after.x(), before.x());
  EXPECT_NEAR(after.y(), before.y(), 1e-8 * std::abs(before.y()));
}

TEST_F(RunCommandsTest, OutputVariablesAndPlottingSwitch) {
  const std::string path = copyExample("enzyme.vmr");
  const HeadlessResult expected = runHeadless(path, "X[0]", "X[2]");
  TfrmMain& w = startWith(path);
  // Output variable 5 checked: its points go to series 6 in black + 5.
  w.View().setText("Edit27", "X[2]");
  w.View().setChecked("CheckBox34", true);
  w.RunCommands().RunOde();
  ASSERT_EQ(static_cast<int>(odeChart().points(6).size()), expected.points);
  EXPECT_DOUBLE_EQ(odeChart().points(6).back().y(), expected.y);
  EXPECT_EQ(odeChart().colour(6), 0x000005u);

  // "TechPlot 9.0 " on: the run's points also go to the current folder's Tecplot file.
  w.View().setChecked("CheckBox50", true);
  w.RunCommands().RunOde();
  const std::string plt = testenv::ReadFile(folder + "/velmora.plt");
  EXPECT_EQ(plt.substr(0, plt.find('\n')), "TITLE = \"Velmora7.47 file for TechPlot 9.0 visualization\"");
  EXPECT_EQ(std::count(plt.begin(), plt.end(), '\n'), 2 + expected.points);
  w.View().setChecked("CheckBox50", false);

  // With plotting off the value display still changes and nothing is drawn.
  control("BitBtn4")->click();
  EXPECT_EQ(w.View().text("BitBtn4"), "Enable Plotting");
  w.View().setText("BitBtn8", "0.0");
  w.RunCommands().RunOde();
  EXPECT_EQ(odeChart().totalPoints(), 0);
  EXPECT_EQ(w.View().text("BitBtn8"), "20");
  control("BitBtn4")->click();
  EXPECT_EQ(w.View().text("BitBtn4"), "Disable Plotting");
}

TEST_F(RunCommandsTest, StopEndsALongRunWithThePointsSoFar) {
  const std::string path = copyExample("brusselator.vmr");
  TfrmMain& w = startWith(path);
  w.View().setText("Edit37777", "1e+07");
  int pointsAtStop = -1;
  // Stop is pressed once the run has shown points, however long a loaded machine takes to start it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (pointsAtStop >= 0 || !w.CommandRunning() || odeChart().totalPoints() == 0) return;
    EXPECT_TRUE(control("BitBtn3")->isEnabled());
    // The pages take no input (only the fitter's evaluation-count button stays live, to stop a fit).
    EXPECT_FALSE(control<QTabWidget>("PageControl1")->tabBar()->isEnabled());
    EXPECT_FALSE(control("BitBtn19")->isEnabled());
    pointsAtStop = odeChart().totalPoints();
    control("BitBtn3")->click();
  });
  poll.start(20);
  w.RunCommands().RunOde();
  poll.stop();
  ASSERT_GT(pointsAtStop, 0);
  const std::vector<QPointF>& points = odeChart().points(1);
  // The run ended at the point after Stop, far before its end time, with every point so far.
  EXPECT_GE(static_cast<int>(points.size()), pointsAtStop);
  EXPECT_LE(static_cast<int>(points.size()), pointsAtStop + 1);
  EXPECT_LT(points.back().x(), 1e7);
  EXPECT_TRUE(dialogs.messages.empty());
  expectIdle();
}

// The ODE page as the display shows it: greyed while a long run goes on (the run holds the page's
// repaints back for its first moments), and after any run as its controls draw themselves, typing
// included.
TEST_F(RunCommandsTest, ThePageShowsGreyedDuringALongRunAndFollowsItsControlsAfterwards) {
  TfrmMain& w = startWith(copyExample("brusselator.vmr"));
  w.View().setActivePage(kPageOde);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A cursor that blinks would make the display and a fresh drawing differ by chance.
  QApplication::setCursorFlashTime(0);
  auto* pages = control<QTabWidget>("PageControl1");
  auto* timeLimit = w.findChild<QLineEdit*>("Edit37777");
  ASSERT_NE(timeLimit, nullptr);
  auto shown = [&] {
    const QPoint at = pages->mapTo(&w, QPoint());
    return QGuiApplication::primaryScreen()
        ->grabWindow(w.winId(), at.x(), at.y(), pages->width(), pages->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  auto drawn = [&] { return pages->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // The screen shows what the page draws once the window's repaints have reached the display,
  // which takes longer on a busy machine.
  auto showsDrawn = [&] { return QTest::qWaitFor([&] { return shown() == drawn(); }, 10000); };
  struct Case {
    const char* timeLimit;
    bool stopWhenGreyed;
  };
  for (const Case& c : {Case{"10", false}, Case{"1e+07", true}}) {
    timeLimit->selectAll();
    QTest::keyClicks(timeLimit, c.timeLimit);
    ASSERT_TRUE(showsDrawn()) << c.timeLimit;
    const QImage idle = shown();
    bool greyed = false;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!w.CommandRunning() || !c.stopWhenGreyed) return;
      const QImage now = shown();
      greyed = now != idle && now == drawn();
      // A page that never greys ends the run too, after some seconds.
      if (greyed || ++ticks > 400) control("BitBtn3")->click();
    });
    poll.start(20);
    w.RunCommands().RunOde();
    poll.stop();
    EXPECT_EQ(greyed, c.stopWhenGreyed) << c.timeLimit;
    EXPECT_TRUE(showsDrawn()) << "after the run of " << c.timeLimit;
    QTest::keyClicks(timeLimit, "0");
    EXPECT_TRUE(showsDrawn()) << "typing after the run of " << c.timeLimit;
    expectIdle();
  }
}

// Stop reaches a bifurcation while its corrector works between two points: here it searches for a
// start among 300 equations without a zero, which takes longer than the whole rest of the run. The
// run ends as stopped at once, without going on to integrate towards a start and search again.
TEST_F(RunCommandsTest, StopReachesABifurcationBetweenItsCorrectorSteps) {
  const std::string path = copyExample("brusselator.vmr");
  ModelFilePath = path;
  ASSERT_EQ(open_model(), 0);
  const int n = 300;
  std::string ini = "p = 1;\n", rhs;
  for (int i = 1; i <= n; ++i) {
    const std::string x = "X[" + std::to_string(i) + "]";
    ini += x + " = 1;\n";
    rhs += "F[" + std::to_string(i) + "] = 1 + p + " + x + "*" + x + ";\n";
  }
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, ini.c_str());
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, rhs.c_str());
  Store().BifurcationData->IKR = -1;
  CopyToField(ModelOptions.BifurcationParameterNames[1], "p");
  BifurcationPageSettings.SystemDimension = n;
  BifurcationPageSettings.SelectedIndex = n + 1;
  BifurcationPageSettings.Minimum = 0;
  BifurcationPageSettings.Maximum = 5;
  BifurcationPageSettings.StepsNumber = 100;
  ASSERT_EQ(WriteModelFile(), 0);
  ModelOpen = 0;
  FreeModelStore();
  ResetModelSettings();

  TfrmMain& w = startWith(path);
  bool pressed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (pressed || !w.CommandRunning()) return;
    pressed = true;
    control("BitBtn3")->click();
  });
  // Stop is pressed at the run's first pass of events, in the corrector, before the start search's
  // steady-state check could meet a singular matrix and show it in a box.
  poll.start(0);
  w.RunCommands().RunBifurcation();
  poll.stop();
  EXPECT_TRUE(pressed);
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("Velmora-Linlbf (Bifurcation Analisys by Torlev)"), std::string::npos)
      << log.substr(0, 2000);
  EXPECT_EQ(log.find("Initial Point has NOT been  Found"), std::string::npos) << log.substr(0, 2000);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
  expectIdle();
}

TEST_F(RunCommandsTest, PauseHoldsTheRunUntilOkThenItFinishes) {
  const std::string path = copyExample("enzyme.vmr");
  const HeadlessResult expected = runHeadless(path, "X[0]", "X[1]");
  TfrmMain& w = startWith(path);
  w.View().setText("Edit21", "X[1]");
  int heldAt = -1, afterWaiting = -1;
  dialogs.whileShown = [&](const MessageRequest& request) {
    if (request.text != "Velmora paused") return;
    heldAt = odeChart().totalPoints();
    // The user looks at the box for a while: the window works (a timer of its event loop fires),
    // the run does not move.
    bool served = false;
    QTimer::singleShot(100, [&] { served = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return served; }, 10000));
    afterWaiting = odeChart().totalPoints();
  };
  QTimer::singleShot(0, [&] { control("BitBtn7")->click(); });
  w.RunCommands().RunOde();
  ASSERT_EQ(texts(), std::vector<std::string>{"Velmora paused"});
  EXPECT_EQ(dialogs.messages[0].request.caption, "Press OK to Resume");
  EXPECT_GE(heldAt, 0);
  EXPECT_LT(heldAt, expected.points);
  EXPECT_EQ(afterWaiting, heldAt);
  EXPECT_EQ(static_cast<int>(odeChart().points(1).size()), expected.points);
  EXPECT_DOUBLE_EQ(odeChart().points(1).back().y(), expected.y);
}

TEST_F(RunCommandsTest, ASecondRunCommandDuringARunIsRefused) {
  const std::string path = copyExample("enzyme.vmr");
  const HeadlessResult expected = runHeadless(path, "X[0]", "X[1]");
  TfrmMain& w = startWith(path);
  w.View().setActivePage(kPageOde);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    checked = true;
    for (const char* name : {"ODE1SolveODEmodel", "Fitter1FittoExperimentaldata", "Open1", "New1", "Exit1"})
      EXPECT_FALSE(action(name)->isEnabled()) << name;
    for (const char* name : {"BitBtn19", "BitBtn20", "SpeedButton7", "SpeedButton1"})
      EXPECT_FALSE(control(name)->isEnabled()) << name;
    const int before = odeChart().totalPoints();
    // Called directly, as a queued click would be, every command refuses.
    w.RunCommands().RunOde();
    w.RunCommands().RunOnActivePage();
    w.ModelFile().OpenModel();
    EXPECT_TRUE(w.CommandRunning());
    EXPECT_FALSE(control("BitBtn19")->isEnabled());
    EXPECT_GE(odeChart().totalPoints(), before);
    EXPECT_EQ(ModelOpen, 1);
  });
  w.RunCommands().RunOde();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(static_cast<int>(odeChart().points(1).size()), expected.points);
  expectIdle();
}

// A parameter name the open model lacks is refused before the run, naming it and its field: the
// name typed for schlogl stays in its field over Open of brusselator, and so does a name no model
// has, for the implicit, bifurcation and explicit Solve.
TEST_F(RunCommandsTest, AParameterNameTheModelLacksIsRefusedNamingItsField) {
  TfrmMain& w = startWith(copyExample("schlogl.vmr"));
  typeInto(kPageImplicit, "Edit9", "k4");
  click("BitBtn21");  // the curve through both folds, as the example has it
  QTRY_VERIFY_WITH_TIMEOUT(!w.CommandRunning(), 60000);
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  dialogs.messageAnswers.push_back(MsgNo);  // schlogl is not saved
  dialogs.fileAnswers.push_back(copyExample("brusselator.vmr"));
  action("Open1")->trigger();
  ASSERT_EQ(ModelFilePath.substr(ModelFilePath.size() - 15), "brusselator.vmr");
  ASSERT_EQ(w.View().text("Edit9"), "k4");
  struct Case {
    const char* page;
    const char* field;  // typed first, unless null
    const char* name;
    const char* button;
    const char* caption;
  };
  const Case cases[] = {
      {kPageBifurcation, nullptr, "k4", "BitBtn22", "Parameter for continuation"},
      {kPageImplicit, "Edit9", "k44", "BitBtn21", "Parameter for continuation"},
      {kPageBifurcation, nullptr, "k44", "BitBtn22", "Parameter for continuation"},
      {kPageExplicit, "Edit52", "k44", "BitBtn23", "Parameter to change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.name);
    if (c.field) typeInto(c.page, c.field, c.name);
    w.View().setActivePage(c.page);
    dialogs.messages.clear();
    click(c.button);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), size_t(1), 10000);
    const std::string expected =
        std::string("\"") + c.caption + "\" names " + c.name + ", which is not a variable of the model";
    EXPECT_EQ(texts()[0].rfind(expected, 0), 0u) << texts()[0];
    const std::string log = MessageLogText();
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    expectIdle();
  }
}

// A parameter field that names no variable is refused before the run as a name the model lacks:
// empty, as Open leaves the implicit and explicit fields (the model file does not keep them), or a
// function's name. A bifurcation with an empty continuation field follows "Parameter 1", and a
// wrong name there is refused in that field.
TEST_F(RunCommandsTest, AnEmptyParameterFieldOrAFunctionsNameIsRefusedNamingItsField) {
  TfrmMain& w = startWith(copyExample("schlogl.vmr"));
  ASSERT_EQ(w.View().text("Edit9"), "");
  ASSERT_EQ(w.View().text("Edit52"), "");
  struct Case {
    const char* page;
    const char* field;  // typed first, unless null
    const char* name;
    const char* button;
    int chart;  // the page's chart, which stays empty
    const char* refusal;
  };
  const std::string empty = " names no variable of the model; nothing was run (set the field on the ";
  const std::string implicitEmpty = "\"Parameter for continuation\"" + empty + "Implicit Solver page).";
  const std::string explicitEmpty = "\"Parameter to change\"" + empty + "Explicit Solver page).";
  const Case cases[] = {
      {kPageImplicit, nullptr, "", "BitBtn21", 3, implicitEmpty.c_str()},
      {kPageExplicit, nullptr, "", "BitBtn23", 2, explicitEmpty.c_str()},
      {kPageImplicit, "Edit9", "sin", "BitBtn21", 3,
       "\"Parameter for continuation\" names sin, which is not a variable of the model"},
      {kPageExplicit, "Edit52", "exp", "BitBtn23", 2,
       "\"Parameter to change\" names exp, which is not a variable of the model"},
      {kPageImplicit, "Edit9", " ", "BitBtn21", 3, implicitEmpty.c_str()},
      {kPageBifurcation, "Edit9", "", "BitBtn22", 5, nullptr},  // opens brusselator first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " '" + c.name + "'");
    std::string refusal = c.refusal ? c.refusal : "";
    if (std::strcmp(c.page, kPageBifurcation) == 0) {
      dialogs.messageAnswers.push_back(MsgNo);  // schlogl is not saved
      dialogs.fileAnswers.push_back(copyExample("brusselator.vmr"));
      action("Open1")->trigger();
      ASSERT_EQ(ModelFilePath.substr(ModelFilePath.size() - 15), "brusselator.vmr");
      typeInto(kPageBifurcation, "Edit43", "k44");
      refusal =
          "\"Parameter 1\" names k44, which is not a variable of the model; nothing was run (set the "
          "field on the Bifurcation page).";
    }
    if (c.field)
      typeInto(std::strcmp(c.field, "Edit52") == 0 ? kPageExplicit : kPageImplicit, c.field, c.name);
    w.View().setActivePage(c.page);
    dialogs.messages.clear();
    click(c.button);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), size_t(1), 10000);
    EXPECT_EQ(texts()[0].rfind(refusal, 0), 0u) << texts()[0];
    EXPECT_NE(std::string(MessageLogText()).find(refusal), std::string::npos) << MessageLogText();
    EXPECT_EQ(program.Windows().allTables->Chart(c.chart).totalPoints(), 0);
    expectIdle();
  }
}

// A parameter field that names a variable the right-hand sides compute, or a state variable the
// run sets itself, is refused before the run with its field, and so is a bifurcation's "Parameter 2"
// on a curve of two parameters like "Parameter 1": unknown, empty or computed. Nothing is plotted.
TEST_F(RunCommandsTest, AComputedOrStateParameterAndABadSecondBifurcationParameterAreRefused) {
  TfrmMain& w = startWith(copyExample("schlogl.vmr"));
  struct Case {
    const char* page;
    const char* field;
    const char* name;
    const char* button;
    int chart;
    const char* refusal;
  };
  const Case cases[] = {
      {kPageImplicit, "Edit9", "V[1]", "BitBtn21", 3,
       "\"Parameter for continuation\" names V[1], which the model's right-hand sides compute; nothing "
       "was run (set the field on the Implicit Solver page)."},
      {kPageImplicit, "Edit9", "x", "BitBtn21", 3,
       "\"Parameter for continuation\" names x, the state variable X[1], which the run sets itself; "
       "nothing was run (set the field on the Implicit Solver page)."},
      {kPageExplicit, "Edit52", "F[1]", "BitBtn23", 2,
       "\"Parameter to change\" names F[1], which the model's right-hand sides compute; nothing was run "
       "(set the field on the Explicit Solver page)."},
      {kPageExplicit, "Edit52", "x", "BitBtn23", 2,
       "\"Parameter to change\" names x, the state variable X[1], which the run sets itself; nothing was "
       "run (set the field on the Explicit Solver page)."},
      // From here on brusselator, whose Hopf curve frees "Parameter 2".
      {kPageBifurcation, "Edit45", "k44", "BitBtn22", 5,
       "\"Parameter 2\" names k44, which is not a variable of the model; nothing was run (set the field "
       "on the Bifurcation page)."},
      {kPageBifurcation, "Edit45", "", "BitBtn22", 5,
       "\"Parameter 2\" names no variable of the model; nothing was run (set the field on the "
       "Bifurcation page)."},
      {kPageBifurcation, "Edit45", "V[2]", "BitBtn22", 5,
       "\"Parameter 2\" names V[2], which the model's right-hand sides compute; nothing was run (set the "
       "field on the Bifurcation page)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " '" + c.name + "'");
    if (std::strcmp(c.page, kPageBifurcation) == 0 &&
        ModelFilePath.find("brusselator") == std::string::npos) {
      dialogs.messageAnswers.push_back(MsgNo);  // schlogl is not saved
      dialogs.fileAnswers.push_back(copyExample("brusselator.vmr"));
      action("Open1")->trigger();
      ASSERT_NE(ModelFilePath.find("brusselator.vmr"), std::string::npos);
      // The continuation field keeps schlogl's x over Open: emptied, it follows "Parameter 1".
      typeInto(kPageImplicit, "Edit9", "");
    }
    typeInto(c.page, c.field, c.name);
    w.View().setActivePage(c.page);
    dialogs.messages.clear();
    click(c.button);
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), size_t(1), 10000);
    EXPECT_EQ(texts()[0], c.refusal);
    EXPECT_NE(std::string(MessageLogText()).find(c.refusal), std::string::npos) << MessageLogText();
    EXPECT_EQ(program.Windows().allTables->Chart(c.chart).totalPoints(), 0);
    expectIdle();
  }
  // The names the example gives run.
  typeInto(kPageBifurcation, "Edit45", "A");
  dialogs.messages.clear();
  click("BitBtn22");
  QTRY_VERIFY_WITH_TIMEOUT(!w.CommandRunning(), 60000);
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  EXPECT_GT(program.Windows().allTables->Chart(5).totalPoints(), 0);
}

// A fit that fails (its start lies outside its box) closes in the window's log with the code of a
// failed run, the one vlmrun exits with for the same files, not with the 0 of a model run that went
// well or never ran.
TEST_F(RunCommandsTest, AFailedFitClosesWithTheCodeVlmrunEndsTheSameFilesWith) {
  copyExample("decay_fit.dat");
  const std::string path = copyExample("decay_fit.vmr");
  std::string text = testenv::ReadFile(path);
  for (size_t at; (at = text.find("\nk = 0.5;")) != std::string::npos;) text.replace(at, 9, "\nk = 7;");
  testenv::WriteFile(path, text);
  const std::string closing = "Fitting Failed: Last call exit code=6 \n";
  std::ostringstream out, err;
  {
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    RegisterOdeSolvers();
    RegisterFittingSolver();
    EXPECT_EQ(RunVlmrun({path, "--task", "fit"}, out, err), kVlmrunFailed) << out.str() << err.str();
    ModelOpen = 0;
    FreeModelStore();
    SetModelDataHooks(nullptr);
    ResetModelSettings();
  }
  EXPECT_NE(out.str().find(closing), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("the start value of k lies outside its bounds"), std::string::npos) << out.str();

  TfrmMain& w = startWith(path);
  w.View().setActivePage(kPageFitter);
  click("BitBtn20");
  QTRY_VERIFY_WITH_TIMEOUT(!w.CommandRunning(), 60000);
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("the start value of k lies outside its bounds"), std::string::npos) << log;
  EXPECT_NE(log.find(closing), std::string::npos) << log;
  EXPECT_EQ(log.find("Last call exit code=0"), std::string::npos) << log;
  expectIdle();
}

TEST_F(RunCommandsTest, CommandsWithoutAModelOrSolverSaySo) {
  ASSERT_TRUE(program.Start({}));
  TfrmMain& w = *program.MainWindow();
  QApplication::processEvents();
  dialogs.messages.clear();
  w.RunCommands().RunOde();
  ASSERT_EQ(texts(), std::vector<std::string>{"Use File->Open First"});
  EXPECT_EQ(dialogs.messages[0].request.caption, "No Velmora file opened");

  const std::string path = copyExample("enzyme.vmr");
  dialogs.messages.clear();
  dialogs.fileAnswers.push_back(path);
  action("Open1")->trigger();
  struct Case {
    void (RunCommandsController::*command)();
    const char* text;
    const char* panel;
  };
  const Case cases[] = {
      {&RunCommandsController::RunExplicit, "The explicit solver is not available in this build.", "Panel4"},
      {&RunCommandsController::RunImplicit,
       "The implicit solver (continuation) is not available in this build.", "Panel6"},
      {&RunCommandsController::RunBifurcation, "The bifurcation analysis is not available in this build.",
       "Panel5"},
  };
  // The genetic algorithm runs from the shipped "my.in" and reports into the message log; a model
  // without fit parameters gives it no variable, which it refuses there without claiming to have
  // finished (a run that finishes shows its times: RunEndTest).
  dialogs.messages.clear();
  action("GeneticAlgorithm1")->trigger();
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
  EXPECT_NE(std::string(MessageLogText()).find("\n-- GENERAL DATA ---"), std::string::npos);
  EXPECT_NE(std::string(MessageLogText()).find("Number of variables out of range"), std::string::npos)
      << MessageLogText();
  // A build without the continuation solvers (and so without the bifurcation analysis).
  RegisterSolver(SolverId::Implicit, {});
  RegisterSolver(SolverId::Explicit, {});
  RegisterSolver(SolverId::Bifurcation, {});
  for (const Case& c : cases) {
    dialogs.messages.clear();
    (w.RunCommands().*c.command)();
    EXPECT_EQ(texts(), std::vector<std::string>{c.text});
    const std::string elapsed = w.View().text(c.panel);
    EXPECT_TRUE(elapsed.size() > 2 && elapsed.substr(elapsed.size() - 2) == " c") << elapsed;
    expectIdle();
  }
  RegisterContinuationSolvers();
  RegisterBifurcationSolver();
}

TEST_F(RunCommandsTest, EditAndViewFollowsThePagesAndItsSpeedButtons) {
  TfrmMain& w = startWith(copyExample("enzyme.vmr"));
  const std::pair<const char*, int> pages[] = {{kPageFitter, TfrmAllTables::kFitterTab},
                                               {kPageOptions, TfrmAllTables::kOptionsTab},
                                               {kPageImplicit, TfrmAllTables::kImplicitTab},
                                               {kPageDesigner, TfrmAllTables::kNetworkTab}};
  for (const auto& [page, tab] : pages) {
    w.View().setActivePage(page);
    EXPECT_EQ(program.Windows().allTables->PageControl1()->currentIndex(), tab) << page;
  }
  program.Windows().allTables->ShowTabForPage(8);
  EXPECT_EQ(program.Windows().allTables->PageControl1()->currentIndex(), TfrmAllTables::kNetworkTab);
  // The network grid shown there is the one the model fills.
  EXPECT_EQ(program.Windows().allTables->StringGrid2()->item(1, 2)->text().toStdString(), "S");

  control("SpeedButton9")->click();
  EXPECT_TRUE(program.Windows().allTables->isVisible());
  EXPECT_EQ(program.Windows().allTables->windowTitle(), "Edit and View");
  control("SpeedButton11")->click();
  EXPECT_TRUE(program.Windows().allTables->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(program.Windows().allTables->isVisible());
  control("SpeedButton11")->click();
  EXPECT_FALSE(program.Windows().allTables->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  control("SpeedButton10")->click();
  EXPECT_FALSE(program.Windows().allTables->isVisible());
}

TEST_F(RunCommandsTest, TheGeneticAlgorithmDoesNotStartOnAMissingDataFile) {
  // The decay example without its data file: the one box naming the file, nothing run, and no
  // "GA has finished" for a run that never started.
  const std::string path = copyExample("decay_fit.vmr");
  const std::string data = folder + "/decay_fit.dat";
  std::remove(data.c_str());
  startWith(path);
  dialogs.messages.clear();
  action("GeneticAlgorithm1")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Experimental Data File doesn't exist");
  EXPECT_EQ(dialogs.messages[0].request.text, data);
  const std::string log = MessageLogText();
  EXPECT_EQ(log.find("Fitting not started"), std::string::npos) << log;
  EXPECT_EQ(log.find("-- GENERAL DATA"), std::string::npos) << log;
  expectIdle();
}

}  // namespace
