#pragma once
// Settings kept with the model and carried by the model file: the ODE, continuation, family and
// fitter settings, the stored run flags, the fit-parameter table, the plot settings and the other
// header values. Plain process-wide records, as the solvers and the main window share them.

#include <cstdint>

#include "core/store/model_store.h"

// The run switches shared by the runners and the main window; VelmoraStep, FileOutput, Logging,
// Plotting and TransferLastPoint are stored in the model file, ZeroesReport is the window's box.
// What a run does with them while it goes (quiet mode, the in-task markers, the stop requests) is
// not here: it belongs to the run (the engine's RunControl, its DisplaySwitches for the switches).
struct RunFlagsRecord {
  int Logging = 1;
  int FileOutput = 0;
  int Plotting = 1;
  int TransferLastPoint = 0;
  int ZeroesReport = 0;
  int VelmoraStep = 0;  // task code of the computation last started
};
extern RunFlagsRecord RunFlags;

struct OdeSettingsRecord {
  double TimeLimit = 10;
  double InitialStep = 0.01;
  double Tolerance = 1e-5;
  int OdeMethodCode = 0;
  int OdeMode = 0;
  Name OutputFileName = {};
};
extern OdeSettingsRecord OdeSettings;

// The implicit (continuation) solver's settings with the explicit solver's fields.
struct ContinuationSettingsRecord {
  int SystemDimension = 0;  // n, "Implicit Algebraic System Dimension"
  int EquationCount = 0;    // n - 1, set at the start of every run
  double Minimum = 0;
  double Maximum = 0;
  int SelectedIndex = 0;  // "Index of Selected Variable"
  double Tolerance = 0;
  double DerivationStep = 0;  // "Step for Numerical derivation"
  double InitialStep = 0;
  int MaximumSteps = 0;  // shared with the explicit solver
  Name ParameterName = {};
  Name PlotNameX = {};
  Name PlotNameY = {};
  int ExplicitIndex = 0;  // "Explicit Selected Variable"
  double ExplicitMinimum = 0;
  double ExplicitMaximum = 0;
  double ExplicitStep = 0;
  Name ExplicitParameterName = {};
  Name ExplicitPlotNameX = {};
  Name ExplicitPlotNameY = {};
};
extern ContinuationSettingsRecord ContinuationSettings;

// The bifurcation page's own copy of the numeric continuation fields, swapped in for its runs.
struct BifurcationPageSettingsRecord {
  int SystemDimension = 0;
  int SelectedIndex = 0;
  double Minimum = 0;
  double Maximum = 0;
  int StepsNumber = 0;
  double InitialStep = 0;
  double Tolerance = 0;
};
extern BifurcationPageSettingsRecord BifurcationPageSettings;

struct FamilySettingsRecord {
  int Enabled = 0;
  int Count = 0;
  char Rule = '+';
  double Start = 0;
  double Step = 0;
  ShortName VariableName = {};  // as stored; the model file keeps a trailing blank
  ShortName RuleText = {};      // "Sign for Family" as stored (the window trims it into Rule)
  int Member = 1;
  int EffectiveCount = 1;
  double Value = 0;
};
extern FamilySettingsRecord FamilySettings;

// The fitter's methods, the items of its "Algorithm" list; intervals is chosen by its own button.
enum FitMethod {
  kFitHookeJeeves = 0,
  kFitLevenbergMarquardt = 1,
  kFitGenetic = 2,
  kFitNested = 3,
  kFitIntervals = 4
};

struct FitterSettingsRecord {
  int Method = kFitHookeJeeves;
  double Lambda = 1000000;
  int AbsoluteFitting = 1;
  int LeastSquares = 1;
  int UseExperimentalData = 0;
  int UseImplicitSolver = 0;
  int UseOdeSolver = 0;
  int UseLinlbfSolver = 0;
  int UseSensitivity = 0;
  int SteadyStateViaOde = 0;
  double TimeToSteadyState = 100000;
  int CalculateStd = 0;
};
extern FitterSettingsRecord FitterSettings;

// Fit parameters, entries 1..kFitParameterCapacity (index 0 unused).
struct FitParameterTableRecord {
  int32_t Count = 0;        // "Number of fitting parameters"
  int32_t ActiveCount = 0;  // "The Number of Active P[i] for fitting"
  int32_t IndexMap[kTableSize] = {};
  ShortName Names[kFitParameterCapacity + 1] = {};
  double Lower[kTableSize] = {};
  double Upper[kTableSize] = {};
  double Steps[kTableSize] = {};
  int16_t NetworkID[kFitParameterCapacity + 1] = {};
  int16_t ProcessID[kFitParameterCapacity + 1] = {};
  int16_t RateLawID[kFitParameterCapacity + 1] = {};
  int16_t ParameterID[kFitParameterCapacity + 1] = {};
  double MinimumDesired = 0;  // "Tolerance for fitting"
  double MinimumStep = 0;     // "Step for fitting"
};
extern FitParameterTableRecord FitParameterTable;

// One plot setting set of a task page.
struct PlotSet {
  Name Variable1 = {};
  Name Variable2 = {};
  double Maximum1 = 0;
  double Minimum1 = 0;
  double Maximum2 = 0;
  double Minimum2 = 0;
  Name XTitle = {};
  Name YTitle = {};
  Name ZTitle = {};
};
enum PlotPage { kPlotOde = 0, kPlotBet, kPlotAlg, kPlotBif, kPlotFit, kPlotPageCount };
extern PlotSet PlotSettings[kPlotPageCount];
// Prefixes of the five sets in the model file, in file order.
extern const char* const kPlotPagePrefix[kPlotPageCount];

struct Plot3DSettingsRecord {
  int OdeQuality = 1000;
  int OdeDivisions = 15;
  Name OdeVariable = "k1";
  double OdeMaximum = 1.0;
  double OdeMinimum = 0.0;
  int ImplicitDivisions = 15;
  int ImplicitQuality = 1000;
  Name ImplicitVariable = "k1";
  double ImplicitValue = 0.0;
};
extern Plot3DSettingsRecord Plot3DSettings;

// The other values of the model file's header and option items.
struct ModelOptionsRecord {
  int OdeDimension = 0;  // "Initial System dimension"
  Name PlotVariable1 = {};
  Name PlotVariable2 = {};
  double PlotMaximum1 = 0;
  double PlotMinimum1 = 0;
  double PlotMaximum2 = 0;
  double PlotMinimum2 = 0;
  double PlotPointDistance = 0;
  double NumericalDerivationStep = 0;
  int ElementaryConstant = 0;  // the "Elementary Constant" option
  int TemporaryPrintOption = 0;
  ShortName FileOutputVariables[kFileOutputVariables + 1] = {};  // entries 1..12
  Name ExperimentalDataFileName = {};
  Name XAxisTitle = {};
  Name YAxisTitle = {};
  int RedrawPlotWindow = 0;
  int UseUsersPools[5] = {};  // entries 1..4
  ShortName BifurcationParameterNames[kFitParameterCapacity + 1] = {};
  ShortName ImplicitVariableNames[kFitParameterCapacity + 1] = {};
  ShortName ExplicitVariableNames[kFitParameterCapacity + 1] = {};
  ShortName SensitivityParameterNames[kFitParameterCapacity + 1] = {};
  int ReactionCountCopy = 0;       // the header's row count
  int CompoundCountCopy = 0;       // the header's column count
  int PrepareForOptimization = 0;  // set on by every save
  int DesignerVariableCount = 0;   // X[1..n] of the model language
  int ElementaryConstantCount = 53;
};
extern ModelOptionsRecord ModelOptions;

// Puts every record above back to its program-start values.
void ResetModelSettings();
