#pragma once
// Steady states and their continuation along a parameter (BEETLE), the explicit solver that steps
// an algebraic model over a variable (explicit_solve), the Newton steady-state check, and the hooks
// the continuation runs on every accepted point. All work on the engine's shared state vectors and
// evaluate the model through evaluate_model_rhs.

#include <functional>
#include <vector>

#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"

// Result codes of BEETLE.
constexpr int kBeetleDone = 0;
constexpr int kBeetleStopped = 100;
constexpr int kBeetleNoInitialPoint = -2;
constexpr int kBeetleStepTooSmall = -3;
constexpr int kBeetleTangentFailed = -4;
constexpr int kBeetleOutputFileError = 9;
constexpr int kBeetleTransferFailed = 1;

// Result codes of explicit_solve.
constexpr int kExplicitDone = 0;
constexpr int kExplicitStopped = -1;
constexpr int kExplicitOutputFileError = 9;

// What an explicit sweep reports back: its result code and the index of the entry that held the
// swept variable (0 when it ended before choosing one), which the runner keeps in the stored
// settings for the model file.
struct ExplicitOutcome {
  int code = kExplicitDone;
  int index = 0;
};

// A continuation that would never reach its step limit (a closed curve, a limit of 0 or 1) ends
// after this many accepted points.
constexpr int kContinuationStepCap = 100000;

// The work vectors and matrices of the continuation solvers (and the bifurcation package): entries
// and rows 1..552 used, 0 spare.
struct SolverVectorsRecord {
  StateVector X{};                     // starting point, iterate of the initial-point search
  StateVector X0{};                    // last accepted point
  StateVector Y{};                     // predicted and corrected next point
  StateVector T{};                     // unit tangent at X0
  std::vector<std::vector<double>> A;  // augmented Jacobian, n x n (1-based)
  std::vector<std::vector<double>> B;  // the factorised copy
  // Sizes A and B for dimension n (rows and columns 0..n); keeps them when large enough.
  void reserve(int n);
};
extern SolverVectorsRecord SolverVectors;

// What a fit (or another caller) hands the continuation solver; empty outside a fit.
struct ContinuationFitLink {
  // While set (with Quiet), the run starts from warmStart[1..n-1] and parameterValue, and the
  // initial point found is written back into warmStart.
  double* warmStart = nullptr;
  double parameterValue = 0.0;
  // "Use Experimental data" on outside an experiment run: the points go to experimentPoint alone,
  // which returns true when every measured point of the experiment has been compared.
  bool comparePoints = false;
  std::function<bool(double* x0, double* previous, double tolerance)> experimentPoint;
};
extern ContinuationFitLink ContinuationFit;

// ---- The continuation's building blocks (1-based vectors of kStateEntries). ----
// Fills rows 1..n-1 of a with the difference-quotient Jacobian of F[1..n-1] at z, base = F(z); the
// increment of column j is epsilon times the larger of |z[j]| and 1. False when a bifurcation's
// Jacobian was stopped between its columns.
bool continuation_jacobian(double* z, const double* base, int n, double epsilon,
                           std::vector<std::vector<double>>& a);
// Solves a z = b through a decomposition with condition estimate; b becomes z. 0, or -1 when the
// matrix is singular or too ill-conditioned (logged when logging).
int continuation_linear_solve(std::vector<std::vector<double>>& a, int n, double* b, bool logging);
// Newton corrector with index k held, its Jacobian by difference quotients of step epsilon (as
// continuation_jacobian): 0 converged, -1 not within maxIterations, -2 solve refused, -5 stop
// requested (through the control). iterations receives the count used.
int continuation_corrector(const RunControl& control, int k, double* z, int n, double epsilon,
                           double tolerance, int maxIterations, int* iterations = nullptr);
// Unit tangent t at z with index k held, the Jacobian's step epsilon: 0, -1 solve refused, -5 stop
// requested.
int continuation_tangent(int k, double* z, int n, double epsilon, double* t);

// ---- The solvers. ----
// Each reads the settings it is handed: the continuation's, the ODE run's (the output file, and for
// the integration towards a steady state when no initial point is found), and the family member
// and run options of the switches.
int BEETLE(const ContinuationSettingsRecord& settings, const OdeRunSettings& ode, const RunSwitches& switches,
           RunControl& control);
ExplicitOutcome explicit_solve(const ContinuationSettingsRecord& settings, const OdeRunSettings& ode,
                               const RunSwitches& switches);

// The steady-state check of the implicit solver: the globally convergent Newton method on
// Y[1..n-1] with Y[n] held (n the dimension, clamped to 1..552), to the tolerance given;
// logs its outcome; returns its check value. The model keeps Y. Pending events run between its
// evaluations, and Stop ends it (kNewtonStopped, nothing logged).
int newton_steady_state_check(double* Y, int dimension, double tolerance);
// Its vector function: the model's right-hand sides at x.
void newton_rhs_function(int n, double* x, double* fvec);

// The control-coefficient hook on the accepted point P of a run with these settings (its system
// dimension, derivation step and tolerance) over the run's ODE dimension.
int control_coefficient_hook(double* P, const ContinuationSettingsRecord& settings, int odeDimension,
                             int maxIterations);

// Puts the continuation library's process-wide state back to the program's start: the solver's
// vectors and work matrices (given back), the fit's link and the kept step.
void ResetContinuationState();

// Installs BEETLE and explicit_solve in the solver registry. Idempotent.
void RegisterContinuationSolvers();
