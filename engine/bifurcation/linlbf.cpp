// The run of the bifurcation package: the extended system of the chosen curve, its Jacobian, the
// output hook and linlbf_main, which logs the header and runs the continuation solver on the
// extended system.
#include "engine/bifurcation/linlbf.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/lang/model_language.h"
#include "core/lang/model_source.h"
#include "core/lang/model_symbols.h"
#include "core/lang/model_tokens.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/message_text_count.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_messages.h"
#include "engine/tasks/task_runners.h"
#include "engine/tasks/solver_registry.h"
#include "platform/dialogs.h"

namespace {

struct CurveCode {
  int code;
  const char* title;
  int functions[3];
  int count;
};

constexpr CurveCode kCurves[] = {
    {-1, "Parameter Continuation  IKR=-1", {0, 0, 0}, 0},
    {0, "Equilibrium Curve IKR=0", {1, 2, 3}, 3},
    {1, "Fold Curve IKR=1 ", {2, 4, 3}, 3},
    {2, "Hopf Curve IKR=2", {1, 5, 3}, 3},
    {3, "Flip Curve IKR=3 ", {2, 0, 0}, 1},
    {4, "Double eigenvalues (focus-node) Curve:  IKR=4 ", {1, 2, 0}, 2},
};

const CurveCode* curveOf(int code) {
  for (const CurveCode& c : kCurves)
    if (c.code == code) return &c;
  return nullptr;
}

const char* const kLegends[] = {"",
                                "G[1]=0 - Zero Eigenvalue (Fold) ",
                                "G[2]=0 - Hopf Bifurcation",
                                "G[3]=0 - Double Zero (Flip)",
                                "G[4]=0 - Double Eigenvalue(focus-node)",
                                "G[5]=0 - Lyapunov value zero"};

// The test function that defines a two-parameter curve.
int definingFunction(int code) {
  switch (code) {
    case 2:
      return 2;
    case 3:
      return 5;
    case 4:
      return 3;
    default:
      return 1;
  }
}

// How the last run ended, for the registry entry: a refused code or an aborted start is a failure,
// otherwise the continuation solver's own outcome counts.
SolverOutcome lastRun;

// Logs the shared log-line buffer once more (the line formatted last).
void repeatLastLine() {
  const std::string last = MessageText;
  AppendToMessageLog(last.c_str());
}

// The count of formatted texts when the output hook last logged the line again.
std::uint64_t repeatedAtText = 0;

// The highest equation F[i] that the model's right-hand sides assign, or 0 when the compiled
// program assigns none (a program not compiled yet, or one of the flux contexts' rate models).
int modelEquationCount() {
  const ModelInstruction* code = ParserCodeColumn(static_cast<int>(ModelPass::RightHandSides));
  if (!code) return 0;
  const ModelReferenceTables& refs = ModelReferences();
  std::unordered_map<const ModelSymbol*, int> equation;
  for (int i = 1; i <= kModelTableLast; ++i)
    if (refs.F[i]) equation.emplace(refs.F[i], i);
  int count = 0;
  for (int row = 0; row < kParserCodeRows && code[row].opcode != model_token::End; ++row) {
    if (code[row].opcode != model_token::STORE) continue;
    const auto it = equation.find(code[row].symbol);
    if (it != equation.end() && it->second > count) count = it->second;
  }
  return count;
}

// The line after "Aborted" when the run was stopped: the ODE run's word for a stop.
constexpr const char* kUserBreak = "User Break";

// An ErrorBox with the reason, which the log also keeps after the "Aborted" line.
void refuse(const std::string& reason) {
  ErrorBox(reason.c_str());
}

}  // namespace

int linlbf_extended_system(const double* Y, double* F, int& ier, int& ier2) {
  LinlbfData& d = Linlbf();
  ier = 0;
  ier2 = 0;
  for (int i = 1; i <= d.NP; ++i) {
    const int k = Store().BifurcationData ? Store().BifurcationData->ActiveParameters[i] : i;
    d.P[k >= 0 && k < kLinlbfSlots ? k : i] = Y[d.N + i];
  }
  if (!d.ExtraEquationsOnly) {
    ier = linlbf_model_rhs(Y, F);
    if (ier != 0) {
      ier2 = ier < 0 ? ier : 0;
      return 0;
    }
  }
  if (d.NP == 2) {
    int fail = 0;
    F[d.N + 1] = linlbf_test_function(definingFunction(d.IKR), d.N + d.NP, Y, fail);
    ier = fail;
    if (d.IKR == 3 && fail == 0) linlbf_eigen_report(Y, true);
  }
  ier2 = ier < 0 ? ier : 0;
  return 0;
}

void linlbf_rhs(double* y, double* F) {
  int ier = 0, ier2 = 0;
  linlbf_extended_system(y, F, ier, ier2);
}

bool linlbf_stop_between_evaluations(std::chrono::steady_clock::time_point& served) {
  const auto now = std::chrono::steady_clock::now();
  if (now - served >= std::chrono::milliseconds(20)) {
    Host().processPendingMessages();
    served = std::chrono::steady_clock::now();
  }
  return ActiveRunControl().stopRequested();
}

void linlbf_extended_jacobian(const double* Y, LinlbfMatrix& J, int NX, int& ier, int& ier2) {
  LinlbfData& d = Linlbf();
  const int rows = NX - 1;
  J = LinlbfMatrix(rows, NX);
  ier = ier2 = 0;
  LinlbfMatrix A;
  linlbf_model_jacobian(Y, A, 1e-7, ier);
  if (ier != 0) return;
  for (int i = 1; i <= d.N; ++i)
    for (int j = 1; j <= d.N; ++j) J(i, j) = A(i, j);
  std::vector<double> y(Y, Y + NX + 1), f0(kLinlbfSlots, 0.0), f1(kLinlbfSlots, 0.0);
  linlbf_extended_system(y.data(), f0.data(), ier, ier2);
  if (ier != 0 || ier2 != 0) return;
  auto served = std::chrono::steady_clock::now();
  auto column = [&](int j, int firstRow) {
    // A stop ends the computation as a failed one; the caller tells the two apart.
    if (linlbf_stop_between_evaluations(served)) {
      ier = -1;
      return false;
    }
    const double saved = y[j];
    const double step = saved == 0.0 ? 1e-7 : std::fabs(saved) * 1e-7;
    y[j] = saved + step;
    linlbf_extended_system(y.data(), f1.data(), ier, ier2);
    y[j] = saved;
    if (ier != 0 || ier2 != 0) return false;
    for (int i = firstRow; i <= rows; ++i) J(i, j) = (f1[i] - f0[i]) / step;
    return true;
  };
  for (int j = d.N + 1; j <= NX; ++j)
    if (!column(j, 1)) return;
  if (d.NP == 2) {
    d.ExtraEquationsOnly = 1;
    bool ok = true;
    for (int j = 1; j <= d.N && ok; ++j) ok = column(j, d.N + 1);
    d.ExtraEquationsOnly = 0;
    if (!ok) return;
  }
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= NX; ++j)
      if (std::fabs(J(i, j)) < 1e-10) J(i, j) = 0.0;
}

std::string linlbf_unknown_name(int i) {
  const LinlbfData& d = Linlbf();
  if (i <= d.N || i > d.N + d.NP) return {};
  int k = i - d.N;
  if (Store().BifurcationData) k = Store().BifurcationData->ActiveParameters[k];
  return LanguageSource().BifurcationParameterName(k);
}

int linlbf_output_point(double x0, double* X, double* F) {
  // The line formatted last is logged once more at the point after it, not again at every later
  // point: a long curve would otherwise fill the log with copies of one line and lose the special
  // points found late and the run's end to the log's capacity.
  if (ActiveRunControl().switches().logging() && MessageTextCount() != repeatedAtText) {
    repeatedAtText = MessageTextCount();
    repeatLastLine();
  }
  // The point is the extended system's: the state and the free parameters.
  const LinlbfData& d = Linlbf();
  return output_point(x0, X, F, d.N + d.NP, nullptr) == 1 ? 1 : 0;
}

namespace {

// The continuation solver's failure codes, as its outcome carries them.
constexpr int kNoInitialPoint = -2;
constexpr int kStepTooSmall = -3;
constexpr int kTangentFailed = -4;

// Why the curve was not followed to its end, for the log line after "Aborted".
std::string continuationFailure(int code) {
  switch (code) {
    case kNoInitialPoint:
      return "The continuation found no initial point of the curve: no point was computed";
    case kStepTooSmall:
      return "The continuation step became too small: the curve ends at its last point";
    case kTangentFailed:
      return "The continuation could not compute the curve's tangent: the curve ends at its last point";
    default:
      return "The continuation failed with its solver's code " + std::to_string(code);
  }
}

// Why the curve's defining test function has no value at the initial point, for the log line
// after "Aborted -7".
std::string testFunctionFailure(int curveCode, int N) {
  const int g = definingFunction(curveCode);
  const std::string start =
      "The extended system cannot be computed at the initial point: the test function G[" +
      std::to_string(g) + "] that defines the curve ";
  const std::string page = " (set the ODE's system Dimension on the Bifurcation page)";
  if ((g == 2 || g == 3) && N <= 1)
    return start + "needs a system of at least 2 equations, and the ODE's system Dimension is " +
           std::to_string(N) + page;
  if ((g == 2 || g == 3) && N > 50)
    return start + "is computed for at most 50 equations, and the ODE's system Dimension is " +
           std::to_string(N) + page;
  if (g == 5)
    return start +
           "needs an equilibrium whose Jacobian has a pair of purely imaginary eigenvalues, and the "
           "initial point has none";
  if (g == 4)
    return start +
           "needs a Jacobian with a single zero eigenvalue at the initial point, and its null space "
           "is not one-dimensional";
  return start + "has no value there";
}

}  // namespace

int linlbf_main(const RunInputs& inputs, RunControl& control) {
  LinlbfData& d = Linlbf();
  BifurcationDataBlock& block = *Store().BifurcationData;
  // The continuation follows the curve with the page's numbers over the continuation settings.
  RunInputs curveInputs = inputs;
  ContinuationSettingsRecord& c = curveInputs.continuation;
  c = BifurcationContinuationSettings(inputs.continuation, inputs.bifurcation);
  // 1, 2.
  control.switches().setLogging(1);
  d.IPRINT = 2;
  GetBifurcationParameters(d.P);
  SetBifurcationRhs(&linlbf_rhs);
  BifurcationRhsSwitch = 1;
  // The curve ends at the page's step limit, which the model file keeps; a limit the solver never
  // reaches (1 or less) leaves the curve to its range.
  const int N = c.SystemDimension;
  // 3.
  d.IKR = block.IKR;
  d.NP = d.IKR <= 0 ? 1 : 2;
  d.N = N;
  d.NN = N * N;
  d.JacobianStep = 1e-7;
  d.ExtraEquationsOnly = 0;
  d.DerivationStep = c.DerivationStep;
  const int NX = N + d.NP;
  c.SystemDimension = NX;
  lastRun = SolverOutcome{};
  lastRun.status = TaskStatus::Failed;
  // 4, 5.
  LogPrintf("%s;\n", "Velmora-Linlbf (Bifurcation Analisys by Torlev)");
  if (d.IKR >= 11 && d.IKR <= 17) return -3;
  if (d.IKR >= 21 && d.IKR <= 24) return -4;
  int result = 0;
  std::string abortReason;  // the log line after "Aborted": what the run could not accept
  auto finish = [&]() {
    if (result >= 0) {
      repeatLastLine();
      LogPrintf("%s %d;\n", "Velmora-Linlbf Succefully finished", result);
    } else {
      LogPrintf("%s %d;\n", "Velmora-Linblf Aborted", result);
      if (!abortReason.empty()) LogPrintf("%s\n", abortReason.c_str());
    }
    LogPrintf("%s;\n", " ");
    return 0;
  };
  // The vectors have room for 552 unknowns; a larger (or empty) system cannot be continued.
  if (N < 1 || NX > kLinlbfSlots - 1) {
    result = -2;
    abortReason = "The system has " + std::to_string(N) + " equations and " + std::to_string(d.NP) +
                  " active parameters; a continuation needs 1 to " + std::to_string(kLinlbfSlots - 1) +
                  " unknowns in all (set the system dimension on the Bifurcation page)";
    refuse(abortReason);
    return finish();
  }
  // Equations beyond the model's own are 0 whatever the state: every Jacobian is singular there,
  // and the run would only fail, slowly, at every step of its search for a start.
  const int equations = modelEquationCount();
  if (equations > 0 && N > equations) {
    result = -2;
    abortReason = "The ODE's system Dimension " + std::to_string(N) +
                  " does not fit the model: its right-hand sides define " + std::to_string(equations) +
                  " equations, F[1] to F[" + std::to_string(equations) +
                  "] (set the dimension on the Bifurcation page)";
    refuse(abortReason);
    return finish();
  }
  // A name the model lacks (or a function's, or none) would read as 0 and take the curve's writes
  // into a variable of its own, and one the right-hand sides compute or one of the state X[1..N]
  // would be written over at every evaluation: the free parameters (the second only on a curve of
  // two) and the continuation parameter, whose range ends the curve, are refused with their fields.
  // The first is judged first: an empty continuation field follows it, and then only the first
  // field holds the name.
  std::string refusal;
  for (int k = 1; k <= d.NP && refusal.empty(); ++k)
    refusal =
        ParameterFieldRefusal(LanguageSource().BifurcationParameterName(k).c_str(),
                              k == 1 ? kFirstBifurcationParameterCaption : kSecondBifurcationParameterCaption,
                              kBifurcationPageCaption, N);
  if (refusal.empty())
    refusal = ParameterFieldRefusal(c.ParameterName, kContinuationParameterCaption, kImplicitPageCaption, N);
  if (!refusal.empty()) {
    result = -2;
    abortReason = refusal;
    refuse(abortReason);
    return finish();
  }
  // 6.
  const CurveCode* curve = curveOf(d.IKR);
  d.NTF = curve ? curve->count : 0;
  for (int slot = 1; slot < kLinlbfSlots; ++slot) d.TestFunctions[slot] = 0;
  for (int t = 1; t <= d.NTF; ++t) d.TestFunctions[t] = curve->functions[t - 1];
  // 7.
  if (curve) LogPrintf("%s;\n", curve->title);
  LogPrintf("%s %d;\n", "System dimension:", N);
  LogPrintf("%s;\n", "Initial point : X0=");
  for (int i = 1; i <= N; ++i) LogPrintf("%e;\n", StateX[i]);
  LogPrintf("%s;\n", "The number of control parameters");
  LogPrintf("%s;\n", "Initial values of parameters");
  for (int i = 1; i <= 2; ++i) LogPrintf("%e;", d.P[i]);
  LogPrintf(" \n");
  LogPrintf("%s;\n", "Minimum & maximum prameters values");
  for (int i = 1; i <= 2; ++i) LogPrintf("%e;", block.ParameterMinimum[i]);
  LogPrintf(" \n");
  LogPrintf("%s;\n", "maximum prameters values");
  for (int i = 1; i <= 2; ++i) LogPrintf("%e;", block.ParameterMaximum[i]);
  LogPrintf(" \n");
  LogPrintf("%s %d;\n", "The number of parameters", d.NP);
  LogPrintf("%s;\n", "Active parameters");
  for (int i = 1; i <= d.NP; ++i) {
    block.ActiveParameters[i] = i;
    LogPrintf("%d ;", i);
  }
  LogPrintf(" \n");
  LogPrintf("%s %e;\n", "Initial Step", c.InitialStep);
  LogPrintf("%s %e;\n", "Tolerance: E=", c.Tolerance);
  // 8.
  d.Y0.assign(kLinlbfSlots, 0.0);
  d.F0.assign(kLinlbfSlots, 0.0);
  for (int i = 1; i <= N; ++i) d.Y0[i] = StateX[i];
  for (int i = 1; i <= d.NP; ++i) {
    d.Y0[N + i] = d.P[block.ActiveParameters[i]];
    StateX[N + i] = d.Y0[N + i];
  }
  // 9.
  int ier = 0, ier2 = 0;
  linlbf_extended_system(d.Y0.data(), d.F0.data(), ier, ier2);
  if (ier != 0 || ier2 != 0) {
    result = -7;
    abortReason = testFunctionFailure(d.IKR, N);
    return finish();
  }
  // 10.
  LogPrintf("%s;\n", "Initial RHS");
  for (int i = 1; i <= NX - 1; ++i) LogPrintf("%e;\n", d.F0[i]);
  if (d.NTF > 0) {
    LogPrintf("%s;\n", "Functions:");
    for (int t = 1; t <= d.NTF; ++t) LogPrintf("%s;\n", kLegends[d.TestFunctions[t]]);
  }
  LogPrintf("%s;\n", " ");
  // 11.
  linlbf_extended_jacobian(d.Y0.data(), d.ExtendedJacobian, NX, ier, ier2);
  if (control.stopRequested()) {
    lastRun.status = TaskStatus::Stopped;
    result = -1;
    abortReason = kUserBreak;
    return finish();
  }
  if (ier != 0 || ier2 != 0) {
    result = -8;
    abortReason = "The extended system's Jacobian cannot be computed at the initial point";
    return finish();
  }
  // 12. The continuation solver follows the curve; it ends by its own rules and logs its end.
  linlbf_reset_monitor();
  lastRun = RunSolver(SolverId::Implicit, curveInputs, control);
  if (lastRun.status == TaskStatus::Stopped) {
    // A stopped curve is not a finished one.
    result = -1;
    abortReason = kUserBreak;
  } else if (lastRun.code == kLinlbfStartOutsideRange) {
    // The model still holds the start the solver found.
    result = -2;
    abortReason = FormatText(
        "The continuation starts outside its range: %s = %s is not between the Minimum %s and the "
        "Maximum %s of Selected Variable",
        c.ParameterName, ShortestNumberText(GetVariable(c.ParameterName)).c_str(),
        ShortestNumberText(c.Minimum).c_str(), ShortestNumberText(c.Maximum).c_str());
    refuse(abortReason);
  } else if (lastRun.status == TaskStatus::Failed) {
    // The solver has said what went wrong in its own lines; a curve it could not follow is no
    // finished one.
    result = -6;
    abortReason = continuationFailure(lastRun.code);
  }
  return finish();
}

void RegisterBifurcationSolver() {
  // The package follows its curves with the continuation solver; without it there is no analysis.
  if (!SolverAvailable(SolverId::Implicit)) {
    RegisterSolver(SolverId::Bifurcation, {});
    return;
  }
  RegisterSolver(SolverId::Bifurcation, [](const RunInputs& inputs, RunControl& control) {
    const int code = linlbf_main(inputs, control);
    SolverOutcome outcome = lastRun;
    outcome.code = code;
    return outcome;
  });
}

void ResetBifurcationState() {
  Linlbf() = LinlbfData{};
  BifurcationSpecialPoint = 0;
  LinlbfPerturbationFlag = 0;
  LinlbfPerturbationIndex = 0;
  lastRun = SolverOutcome{};
  repeatedAtText = 0;
}
