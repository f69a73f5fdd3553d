// The reference integrator's whole program on a generated network, for bench_vlmrun_startup's
// whole-process comparison: it links only CVODE (and the C++ runtime the network generator needs),
// integrates the network that gennet::Generate makes with BDF and the dense direct solver (no
// Jacobian routine, so CVODE forms it by differences), tolerances rtol = atol, initial step 1e-6,
// and prints the final state as vlmrun does ("X[i] = %.17g"), so the bench can check that both
// programs reach the same point.
//
//   cvode_network SPECIES TOLERANCE END_TIME
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cstdio>
#include <cstdlib>

#include "tests/engine/ode/generated_network.h"

namespace {

constexpr double kInitialStep = 1e-6;
constexpr long kMaxSteps = 3000000;

int rhs(sunrealtype, N_Vector y, N_Vector ydot, void* data) {
  static_cast<const gennet::Network*>(data)->rhs(N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cvode_network SPECIES TOLERANCE END_TIME\n");
    return 2;
  }
  const int species = std::atoi(argv[1]);
  const double tolerance = std::strtod(argv[2], nullptr);
  const double end = std::strtod(argv[3], nullptr);
  if (species < 3 || !(tolerance > 0) || !(end > 0)) {
    std::fprintf(stderr, "cvode_network: bad arguments\n");
    return 2;
  }
  const gennet::Network network = gennet::Generate(species);

  SUNContext context = nullptr;
  if (SUNContext_Create(nullptr, &context) != 0) return 1;
  N_Vector y = N_VNew_Serial(species, context);
  SUNMatrix matrix = SUNDenseMatrix(species, species, context);
  void* memory = CVodeCreate(CV_BDF, context);
  SUNLinearSolver solver = y && matrix ? SUNLinSol_Dense(y, matrix, context) : nullptr;
  int status = 1;
  if (y && matrix && memory && solver) {
    double* values = N_VGetArrayPointer(y);
    for (int i = 0; i < species; ++i) values[i] = network.y0[i];
    sunrealtype t = 0;
    if (CVodeInit(memory, rhs, 0.0, y) == CV_SUCCESS &&
        CVodeSetUserData(memory, const_cast<gennet::Network*>(&network)) == CV_SUCCESS &&
        CVodeSStolerances(memory, tolerance, tolerance) == CV_SUCCESS &&
        CVodeSetLinearSolver(memory, solver, matrix) == CV_SUCCESS &&
        CVodeSetMaxNumSteps(memory, kMaxSteps) == CV_SUCCESS &&
        CVodeSetInitStep(memory, kInitialStep) == CV_SUCCESS && CVode(memory, end, y, &t, CV_NORMAL) >= 0) {
      for (int i = 0; i < species; ++i) std::printf("X[%d] = %.17g\n", i + 1, values[i]);
      long steps = 0, fs = 0, differenceFs = 0, js = 0;
      CVodeGetNumSteps(memory, &steps);
      CVodeGetNumRhsEvals(memory, &fs);
      CVodeGetNumLinRhsEvals(memory, &differenceFs);
      CVodeGetNumJacEvals(memory, &js);
      std::printf("steps=%ld fcn=%ld jac=%ld\n", steps, fs + differenceFs, js);
      status = 0;
    } else {
      std::fprintf(stderr, "cvode_network: the integration did not reach the end time\n");
    }
  }
  CVodeFree(&memory);
  if (solver) SUNLinSolFree(solver);
  if (matrix) SUNMatDestroy(matrix);
  if (y) N_VDestroy(y);
  SUNContext_Free(&context);
  return status;
}
