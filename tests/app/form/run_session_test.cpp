// Every solver command of the window through the run session, without a window: the shipped
// examples run, the points go to the command's chart and series, and the guard holds from start to
// end and refuses a second command meanwhile.
#include <gtest/gtest.h>

#include <QObject>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/form/control_settings.h"
#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/form/run_session.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_code.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "support/test_environment.h"

namespace {

struct Recorded {
  std::vector<SolverCommandId> started;
  std::vector<RunEnd> finished;
  std::set<std::pair<int, int>> series;  // (chart, series) that received points
  int points = 0;
  int notBusyAtPoint = 0;
  bool busyAtStart = false, busyAtEnd = true;
  RunOutcome secondCommand = RunOutcome::Completed;
  std::vector<std::string> values;
};

class RunSessionTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("session");
  std::string previousFolder = CurrentFolder();
  RunSession session;
  ScopedEngineHost hostScope{&session};
  QObject receiver;
  Recorded seen;

  void SetUp() override {
    ASSERT_TRUE(SetCurrentFolder(folder));
    for (const char* name :
         {"enzyme.vmr", "schlogl.vmr", "brusselator.vmr", "decay_fit.vmr", "decay_fit.dat"})
      testenv::WriteFile(folder + "/" + name,
                         testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
    QObject::connect(&session, &RunSession::started, &receiver, [this](const RunStart& start) {
      seen.started.push_back(start.command);
      seen.busyAtStart = session.Busy();
    });
    QObject::connect(
        &session, &RunSession::pointComputed, &receiver,
        [this](const PlottedPoint& point) {
          // The first point tries another command, as a queued click during the run would.
          if (seen.points++ == 0) seen.secondCommand = session.Run(SolverCommandId::Ode, ModelContext);
          if (!session.Busy()) ++seen.notBusyAtPoint;
          seen.series.insert({point.chart, point.series});
        },
        Qt::DirectConnection);
    QObject::connect(&session, &RunSession::valueShown, &receiver,
                     [this](const std::string& text) { seen.values.push_back(text); });
    QObject::connect(&session, &RunSession::finished, &receiver, [this](const RunEnd& end) {
      seen.finished.push_back(end);
      seen.busyAtEnd = session.Busy();
    });
  }

  void TearDown() override {
    session.Control().clearStops();
    ModelOpen = 0;
    FreeModelStore();
    ResetModelSettings();
    ResetMainFormDefaults();
    FreeNestedFitList();
    SetCurrentFolder(previousFolder);
  }

  void open(const std::string& model) {
    ResetModelSettings();
    ResetMainFormDefaults();
    FreeNestedFitList();
    ModelFilePath = folder + "/" + model;
    ASSERT_EQ(open_model(), 0) << model;
  }
};

TEST_F(RunSessionTest, EverySolverCommandRunsThroughTheSessionOntoItsChart) {
  struct Case {
    SolverCommandId command;
    const char* model;
    const char* task;  // the task whose page the settings are typed on
    std::vector<std::pair<std::string, std::string>> settings;
    int chart;            // the chart its points go to (0: no points)
    const char* message;  // the caption of the box it ends with, if any
  };
  const Case cases[] = {
      {SolverCommandId::Ode, "enzyme.vmr", "ode", {}, 1, nullptr},
      {SolverCommandId::Explicit, "schlogl.vmr", "explicit", {{"Parameter to change", "k4"}}, 2, nullptr},
      {SolverCommandId::Implicit,
       "schlogl.vmr",
       "implicit",
       {{"Parameter for continuation", "k4"}},
       3,
       nullptr},
      {SolverCommandId::Bifurcation, "brusselator.vmr", "bifurcation", {}, 5, nullptr},
      {SolverCommandId::Fit, "decay_fit.vmr", "fit", {}, 4, "Fitting: Minimum Achieved"},
      {SolverCommandId::Intervals, "decay_fit.vmr", "intervals", {}, 4, nullptr},
      {SolverCommandId::Genetic, "decay_fit.vmr", "genetic", {}, 0, "GA has finished"},
      {SolverCommandId::QuickReport, "enzyme.vmr", "ode", {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + std::string(" ") + c.model);
    open(c.model);
    if (!c.settings.empty()) ASSERT_EQ(ApplyControlSettings(c.settings, c.task), "");
    // Genetic and quick report keep the task code they find; a time course's leaves them on chart 1.
    EnterTaskCode(TaskCode::None);
    dialogs.messages.clear();
    seen = Recorded();
    const RunOutcome outcome = session.Run(c.command, ModelContext);

    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_EQ(seen.started, std::vector<SolverCommandId>{c.command});
    ASSERT_EQ(seen.finished.size(), 1u);
    EXPECT_EQ(seen.finished[0].command, c.command);
    EXPECT_EQ(seen.finished[0].outcome, outcome);
    EXPECT_TRUE(seen.finished[0].cutShort.empty()) << seen.finished[0].cutShort;
    EXPECT_TRUE(seen.busyAtStart);
    EXPECT_FALSE(seen.busyAtEnd);
    EXPECT_FALSE(session.Busy());
    EXPECT_EQ(seen.notBusyAtPoint, 0);
    if (c.chart == 0) {
      EXPECT_EQ(seen.points, 0);
    } else {
      // Member 1 of no family from start series 0: series 1 of the command's chart, nothing else.
      EXPECT_GT(seen.points, 0);
      EXPECT_EQ(seen.series, (std::set<std::pair<int, int>>{{c.chart, 1}}));
      EXPECT_EQ(seen.secondCommand, RunOutcome::Refused);
      EXPECT_FALSE(seen.values.empty());
    }
    if (c.message) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].request.caption, c.message);
    } else {
      EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
    }
    if (c.command != SolverCommandId::Genetic)
      EXPECT_EQ(CurrentTaskCode(), SolverCommandFor(c.command).taskCode);
    // Only the intervals command runs the fitter's interval method, and the stored method stays.
    const bool intervalsReported =
        std::string(MessageLogText()).find("Calculated intervals") != std::string::npos;
    if (c.command == SolverCommandId::Intervals || c.command == SolverCommandId::Fit)
      EXPECT_EQ(intervalsReported, c.command == SolverCommandId::Intervals);
    EXPECT_NE(FitterSettings.Method, 4);
  }
}

TEST_F(RunSessionTest, ACommandWithoutAModelOrDuringARunDoesNotStart) {
  EXPECT_EQ(session.Run(SolverCommandId::Ode, ModelContext), RunOutcome::NoModel);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Use File->Open First");
  open("enzyme.vmr");
  dialogs.messages.clear();
  for (SolverCommandId command :
       {SolverCommandId::Ode, SolverCommandId::Genetic, SolverCommandId::QuickReport}) {
    session.SetCommandRunning(true);
    EXPECT_EQ(session.Run(command, ModelContext), RunOutcome::Refused);
    session.SetCommandRunning(false);
  }
  // A control the window could not copy stops the command after its message.
  session.SetFormToModel([] { return 1; });
  EXPECT_EQ(session.Run(SolverCommandId::Fit, ModelContext), RunOutcome::FormRejected);
  EXPECT_TRUE(seen.started.empty());
  EXPECT_TRUE(seen.finished.empty());
  EXPECT_TRUE(dialogs.messages.empty());
}

// The commands that are not solver runs give their task code and model variant through the session:
// the engine's run inputs and the page the window shows after its next refresh read them. A command
// that holds the busy state keeps it, and a refused run leaves both as they were.
TEST_F(RunSessionTest, TaskCodesAndModelVariantsReachTheirReaders) {
  struct Case {
    TaskCode taskCode;
    std::string page;  // empty: the page stays
  };
  const Case cases[] = {
      {TaskCode::DesignerRhs, kPageDesigner},  // elementary modes, the designer's right-hand sides, comments,
                                               // compound exchange
      {TaskCode::DesignerPools, kPageDesigner},          // the designer's conservation equations
      {TaskCode::DesignerInitialValues, kPageDesigner},  // the designer's initial values
      {TaskCode::FindPathway, kPageDesigner},            // find pathway
      {TaskCode::FluxModel, kPageDesigner},              // the flux model
      {TaskCode::ExperimentSimulation, ""},              // the experimental-data plot
      {TaskCode::NetworkGridDialog, ""},                 // the network grid's compound and reaction dialogs
  };
  int busySignals = 0;
  QObject::connect(&session, &RunSession::busyChanged, &receiver, [&] { ++busySignals; });
  session.SetCommandRunning(true);
  session.SetRunActive(true);
  busySignals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.taskCode));
    session.EnterTask(c.taskCode);
    EXPECT_EQ(RunInputsFromRecords().task, c.taskCode);
    EXPECT_EQ(PageForTaskCode(CurrentTaskCode()), c.page);
  }
  for (int context : {1, 5, 0}) {
    session.SelectModelContext(context);
    EXPECT_EQ(RunInputsFromRecords().context, context);
  }
  EXPECT_EQ(session.Run(SolverCommandId::Ode, 5), RunOutcome::Refused);
  EXPECT_EQ(RunInputsFromRecords().context, 0);
  EXPECT_EQ(RunInputsFromRecords().task, TaskCode::NetworkGridDialog);
  EXPECT_TRUE(session.RunActive());
  EXPECT_TRUE(session.CommandRunning());
  EXPECT_EQ(busySignals, 0);
  session.SetRunActive(false);
  session.SetCommandRunning(false);
}

// A model file keeps the task code as a number, so a file may hold one that names no kind (an older
// program's): it opens on the page of the hundred it lies in, as the named kinds of that hundred do.
TEST(TaskCodePages, ACodeThatNamesNoKindShowsThePageOfItsHundred) {
  const std::pair<int, const char*> cases[] = {
      {-3, kPageOde},
      {0, kPageOde},
      {150, kPageOde},
      {199, kPageOde},
      {200, kPageImplicit},
      {299, kPageImplicit},
      {300, kPageExplicit},
      {399, kPageExplicit},
      {400, kPageBifurcation},
      {499, kPageBifurcation},
      {500, kPageDesigner},
      {504, kPageDesigner},
      {599, kPageDesigner},
      {600, kPageFitter},
      {699, kPageFitter},
      {700, ""},
      {702, ""},
      {1000, ""},
  };
  for (const auto& [code, page] : cases)
    EXPECT_EQ(PageForTaskCode(static_cast<TaskCode>(code)), page) << code;
}

// The output variables checked "Include to Chart" follow the plotted variable into the next
// series, each in the run's colour plus its number.
TEST_F(RunSessionTest, IncludedOutputVariablesFollowTheCurve) {
  open("enzyme.vmr");
  std::snprintf(ModelOptions.FileOutputVariables[2], sizeof ModelOptions.FileOutputVariables[2], "%s", "P");
  session.SetOutputIncluded(2, true);
  MainFormState.StartSeriesNumber = 3;
  std::vector<PlottedPoint> points;
  QObject::connect(&session, &RunSession::pointComputed, &receiver,
                   [&](const PlottedPoint& point) { points.push_back(point); });
  ASSERT_EQ(session.Run(SolverCommandId::Ode, ModelContext), RunOutcome::Completed);
  ASSERT_GE(points.size(), 2u);
  EXPECT_EQ(points.size() % 2, 0u);
  EXPECT_EQ(points[0].series, 4);
  EXPECT_EQ(points[0].colour, SeriesColour(4));
  EXPECT_EQ(points[1].series, 6);
  EXPECT_EQ(points[1].colour, SeriesColour(4) + 2);
  EXPECT_STREQ(points[1].name, "P");
  EXPECT_EQ(points[1].x, points[0].x);
}

// The plotted variable renamed in place between two runs: the second run draws the new one. In
// the enzyme S -> P, S + P stays 10, so at each time the two curves add up to it.
TEST_F(RunSessionTest, ARunDrawsTheVariableNamedWhenItStarts) {
  open("enzyme.vmr");
  std::vector<PlottedPoint> points;
  QObject::connect(&session, &RunSession::pointComputed, &receiver,
                   [&](const PlottedPoint& point) { points.push_back(point); });
  std::vector<std::vector<PlottedPoint>> runs;
  for (const char* name : {"S", "P"}) {
    std::snprintf(PlotSettings[kPlotOde].Variable2, sizeof PlotSettings[kPlotOde].Variable2, "%s", name);
    points.clear();
    ASSERT_EQ(session.Run(SolverCommandId::Ode, ModelContext), RunOutcome::Completed);
    ASSERT_GT(points.size(), 10u);
    EXPECT_STREQ(points.back().name, name);
    runs.push_back(points);
  }
  EXPECT_EQ(runs[0].front().y, 10);
  EXPECT_EQ(runs[1].front().y, 0);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    ASSERT_EQ(runs[0][i].x, runs[1][i].x);
    ASSERT_NEAR(runs[0][i].y + runs[1][i].y, 10, 1e-9) << "t = " << runs[0][i].x;
  }
}

// A window that starts or stops listening while a run goes on (from a handler the run lets through)
// gets the run's points from then on, and none after it stopped.
TEST_F(RunSessionTest, ReceiversThatComeOrGoDuringARunGetThePointsInBetween) {
  open("brusselator.vmr");
  // Passes come every 30 ms: the run must outlast five of them on a fast machine too.
  OdeSettings.TimeLimit = 50000;
  QObject::disconnect(&session, &RunSession::pointComputed, nullptr, nullptr);
  QObject late;
  int passes = 0, received = 0, receivedWhenGone = -1;
  // The second pass of pending events comes after points went by with nobody listening.
  session.SetEventPump([&] {
    ++passes;
    if (passes == 2)
      QObject::connect(
          &session, &RunSession::pointComputed, &late, [&](const PlottedPoint&) { ++received; },
          Qt::DirectConnection);
    if (passes == 4) {
      receivedWhenGone = received;
      QObject::disconnect(&session, &RunSession::pointComputed, &late, nullptr);
    }
  });
  ASSERT_EQ(session.Run(SolverCommandId::Ode, ModelContext), RunOutcome::Completed);
  ASSERT_GT(passes, 4) << "the run ended before the receiver came and went";
  EXPECT_GT(received, 0);
  EXPECT_EQ(received, receivedWhenGone);
}

}  // namespace
