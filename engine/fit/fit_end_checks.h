#pragma once
// The end test of the fit methods: whether the objective can still fall from an end point along a
// direction the bounds and the penalties' kinks allow, which parameters sit on a bound, and the
// search along a kink of the penalties that the linear model cannot resolve.

#include <string>
#include <vector>

#include "engine/fit/fit_linear_model.h"

#include "core/store/model_settings.h"

// The one verdict on every method's end point a (objective f there), from the linear model made
// at a: the end is a minimum only where no direction the bounds and the conditions allow lowers the
// objective to first order (`falling`: the parameters along which it still falls), where the test
// resolved (`unresolved`: why it could not judge: probes without a finite objective, sensitivities
// beyond what a double holds even in the parameters' own units), where no conditions exclude each
// other (`excluded`), where no value farther off in its box of a parameter the linear model cannot
// see (its column the solvers' noise at every size the box allows) lowers the objective (`flat`: the
// end is on a plateau), where no point the run already evaluated is lower (`lower`), and where the
// objective does not jump (`jump`: the comparisons whose run counts a parameter changes there). `unmet`
// names the fit conditions the end point does not meet (said, not a failure: their penalty is part
// of the objective).
// How the jump reason begins; the hand-over's line names the place without it.
inline constexpr char kEndedWhere[] = "it ended where ";
struct FitEndVerdict {
  std::string falling, unresolved, excluded, flat, lower, jump, unmet;
  bool passed() const {
    return falling.empty() && unresolved.empty() && excluded.empty() && flat.empty() && lower.empty() &&
           jump.empty();
  }
  // True when the end fails only because it is on a plateau (a lower point farther off exists).
  bool onPlateauOnly() const {
    return !flat.empty() && falling.empty() && unresolved.empty() && excluded.empty() && jump.empty();
  }
  // "The fit did not converge: ..." with the first reason; empty when passed.
  std::string reason() const;
};
FitEndVerdict fit_end_verdict(FitRun& run, const double* a, double f, const LinearModel& model,
                              const NormalEquations& eq);
// The verdict at an end point a whose linear model the method has not made (a search's end): makes
// it there (the sensitivities and the penalties' slopes to both sides), the search's last steps
// (the steps column) counting as its resolution. With `settle`, a passed end's parameters held on
// a bound are set on it (see fit_settle_on_bounds). Says the unmet conditions in the log.
FitEndVerdict fit_first_order_test(FitRun& run, double* a, bool settle = false);
// Where the conditions' margins are known: two conditions that no values meet together (opposite
// directions whose edges leave no room between them), named for the end's message; empty when none.
std::string fit_excluding_conditions(const NormalEquations& eq);
// At an end that passed the end test: the parameters within the "on a bound" tolerance of a bound
// (by the linear model's resolutions) are set on it, the others moved by the linear model's step
// with them held there, when the objective there is no higher; f is the objective at a and
// follows. Returns true when the point changed.
bool fit_settle_on_bounds(FitRun& run, double* a, double& f, const NormalEquations& eq);

// True when the normal matrix resolves every parameter's column: its entries are numbers and each
// diagonal entry is a normal double, or 0 for a column that is 0.
bool fit_columns_resolved(const NormalEquations& eq, const LinearModel& model);
// The linear model at a in each parameter's own unit: its column measured per power of two near the
// column's largest entry (`unit`, 1-based: a value is `unit` times its measure, exactly), with its
// value, bounds, slopes and resolutions in that unit ("Minimum Desired" taken into the
// resolutions), so that no product of the sensitivities leaves the doubles. `notFinite` names the
// parameters whose columns are not numbers (left in their own measure).
struct FitUnits {
  LinearModel model;
  FitParameterTableRecord t;
  std::vector<double> a, unit;
  std::string notFinite;
};
FitUnits fit_units(const FitParameterTableRecord& t, int m, const double* a, const LinearModel& model);

// True when parameter j sits on a bound that the descent direction points out of: it stays there
// for the step.
bool heldAtBound(const FitParameterTableRecord& t, const double* a, int j, double direction);
// True when the largest cosine between the residuals and a sensitivity column of a parameter that
// may still move is within the tolerance: no direction lowers the objective to first order.
bool gradientVanishes(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                      double tolerance);
// The parameter names held at a bound by the last linear model, for the end's message.
std::string boundParameters(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a);
// True when parameter j of value v sits on a bound that the descent direction points out of, or
// within the method's resolution there of it.
bool atBoundOutward(const FitParameterTableRecord& t, double v, int j, double direction, double resolution);
// The first-order test on the linear model at a, whose objective is f. Returns the names of the
// parameters the Gauss-Newton step over the free ones moves (empty: passed); `predicted` receives
// that step's predicted reduction (0 when there is none).
std::string stillFalling(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                         double f, double* predicted = nullptr);
// The search along the penalties' kinks at an end point (see the definition).
bool fit_kink_search(FitRun& run, double* a, double& f, const LinearModel& model, std::vector<double>& trial);

// The "on a bound" tolerance of parameter j whose method resolves it to `resolution` (its difference
// step, or a search's last step): rounding relative to the bound's size, and that resolution or
// "Minimum Desired" up to a small share of the box's width. The end test, the settle, the outward
// check, the start's check and every limit warning share it.
double fit_bound_tolerance(const FitParameterTableRecord& t, int j, double bound, double resolution);
// The same for a value of the box [lower, upper] (a fitted initial value's range).
double fit_bound_tolerance(double minimumDesired, double lower, double upper, double bound,
                           double resolution);

// A step of the linear model with the fit conditions' margins known: over the parameters that
// may move, onto the edges of the comparisons within their resolution of them and along those
// edges and the bounds together (damped by lambda * scale when scale is given), the comparisons
// and bounds whose multipliers say the objective falls away from them let go, and cut where it
// would cross another. `predicted` is the reduction the model predicts for it, penalties included;
// `edge` the comparisons it ends held on.
struct EdgeStep {
  std::vector<double> d;
  double predicted = 0;
  std::vector<size_t> edge;
};
EdgeStep fit_edge_step(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                       double lambda, const std::vector<double>* scale);
// At the trial point a + d of an edge step, whose comparisons `trial` are as that evaluation ran
// them: a curved edge that the step followed as its tangent has moved off it by its curvature. The
// step with the least change (in the step's units of curvature) that puts every such edge back on
// it, to first order, with the parameters the step left on a bound held there; empty where no
// edge the step held has moved beyond its resolution, or a moved one cannot be told from another
// comparison of its place.
std::vector<double> fit_edge_correction(const FitParameterTableRecord& t, const NormalEquations& eq,
                                        const double* a, const std::vector<double>& d,
                                        const std::vector<FitConditionTerm>& trial);

// The conditions' curvature over the steps taken: per place in the program whose comparison ran
// once there, a matrix C (m x m, row-major, 0-based) such that the comparison's row changes by C s
// over a step s, as far as the steps so far measured it.
struct EdgeCurvature {
  std::vector<int> at;
  std::vector<std::vector<double>> matrix;
};
// Measures the curvature over the step from `from` to `to` by how the comparisons' rows of the
// linear models there differ.
void fit_measure_edge_curvature(const NormalEquations& before, const double* from,
                                const NormalEquations& after, const double* to, EdgeCurvature& curvature);
// The linear model with the conditions' curvature in its normal matrix, each comparison on or
// beyond its edge weighed by the multiplier that balances the residuals' slope there (within its
// penalty's weight): the step then follows a curved edge as it bends. False when there is none to
// add (`bent` is not set then).
bool fit_bent_equations(const NormalEquations& eq, const EdgeCurvature& curvature, NormalEquations& bent);
// The step d from a put onto the curved edges it held as their measured curvature models them (a
// step along the flat edges leaves a curved one by its curvature), with the parameters it left on
// a bound held there.
void fit_bend_step(const FitParameterTableRecord& t, const NormalEquations& eq,
                   const EdgeCurvature& curvature, const double* a, std::vector<double>& d);
