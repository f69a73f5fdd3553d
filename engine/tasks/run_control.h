#pragma once
// The live state of a run, which the user (Stop) or the program changes while the run goes on, as
// opposed to the switches the model file saves (RunFlags): the stop requests, quiet mode, the
// in-task markers and the display switches as the run sees them. The run session, vlmrun's run and
// each test own a RunControl and hand it to the runners and solver entries; a solver reads this
// state through the control it was handed, so one owner's Stop or quiet mode leaves another's runs
// alone, and what a run switches off for a while never reaches the stored switches.
//
// The model language, the message log, the evaluator and the output path shared by every solver
// cannot be handed one: a runner or solver entry binds its control for the run (RunControlScope),
// and they read the bound one.

#include "core/lang/model_language.h"
#include "core/store/display_switches.h"

class RunControl {
 public:
  RunControl() = default;
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // Stop pressed (or the overflow guard): every solver ends as stopped.
  bool stopRequested() const { return flags_.solver != 0; }
  // The fit's own Stop, or Stop: the fit methods and their searches end as stopped.
  bool fitStopRequested() const { return flags_.fit != 0 || flags_.solver != 0; }
  // Only the fit's own Stop (the fit's reports tell it from Stop).
  bool fitOwnStopRequested() const { return flags_.fit != 0; }
  // The output loop's Stop.
  bool outputStopRequested() const { return flags_.output != 0; }
  // Any of the three: the output path ends the run at the next point.
  bool stopPending() const { return flags_.solver != 0 || flags_.fit != 0 || flags_.output != 0; }

  // The Stop command: every stop request at once.
  void requestStop() { flags_.solver = flags_.fit = flags_.output = 1; }
  // Ends the solver in progress without the fit's or the output's stop (a non-finite right-hand side).
  void requestSolverStop() { flags_.solver = 1; }
  // The fit's own Stop (the fitter page's evaluation-count button): the running fit ends as stopped,
  // as on Stop, and the solver runs of its objective end with it.
  void requestFitStop() { flags_.fit = 1; }

  // A run's start takes back the stops of an earlier run: the solver's and the output's always, the
  // fit's own where the runner says so.
  void clearSolverStop() { flags_.solver = 0; }
  void clearOutputStop() { flags_.output = 0; }
  void clearFitStop() { flags_.fit = 0; }
  void clearStops() { flags_ = StopRequestFlags{}; }

  // LSODE's stop flag (the integrator stays free of our types and reads an int).
  const int* solverStopFlag() const { return &flags_.solver; }

  // Quiet mode: a fit's runs show, write and log nothing, and leave the initial values alone; with
  // the points shown (a fit's preparation, an ODE run) the plot still gets them. Set by the runners
  // for their run; it stays as the last run left it until the next run sets it.
  bool quiet() const { return quiet_ != 0; }
  bool showPointsWhenQuiet() const { return showPointsWhenQuiet_ != 0; }
  void setQuiet(bool on) { quiet_ = on ? 1 : 0; }
  void setShowPointsWhenQuiet(bool on) { showPointsWhenQuiet_ = on ? 1 : 0; }

  // Whether the run is inside an implicit or an explicit task: the evaluator then moves the swept
  // variable with the state (InTaskScope sets them).
  bool inImplicitTask() const { return inImplicitTask_ != 0; }
  bool inExplicitTask() const { return inExplicitTask_ != 0; }
  bool inSweptTask() const { return (inImplicitTask_ | inExplicitTask_) != 0; }

  // The display switches as this owner's runs see them.
  DisplaySwitches& switches() { return switches_; }
  const DisplaySwitches& switches() const { return switches_; }

  // A fresh process's control: no stops, no quiet mode, no markers, the stored switches.
  void reset();

 private:
  friend class RunControlScope;
  friend class InTaskScope;
  StopRequestFlags flags_;
  int quiet_ = 0;
  int showPointsWhenQuiet_ = 0;
  int inImplicitTask_ = 0;
  int inExplicitTask_ = 0;
  DisplaySwitches switches_;
};

// Binds a control as the active one for the scope: the model language's programs and the output
// path read its stop requests. Scopes nest; the previous binding comes back at the end, and an owner
// may bind its control for its whole life (the run session does, so Stop reaches a program run
// outside a solver command).
class RunControlScope {
 public:
  explicit RunControlScope(RunControl& control);
  ~RunControlScope();
  RunControlScope(const RunControlScope&) = delete;
  RunControlScope& operator=(const RunControlScope&) = delete;

  // The innermost bound control, nullptr outside every scope. Inline: the evaluator reads the
  // bound control's markers at every evaluation of the model.
  static RunControl* innermost() { return innermost_; }

 private:
  static void rebind();
  static RunControl* innermost_;
  RunControl* control_;
};

// The control bound by the innermost RunControlScope; the idle one (nothing raises its stops but
// the callers that read it) outside every run.
RunControl& IdleRunControl();
inline RunControl& ActiveRunControl() {
  RunControl* bound = RunControlScope::innermost();
  return bound ? *bound : IdleRunControl();
}

// Marks the control's run as inside an implicit or explicit task for the scope, and binds the
// control for it, since the evaluator reads the bound one. Scopes nest; the previous mark comes back.
class InTaskScope {
 public:
  enum class Task { Implicit, Explicit };
  InTaskScope(RunControl& control, Task task);
  ~InTaskScope();
  InTaskScope(const InTaskScope&) = delete;
  InTaskScope& operator=(const InTaskScope&) = delete;

 private:
  RunControlScope bound_;
  int* marker_;
  int previous_;
};
