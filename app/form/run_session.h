#pragma once
// The run in progress, without widgets: whether a solver run is active (Stop not yet pressed) and
// whether a command that must not be disturbed is running. The window greys the commands that would
// replace or free the model while either holds; feature controllers ask it before they act.
//
// The session also runs the solver commands and is the engine's host while the program runs: it
// decides which chart, series and colour each computed point goes to and says so by signals, which
// the charts and the window's controls follow. The window hands it the few things it cannot do
// without widgets (copying the controls into the model, letting pending events through).

#include <QObject>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/store/model_store.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_code.h"

// The window's solver commands.
enum class SolverCommandId { Ode, Explicit, Implicit, Bifurcation, Fit, Intervals, Genetic, QuickReport };

// What a solver command does; the table in run_session.cpp holds one for each command.
struct SolverCommand {
  SolverCommandId id;
  TaskCode taskCode;   // its kind names the chart a charted command opens and its axis titles
  bool clearAllStops;  // otherwise only the output stop
  bool clearStops;
  bool alwaysClearChart;
  TaskResult (*runner)(RunControl&);  // the intervals run the fitter with its method 4 in the run's inputs
};
const SolverCommand& SolverCommandFor(SolverCommandId id);
// The line a stopped command leaves in the log and on the status line.
std::string StoppedText(SolverCommandId id);

enum class RunOutcome {
  Completed,     // the solver returned without a failure
  Stopped,       // the user stopped the run (Stop, or the fit's own stop)
  Failed,        // the solver failed (the integrator's reports are in RunEnd::cutShort)
  CheckFailed,   // the model texts did not pass the check; nothing ran
  Refused,       // another command was running
  NoModel,       // no model open (after its message)
  FormRejected,  // a control could not be copied into the model (after its message)
};

// A command that starts: the chart it draws on with its axis titles, and whether that chart is
// emptied first.
struct RunStart {
  SolverCommandId command;
  int chart = 0;
  const char* xTitle = "";
  const char* yTitle = "";
  bool clearChart = false;
};

struct RunEnd {
  SolverCommandId command;
  RunOutcome outcome = RunOutcome::Completed;
  // Whole seconds the solver ran; -1 when it did not run.
  long long seconds = -1;
  // The status line of a run the integrator gave up (the Messages window shows the rest); empty
  // otherwise.
  std::string cutShort = {};
};

// One computed point for a chart. The name points into the model's settings (no copy per point).
struct PlottedPoint {
  int chart;  // 1..6
  int series;
  double x, y;
  uint32_t colour;    // 0x00BBGGRR
  const char* name;   // the series' variable, shown once its first point arrives
  int familyMember;   // -1 outside a family
  bool drawn = true;  // false while the control-time run's first pass only names the series
};

class RunSession : public QObject, public EngineHost {
  Q_OBJECT

 public:
  explicit RunSession(QObject* parent = nullptr);
  ~RunSession() override;

  // True while a solver run has not been stopped.
  bool RunActive() const { return runActive_; }
  // True from the start to the end of a command that computes.
  bool CommandRunning() const { return commandRunning_; }
  bool Busy() const { return runActive_ || commandRunning_; }

  void SetRunActive(bool active);
  void SetCommandRunning(bool running);
  // Stop was pressed: the run winds down on its own; the greyed commands stay so until it ends.
  void MarkStopped() { runActive_ = false; }
  // The session's run control: its runs read their stop requests there, Stop and the output's Stop
  // set them. Each run clears them at its start.
  RunControl& Control() { return control_; }
  // The Stop command: every stop request of the session's run. A command that computes meanwhile
  // ends as stopped, whatever its solver made of the request.
  void RequestStop() {
    control_.requestStop();
    if (Busy()) stopPressed_ = true;
  }
  // The fit's own Stop (the fitter page's evaluation-count button): a running fit, of any method
  // or the genetic algorithm's, ends as stopped, and says so as the fit reports it. Outside a fit
  // it does nothing, so that no stop lingers into a later command that does not take it back.
  void RequestFitStop() {
    if (fitRunning_) control_.requestFitStop();
  }

  // A long command other than the solver commands (the elementary modes, the LP solver, the
  // experimental data plot): Stop is offered until its end and no stop of an earlier run carries
  // over into it.
  void BeginLongCommand();
  // Its end: true when it was stopped (Stop pressed meanwhile, or `stopped` from its solver); a
  // stopped command puts stoppedText into the log and on the status line.
  bool EndLongCommand(const std::string& stoppedText, bool stopped = false);
  // Whether Stop was pressed since the long command began (a command of several runs ends there).
  bool StopPressed() const { return stopPressed_; }

  // The window's part of a run: the controls copied into the model (1 when one could not be, after
  // its message; unset: nothing to copy) and one pass of pending events (unset: none).
  void SetFormToModel(std::function<int()> formToModel) { formToModel_ = std::move(formToModel); }
  void SetEventPump(std::function<void()> pump) { eventPump_ = std::move(pump); }

  // Runs a solver command to its end. modelContext: the model variant chosen on the command's page
  // (commands with a page of their own; the others leave the variant as it is).
  RunOutcome Run(SolverCommandId id, int modelContext = -1);

  // The task code (RunFlags.VelmoraStep) of a command that is not a solver run: a designer, the
  // elementary modes, a network window or dialog, the experimental-data plot. The engine's run
  // inputs, the point routing below and the page the window shows after its next refresh read it.
  // The busy state is left alone, as some of these commands enter their task while they hold it.
  void EnterTask(TaskCode taskCode);
  // The model variant (ModelContext) the text windows open and the next run compiles: the ODE page's
  // list, or the variant a designer's text button is for.
  void SelectModelContext(int modelContext);

  // The run bracket around a computation: the parser's state and the Tecplot file start afresh.
  void BeginRun();
  void EndRun();

  // The charts' receiver of every plotted point, called before pointComputed goes out: a run hands
  // over up to millions of points, and a signal's dispatch costs as much as storing a point. The
  // receiver stops getting points when `owner` is destroyed; null removes it.
  void SetPointSink(QObject* owner, std::function<void(const PlottedPoint&)> sink);

  // Output variable i (1..12) also goes to the chart ("Include to Chart").
  void SetOutputIncluded(int i, bool included);
  // The names the experimental-data plot draws (X and Y).
  std::string ExpPlotVariableX, ExpPlotVariableY;
  // While "Save data for animation" runs: every plotted point also goes to this file.
  int AnimationOutput = 0;
  FILE* AnimationFile = nullptr;

  // EngineHost
  void plotCurrentPoint(const double* values, int n) override;
  void processPendingMessages() override;
  void showValue(const std::string& caption) override { emit valueShown(caption); }
  void showEvaluationCount(int count) override { emit evaluationCountShown(count); }
  void showExperimentCheck(int experiment, bool passed) override {
    emit experimentCheckShown(experiment, passed);
  }
  void showActiveParameterCount(int count) override { emit activeParameterCountShown(count); }

 signals:
  void runActiveChanged(bool active);
  // Busy() changed or was set again; the window updates the commands it greys.
  void busyChanged(bool busy);
  // A solver command began (the guard holds) and ended (the guard is released).
  void started(const RunStart& start);
  void finished(const RunEnd& end);
  // A command ended as stopped; the text names it for the status line.
  void commandStopped(const std::string& text);
  // The run bracket opened and closed.
  void runOpened();
  void runClosed();
  // Every plotted point; receivers connect directly, as a run hands over up to millions.
  void pointComputed(const PlottedPoint& point);
  // The value display's text (the latest value, each time events are let through).
  void valueShown(const std::string& text);
  // The family counter: the member and the family's variable, or hidden outside a family.
  void familyCounterChanged(bool shown, int member, const std::string& variable);
  void evaluationCountShown(int count);
  void experimentCheckShown(int experiment, bool passed);
  void activeParameterCountShown(int count);

 private:
  RunOutcome RunWithChart(const SolverCommand& command, int modelContext);
  RunOutcome RunGenetic();
  RunOutcome RunQuickReport();
  bool ReadyToRun();
  // The guard and Stop held for a solver command, and given back with how it ended.
  void BeginCommand();
  RunOutcome EndCommand(SolverCommandId id, const TaskResult& result);
  void ShowPendingValue();
  void PlotOutputVariables(int chart, int k, uint32_t colour, double x);
  bool ChartsListening();
  void Deliver(const PlottedPoint& point) {
    if (pointSink_) pointSink_(point);
    // A receiver may have connected from within the sink.
    if (chartsListening_ == 3 || (chartsListening_ == 0 && ChartsListening() && chartsListening_ == 3))
      emit pointComputed(point);
  }

 protected:
  // A connection to or from pointComputed makes the next point ask again who listens.
  void connectNotify(const QMetaMethod& signal) override;
  void disconnectNotify(const QMetaMethod& signal) override;

 private:
  RunControl control_;
  // Bound for the session's life: a program run outside a solver command (Show variables, a
  // designer) sees the session's Stop too.
  RunControlScope controlScope_{control_};
  bool runActive_ = false;
  bool commandRunning_ = false;
  bool stopPressed_ = false;  // Stop was pressed during the current command
  bool fitRunning_ = false;   // the current command is a fit (the fit's own Stop applies)
  std::function<int()> formToModel_;
  std::function<void()> eventPump_;
  long long lastEventsMs_ = -1;
  // The value display's next caption: kind 1 a value, 2 the fitter's "F=...; G=...;" text.
  struct PendingDisplay {
    int kind = 0;
    double first = 0, second = 0;
  } pendingDisplay_;
  int shownMember_ = -2;  // the family member on the counter (-1: hidden)
  // Whether anyone takes the points, asked once per change of the receivers rather than at every
  // point: 0 not known, 1 no one, 2 only the sink, 3 pointComputed's receivers (and the sink if set).
  int chartsListening_ = 0;
  std::function<void(const PlottedPoint&)> pointSink_;
  QMetaObject::Connection sinkOwnerGone_;
  bool outputIncluded_[kFileOutputVariables] = {};
  bool anyOutputIncluded_ = false;
};

// The chart colour of series number k: k = 1..30 cycle through ten colours, everything else is black.
uint32_t SeriesColour(int k);
