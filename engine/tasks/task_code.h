#pragma once
// The kinds of task a command starts, named once. The run's task code (RunFlags.VelmoraStep, which
// the model file keeps as its integer) says which task ran last: where its computed points are drawn
// and which page of the main window shows when a model opens. The table in task_code.cpp holds one
// row per kind; every other place names the kind, never its number.

#include <climits>

enum class TaskCode : int {
  None = 0,                     // no task since the program started
  Ode = 101,                    // the ODE integration
  Implicit = 201,               // the implicit (steady-state) solver
  Explicit = 301,               // the explicit solver
  Bifurcation = 401,            // the bifurcation analysis
  DesignerRhs = 501,            // the network designer's right-hand sides and the network windows
  DesignerPools = 502,          // the designer's conservation equations (pools)
  DesignerInitialValues = 503,  // the designer's initial values
  EnzymeDatabase = 506,         // loading enzymes from the enzyme database
  EnzymeModel = 509,            // a model from the enzyme database
  FindPathway = 512,            // the pathway finder
  FluxModel = 582,              // the flux model of the flux balance analysis
  Fit = 601,                    // the fitter (its intervals and nested fits too)
  ExperimentSimulation = 701,   // the experimental data's simulation
  EnzymeGridSelection = 999,    // a row picked in the enzyme window's grid
  NetworkGridDialog = 2122,     // the network grid's compound and reaction dialogs
};

// The page of the main window a kind shows; the main window names each page's control.
enum class TaskPage { None, Designer, Ode, Implicit, Explicit, Bifurcation, Fitter };

// The chart of the experimental data's simulation (charts 1..5 are the plot pages' own).
inline constexpr int kExperimentChart = 6;

struct TaskKind {
  TaskCode code;
  // The codes this row also stands for when no row names them (a code an older model file saved):
  // the hundreds decide where the points go and which page shows.
  int lowest, highest;
  int chart;            // the chart of Edit and View its points go to (1..6), 0 for none
  int plotSet;          // that chart's entry of PlotSettings (its axis titles), -1 for none
  TaskPage page;        // the page shown for it when a model opens
  bool showsObjective;  // the value display shows F[0] (the fit's objective) instead of the plotted variable
};

// The row that names the code, else the row whose range holds it, else a kind without chart or page.
const TaskKind& KindOfTask(TaskCode code);

// The run's task code as it is now (RunFlags.VelmoraStep).
TaskCode CurrentTaskCode();
// The one writer of the run's task code: the run session, vlmrun and the designers and network
// windows that are not solver runs enter their task through it.
void EnterTaskCode(TaskCode code);
