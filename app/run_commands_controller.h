#pragma once
// The run commands of the window: the solver commands (through the run session), Run, Stop and
// Pause, the plotting switch, the "Edit and View" buttons and the model variant lists of the
// solver pages. The controls follow the session's signals: the solve button and the pages are
// greyed during a run, the elapsed time, the value display, the family counter and the fitter's
// counters are written as the session reports them.

#include <QObject>

#include "app/feature_context.h"
#include "app/form/run_session.h"
#include "app/run_commands_hooks.h"

class RunCommandsController : public QObject {
  Q_OBJECT

 public:
  RunCommandsController(const FeatureContext& context, RunCommandsHooks hooks, QObject* parent = nullptr);

  // The solver commands (their menu items and Solve buttons).
  void RunOde();
  void RunExplicit();
  void RunImplicit();
  void RunBifurcation();
  void RunFit();
  void RunFitIntervals();  // Button21
  void RunGeneticAlgorithm();
  void RunQuickReport();  // BitBtn34
  // Run (SpeedButton7): the command of the active page.
  void RunOnActivePage();
  void Stop();            // BitBtn3, SpeedButton6
  void Pause();           // BitBtn7
  void StopFit();         // BitBtn50: the running fit's own Stop
  void TogglePlotting();  // BitBtn4
  // "Edit and View": show, close, keep on top (SpeedButton9, 10, 11).
  void ShowResults();
  void CloseResults();
  void ToggleResultsOnTop();
  // A solver page's model variant list changed (ComboBox4 and its companions).
  void SelectModelContext();

 private:
  void RunSolver(SolverCommandId id);
  void ConnectSession();

  // The evaluation-count button shows the running fit's own objective evaluations, whichever
  // method makes them: counted from 0 at the fit's start and brought up to date whenever events
  // are let through.
  void ShowFitEvaluations();
  FeatureContext context_;
  RunCommandsHooks hooks_;
  bool fitCounting_ = false;
  long shownEvaluations_ = -1;
  RunSession& session_;
  QtFormView& view_;
};
