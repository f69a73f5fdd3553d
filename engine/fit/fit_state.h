#pragma once
// The state of the fit in progress, shared by the fitter, its objective and its methods: counters,
// the statistics of the last objective evaluation, the standard errors, the progress file and the
// per-point work columns (saved model values, sensitivities) with the sensitivity matrix.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/store/model_store.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"

inline constexpr int kFitEvaluationLimit = 512000;
// Row length of the sensitivity rows and of the sensitivity matrix M (entry [j][k] at j * 153 + k).
inline constexpr int kSensitivityStride = kFitParameterCapacity + 1;
// The value fit_evaluate gives a point outside the bounds is the parameter's number times this.
inline constexpr double kOutOfBoundsValue = 1e200;

// How the last fit's method ended. Only the first three are a converged fit; the others end the
// fitter task with a status that says so.
enum class FitEnd {
  None,             // no method has ended yet
  Converged,        // a convergence test of the method passed
  MinimumAchieved,  // the objective fell below "Minimum Desired"
  EvaluationLimit,  // the run's evaluation limit ended the method first
  Stalled,          // no step reduced the objective although the model predicted it would
  AtBound,          // the method ended on a parameter bound that keeps it from the minimum
  OutOfBounds,      // the start point lies outside the bounds
  Stopped,          // the user or the output path stopped it
  Failed,           // the method could not run (the genetic algorithm's error report)
};
// True for the ends that leave a fitted, converged point.
bool FitEndConverged(FitEnd end);
class FitRun;
// Records how the method ended and logs the text; an end that is neither converged nor a stop is
// also shown, once.
void EndFit(FitEnd end, const std::string& text);
// The refusal of a method whose start point a lies outside the bounds (or whose bounds are
// inverted): logs "Check constraints < Max & >Min", ends the fit as OutOfBounds with the reason,
// prefixed by the method's name, naming the first such parameter, and returns true; false when
// every active parameter starts within its bounds.
bool RefuseStartOutsideBounds(const FitRun& run, const double* a, const char* method);
// Logs the pending end line of a search and shows it in its box (with the warning icon), or
// forgets it.
void ShowPendingEndBox();
void DropPendingEndBox();

// FitRunStateRecord::Undetermined's mark of an error that overflowed.
constexpr int kErrorOverflowed = 2;

struct FitRunStateRecord {
  int EvaluationCount = 0;  // objective evaluations through fit_evaluate
  int CallCount = 0;
  int EvaluationLimit = kFitEvaluationLimit;
  int LastExitCode = 0;  // result of the last solver run made by the objective
  int UsedPoints = 0;    // experimental points compared in the last objective evaluation
  int CurrentExperiment = 0;
  double ResidualSS = 0;  // sum of (y - m)^2 of the last evaluation
  double TotalSS = 0;     // sum of y^2
  double DegreesOfFreedom = 0;
  double ProbabilityQ = 0;
  double PValue = 0;
  double IntervalFactor = 2.0;
  double StandardErrors[kTableSize] = {};  // 1-based, per active parameter
  double UnscaledErrors[kTableSize] = {};
  // The active count when the standard errors were last computed (0: never), and per parameter
  // whether the data could not determine it then (its error is then not a number): 1 where the
  // sensitivities leave it open, kErrorOverflowed where its error is beyond what a double holds beside
  // its value.
  int ErrorsComputedFor = 0;
  int Undetermined[kTableSize] = {};
  // The reciprocal condition of the scaled sensitivity matrix at the last computation.
  double ReciprocalCondition = 1;
  // The numerical rank of M at that computation: the parameter combinations the data determine.
  int Rank = 0;
  FILE* ProgressFile = nullptr;

  // The last objective value and its components (raw and weighted; 0 experimental data, 1 user's
  // function, 2 steady-state control, 3 FBA constraints, 4 FBA objective, 5 the maximised sum).
  double LastObjective = 0;
  // Why the last objective evaluation has no finite value of its own (empty when it has one): the
  // first fit condition, model value or term that was not a finite number, or the simulation that
  // left only the failure penalty.
  std::string NotFiniteReason;
  double Terms[6] = {};
  double WeightedTerms[6] = {};
  // The parameter vector of the last objective evaluation (the model holds its values), and whether
  // a stop was requested by its end (its solver runs may have ended early).
  double LastEvaluated[kTableSize] = {};
  int LastEvaluationCut = 0;
  // A zero objective ends the direct searches; the point that reached it is kept here.
  int ZeroReached = 0;
  double ZeroPoint[kTableSize] = {};
  // Where every implicit-solver run of the objective starts, kept from the fit's start: the
  // warm-start point (entries 1..n-1; each initial point the solver finds replaces it) and the
  // continuation parameter's value (entry 0 the implicit page's parameter, entry e the independent
  // variable of experiment e).
  double WarmStart[kTableSize] = {};
  double ContinuationStart[kExperimentCapacity + 1] = {};
  // Every objective evaluation, however made (statistics of the benchmark and of vlmrun).
  long ObjectiveEvaluations = 0;
  long OdeSteps = 0;  // integration steps of the objective's ODE runs
  FitEnd End = FitEnd::None;
  std::string EndText;  // what the method said of its end, for the task's caller
  // A search's end message box, shown once the fitter has confirmed the end (or dropped when the
  // fit goes on from it).
  std::string EndBoxText, EndBoxCaption;
};
extern FitRunStateRecord FitRunState;

// The work columns beside the experimental data's point tables: the model value of every point at
// the unperturbed parameters, its weighted residual there, and its sensitivities (a row per point,
// entry j = dm/da_j), with the sensitivity matrix M = 2 J^T J (1-based). A fit makes them for its
// own active parameters: rows as long as the fitted ones need rather than the table's 153 keep a
// fit from clearing megabytes it never uses.
struct FitWorkColumnsRecord {
  std::vector<double> SavedModelValue;  // kPointTableSize
  std::vector<double> SavedResidual;    // kPointTableSize
  std::vector<double> Sensitivity;      // kPointTableSize * Stride, made on first use
  std::vector<double> M;                // Stride * Stride
  // The length of a sensitivity row and of M's rows: the active count + 1, and at least 3 (the
  // per-point listings print the first two sensitivities).
  int Stride = 0;
  // Where the sensitivities and M were last made (0..active count; empty: nowhere yet), with the
  // objective and the used points there.
  std::vector<double> HeldPoint;
  double HeldObjective = 0;
  int HeldUsedPoints = 0;
  // 1-based, per active parameter: 1 when its column is below what the solvers resolve (its
  // effect on the model values is noise), as last made.
  std::vector<char> NoiseColumn;

  double& sensitivity(int point, int parameter) {
    return Sensitivity[static_cast<size_t>(point) * Stride + parameter];
  }
  double& m(int j, int k) { return M[static_cast<size_t>(j) * Stride + k]; }
  // Allocates the columns (zeroed) for `active` parameters when they do not exist yet.
  void ensure(int active);
};

// Puts the fit library's process-wide state back to the program's start: the run record, the last
// fit's summary and the last profile intervals.
void ResetFitState();

// One fit: its own copy of the inputs (the parameter table's map becomes the identity there and the
// methods change its steps), its work columns and the run control its stop requests come from. The
// fitter, its objective and its methods take it as an argument, so a caller can fit with other
// settings than the stored ones without touching the records the window and the model file share.
class FitRun {
 public:
  explicit FitRun(const RunInputs& inputs, RunControl& control = ActiveRunControl());

  RunInputs inputs;
  FitWorkColumnsRecord work;
  // The parameters' values where the fit started (1-based; empty until a method starts): a
  // parameter's size, by which its difference step and noise are judged, never falls below it.
  std::vector<double> startValues;
  // The lowest finite objective the run has evaluated and its point (1-based; empty until one):
  // an end above it is no minimum, whatever its linear model says.
  double lowestObjective = HUGE_VAL;
  std::vector<double> lowestPoint;
  // The damping Levenberg-Marquardt starts from where it goes on from a search's end, when the
  // search asks for one (0: the page's "Lambda").
  double handOverLambda = 0;

  const FitParameterTableRecord& parameters() const { return inputs.fit.parameters; }
  const FitterSettingsRecord& settings() const { return inputs.fit.settings; }
  // The active parameters (the fitted ones) and all of the table's, each within the table.
  int activeCount() const;
  int parameterCount() const;
  // Stop, or the fit's own Stop: the methods end as stopped.
  bool stopRequested() const { return control_->fitStopRequested(); }
  // The control the run's stop requests come from, handed on to the solvers the fit runs.
  RunControl& control() const { return *control_; }
  // The fit's own Stop alone, which tells a method's end by the user from its other ends.
  bool fitStopRequested() const { return control_->fitOwnStopRequested(); }
  // The settings of one of the objective's ODE runs: the inputs' up to timeLimit, with the method
  // every fit integrates with.
  OdeRunSettings odeSettings(double timeLimit) const;

 private:
  RunControl* control_;
};

// Resets the counters and statistics for a new fit, the standard errors included: a fit that does
// not compute them prints "not computed".
void ResetFitCounters();
