#pragma once
// Bifurcation analysis of the equilibria of the model's ODE system dx/dt = F(x, p). The package
// builds the extended (defining) system of the chosen curve in the space of the state variables and
// one or two free parameters and hands it to the continuation solver; after each accepted point the
// solver calls the point monitor, which watches the curve's test functions, locates their zeros on
// the segment and reports the special points, with their eigenvalues, in the message log.
//
// Vectors are 1-based: the extended vector Y has NX = N + NP components, Y[1..N] the state and
// Y[N+1..NX] the free parameters; the extended right-hand side has NX - 1 components.

#include <chrono>
#include <string>
#include <vector>

#include "engine/bifurcation/linlbf_algebra.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"

inline constexpr int kLinlbfSlots = 553;  // indices 1..552
inline constexpr double kLinlbfSentinel = -6.66e35;

// The package's work data for one run (the saved fields live in the model store's
// BifurcationData block: the curve code, the active parameter indices, minima and maxima).
struct LinlbfData {
  int N = 0;
  int NP = 1;
  int IKR = 0;
  int NN = 0;  // N * N
  double JacobianStep = 1e-7;
  double DerivationStep = 0;   // the continuation's, for the sensitivities' perturbed parameter
  int ExtraEquationsOnly = 0;  // the extended system evaluates only its extra equation
  int NTF = 0;                 // monitored test functions
  int TestFunctions[kLinlbfSlots] = {};
  int IPRINT = 2;
  double P[kLinlbfSlots] = {};    // P[1], P[2]: the two bifurcation parameters
  std::vector<double> Y0, F0;     // initial point and its extended right-hand side
  LinlbfMatrix ExtendedJacobian;  // at Y0, (NX - 1) by NX
  // Monitor: per test-function number, the current and previous value and the failure code.
  int MonitoredNumber[kLinlbfSlots] = {};
  double G[kLinlbfSlots] = {};
  double Gprev[kLinlbfSlots] = {};
  int Failure[kLinlbfSlots] = {};
  std::vector<double> Yprev, Ystar;
  // Null vectors of G[4] (also the invariant plane of G[5]) and the previous left null vector.
  std::vector<double> V, W, Wprev;
};
LinlbfData& Linlbf();

// Set by the continuation solver while it computes its parameter sensitivities: the model then sees
// parameter P[index] raised by |P[index]| * the run's derivation step (the step itself for 0).
extern int LinlbfPerturbationFlag;
extern int LinlbfPerturbationIndex;

// Set to the number (1..5) of the test function that vanished while a located special point is
// plotted; 0 otherwise. The bifurcation chart draws such a point in its series of special points.
extern int BifurcationSpecialPoint;

// ---- Model evaluation (the free parameters are taken from Y).
int linlbf_model_rhs(const double* Y, double* F);
void linlbf_model_jacobian(const double* Y, LinlbfMatrix& J, double h, int& ier);
// The extended system; ier the status of the last evaluation, ier2 ier when negative. Returns 0.
int linlbf_extended_system(const double* Y, double* F, int& ier, int& ier2);
// Jacobian of the extended system, NX - 1 rows by NX columns.
void linlbf_extended_jacobian(const double* Y, LinlbfMatrix& J, int NX, int& ier, int& ier2);
// The entry of the right-hand-side switch: y[1..NX] -> F[1..NX-1]; statuses are discarded.
void linlbf_rhs(double* y, double* F);

// Lets pending events run when 20 ms have passed since `served` (and restarts it there), then tells
// whether Stop was pressed. Every evaluation of a curve's extended system may compute a test
// function (a Lyapunov value costs the eigenvalues and two eliminations of order 2N), so the
// Jacobians of that system, which the run computes between its points, can take seconds: they call
// this between their columns, so Stop (or a signal to the driver) ends them there.
bool linlbf_stop_between_evaluations(std::chrono::steady_clock::time_point& served);

// ---- Test functions and special points.
double linlbf_test_function(int k, int NX, const double* Y, int& fail);
// Called by the continuation solver after each accepted point; counter is its step counter, tol
// its corrector tolerance. Returns 1 when a special point was reported.
int linlbf_monitor_point(int counter, int NX, int equations, int fixedIndex, const double* Y, double tol,
                         int& status);
// Logs the eigenvalues of the model Jacobian at Y, sorted by ascending real part.
void linlbf_eigen_report(const double* Y, bool reportErrors);
// Resets the monitor's tables for a new run.
void linlbf_reset_monitor();

// The continuation solver's result when the start it found for a bifurcation's curve lies outside
// the open range of the continuation parameter: the curve would end at its first step, so it is
// not followed, and the package says why.
inline constexpr int kLinlbfStartOutsideRange = -9;

// The name of unknown i of the extended system, for the lines that name a point's values: the
// free parameter's name for N < i <= N + NP, else "" (a state variable, written X[i]).
std::string linlbf_unknown_name(int i);

// ---- The run.
// The output hook of the continuation solver: logs the last formatted line again and passes the
// point to the output path; 1 asks the solver to stop.
int linlbf_output_point(double x0, double* X, double* F);
// One bifurcation run from the model's initial point: -3 or -4 for refused curve codes, else 0. It
// reads the bifurcation page's settings over the continuation settings of the inputs and hands the
// continuation solver the inputs with those numbers.
int linlbf_main(const RunInputs& inputs, RunControl& control);

// Puts the bifurcation library's process-wide state back to the program's start: the package's
// work data, the special point and perturbation found last, the last run's outcome.
void ResetBifurcationState();

// Installs the package in the solver registry (SolverId::Bifurcation) when the continuation
// solver (SolverId::Implicit) is installed, else removes it: install the continuation solver first.
// Idempotent.
void RegisterBifurcationSolver();
