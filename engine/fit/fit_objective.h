#pragma once
// The fit objective: one vector of fit-parameter values in, one number out. It writes the values
// into the model, simulates every experiment in use with the solver its type calls for, compares
// the observed variable with the measured points, adds the fit-condition penalties and, with the
// combined optimisation on, weighs in the further terms. Per-point results stay in the work
// columns (model value, weighted residual, deviation term) and the statistics in FitRunState.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/store/model_settings.h"

class FitRun;

// Failure penalty of a point that could not be evaluated, and of a simulation that reached no point.
inline constexpr double kFitFailurePenalty = 1e20;
// What an objective that is not a finite number counts as: larger than any true misfit, below the
// out-of-bounds value of fit_evaluate.
inline constexpr double kNonFiniteObjective = 1e150;
// The bound test's value: a parameter outside its bounds is not simulated.
inline constexpr double kBoundViolationObjective = 1e64;

// a is 1-based over the fit-parameter list (a[1..active count] are fitted); the run's inputs say
// how the experiments are simulated and compared.
double fit_objective(FitRun& run, const double* a);

// Keeps the model's current state and the values of the continuation parameters (the implicit
// page's and every experiment's independent variable) as the start of every implicit-solver run
// the objective makes from now on; the fit's methods call it once, at the fit's start.
void keep_continuation_start(const FitRun& run);

// While it lives, the objective's time courses and algebraic experiments set these values after
// the experiment's own, as the nested fit scored its initial values: the fitter's closing
// evaluations after a nested fit are then those of its result.
class FittedInitialValues {
 public:
  explicit FittedInitialValues(std::vector<std::pair<std::string, double>> values);
  ~FittedInitialValues();
  FittedInitialValues(const FittedInitialValues&) = delete;
  FittedInitialValues& operator=(const FittedInitialValues&) = delete;
};

// How the experimental-data term is formed; the defaults are the fit objective's, the genetic
// algorithm's objective uses its own penalties.
struct ExperimentTermOptions {
  double timeCourseFactor = 0.01;      // a time course's sum grows by this share of itself per missed point
  double implicitFactor = 1000.0;      // the same for an implicit steady state
  bool fitConditions = true;           // the fit conditions' penalty after each experiment
  bool relativeToModel = false;        // relative deviations of algebraic points taken to the model value
  bool failurePenalty = true;          // a sum still 0 with points missed takes the failure penalty
  bool algebraicInitialValues = true;  // algebraic experiments start from the initial-value pass
  // Sets a time course's parameters into the model in place of SetFitParameters (empty: that).
  std::function<void(const double* a)> applyTimeCourse;
};
// The sum over the experiments in use of their deviations at a; fills the work columns and sums.
double experimental_data_term(FitRun& run, const double* a, const ExperimentTermOptions& options);
// Why the fit conditions' last penalty is not a finite number, naming the first condition that was not.
std::string fit_condition_reason();
// The fit conditions' comparisons as the last fit_objective ran them, experiment after experiment:
// each one's margin and kind (as the model language reports them) and its place in the program
// (the same for a loop's comparison each time it runs). `weight` counts the comparisons it stands
// for once the linear model has merged those that are one edge.
struct FitConditionTerm {
  double margin;
  int kind;
  int at;
  double weight = 1;
};
// Those who evaluate probes around a point put the point's own back.
std::vector<FitConditionTerm>& fit_condition_terms();
// The user's function value read after a model run (the element the value copy leaves unfilled).
double fit_user_function_value();
// The objective without experimental data and without the optimisation options: the model run by
// "Use Implicit Solver" / "Use ODE's Solver" at a, then the user's function squared (0 with both).
double plain_user_function_term(const FitRun& run, const double* a);
// The components of the last objective value, through the debug log.
void log_objective_components();

// The signed weighted residual r and deviation term d of one point: y measured, m the model value,
// w the weight, s the value relative deviations are taken to (y for algebraic experiments, m
// otherwise), by the fitter settings' "Absolute Fitting" and "Least Square Fitting".
struct FitPointResult {
  double residual = 0;
  double deviation = 0;
};
FitPointResult fit_point_result(const FitterSettingsRecord& settings, double y, double m, double w, double s);
