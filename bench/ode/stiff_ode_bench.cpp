// The four standard stiff problems and generated mass-action networks (30, 100, 300 and 500 species,
// rates over five decades, end time 10, tolerances 1e-10 and 1e-6) three ways, side by side:
//   (a) the ODE task: the shipped example model opened as the headless driver opens it, checked and
//       run through run_ode_task and the output path with a headless host (a generated network's
//       texts replace those of a shipped model);
//   (b) LSODE on the native C++ right-hand side, called as the ODE run driver calls it (MF 22);
//   (c) CVODE (BDF, dense matrix, difference-quotient Jacobian) on the same native right-hand side.
// Every column uses the model's own tolerance, initial step and end time. After the runs a table
// gives time, steps, f-evaluations, Jacobians and correct digits with the ratios b/c and a/c next
// to their targets. The bench reports; it never fails on a missed target.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/lang/model_language.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/string_helpers.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_runners.h"
#include "engine/lsode/lsode.h"
#include "engine/ode/ode_driver.h"
#include "platform/folders.h"
#include "services/engine_services.h"
#include "tests/engine/lsode/stiff_problems.h"
#include "tests/engine/ode/generated_network.h"

#if VELMORA_HAVE_CVODE
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#endif

namespace {

// The ODE run driver's LSODE call: work arrays sized for the largest model and its step limit.
constexpr int kDriverLrw = 310808;
constexpr int kDriverLiw = 573;
constexpr int kDriverMxstep = 3000000;
constexpr int kDriverMethodFlag = 22;

constexpr double kTargetLsodeOverCvode = 1.5;
constexpr double kTargetTaskOverCvode = 3.0;
constexpr double kTargetNetworkOverCvode = 1.0;       // generated networks of 100 species and more
constexpr double kTargetSmallNetworkOverCvode = 1.5;  // 30 species

// Column names; the table looks the runs up by "<column>/<problem>".
const char* const kTaskColumn = "OdeTask";
const char* const kLsodeColumn = "LsodeNative";
const char* const kCvodeColumn = "CvodeNative";

// A problem with the settings its example model stores, or a generated network with its own.
struct Case {
  stiff::Problem problem{};
  std::string name;
  std::string modelPath;
  const gennet::Network* network = nullptr;
  double taskTarget = kTargetTaskOverCvode;
  double timeLimit = 0;
  double tolerance = 0;
  double initialStep = 0;
  std::string setupError;  // empty when the model opened and matches the native problem
};

std::vector<Case> cases;

const int kGeneratedSpecies[] = {30, 100, 300, 500};
const double kGeneratedTolerances[] = {1e-10, 1e-6};
constexpr double kGeneratedEnd = 10;
constexpr double kGeneratedInitialStep = 1e-6;
std::vector<gennet::Network> networks;  // reserved up front: cases point into it

// The native right-hand side of the generated network being solved (LSODE takes no user data).
const gennet::Network* activeNetwork = nullptr;
void generatedF(int*, double, double* y, double* ydot) {
  activeNetwork->rhs(y, ydot);
}

std::string modelPathOf(const stiff::Problem& problem) {
  std::string file = problem.name;
  std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
  return ProgramFolder() + "/Examples/" + file + ".vmr";
}

bool openModel(const std::string& path) {
  ModelFilePath = path;
  return open_model() == 0 && LastModelReadVerdict() == ModelReadVerdict::Success;
}

void closeModel() {
  FreeModelProgram();
  FreeModelStore();
  ModelOpen = 0;
}

// Opens the case's model; a generated network's texts and settings replace the shipped model's.
bool openCase(const Case& c) {
  if (!openModel(c.modelPath)) return false;
  if (!c.network) return true;
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, c.network->initialText().c_str());
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, c.network->rhsText().c_str());
  ModelOptions.OdeDimension = c.network->n;
  OdeSettings.TimeLimit = c.timeLimit;
  OdeSettings.Tolerance = c.tolerance;
  OdeSettings.InitialStep = c.initialStep;
  RunFlags.FileOutput = 0;
  return WriteModelTextTempFiles();
}

// LSODE at a tight tolerance on the native right-hand side gives a generated network's reference.
std::vector<double> referenceOf(const gennet::Network& network) {
  activeNetwork = &network;
  std::vector<double> rwork(kDriverLrw), y = network.y0;
  std::vector<int> iwork(kDriverLiw);
  rwork[kRworkH0 - 1] = kGeneratedInitialStep;
  iwork[kIworkMxstep - 1] = kDriverMxstep;
  int neq = network.n, istate = 1;
  double t = 0.0, rtol = 1e-13, atol = 1e-13;
  LSODE(generatedF, &neq, y.data(), &t, kGeneratedEnd, 1, &rtol, &atol, 1, &istate, 1, rwork.data(),
        kDriverLrw, iwork.data(), kDriverLiw, nullptr, kDriverMethodFlag, nullptr);
  return y;
}

// Reads each example's settings once, so the native columns run at exactly the model's settings.
void loadCases() {
  for (const stiff::Problem& problem : stiff::All()) {
    Case c;
    c.problem = problem;
    c.modelPath = modelPathOf(problem);
    if (!openModel(c.modelPath)) {
      c.setupError = "cannot open " + c.modelPath;
    } else {
      c.timeLimit = OdeSettings.TimeLimit;
      c.tolerance = OdeSettings.Tolerance;
      c.initialStep = OdeSettings.InitialStep;
      if (ModelOptions.OdeDimension != problem.n)
        c.setupError = "the model's dimension differs from the native problem's";
      if (c.timeLimit != problem.tEnd)
        c.setupError = "the model's end time differs from the native problem's";
    }
    closeModel();
    c.name = problem.name;
    cases.push_back(std::move(c));
  }
  networks.reserve(std::size(kGeneratedSpecies));
  for (int species : kGeneratedSpecies) {
    networks.push_back(gennet::Generate(species));
    const gennet::Network& network = networks.back();
    const std::vector<double> reference = referenceOf(network);
    for (double tolerance : kGeneratedTolerances) {
      Case c;
      c.network = &network;
      c.problem = {"", network.n, generatedF, network.y0, kGeneratedEnd, reference};
      char name[32];
      std::snprintf(name, sizeof name, "Gen%d/%.0e", species, tolerance);
      c.name = name;
      c.modelPath = ProgramFolder() + "/Examples/decay_fit.vmr";
      c.taskTarget = species <= 30 ? kTargetSmallNetworkOverCvode : kTargetNetworkOverCvode;
      c.timeLimit = kGeneratedEnd;
      c.tolerance = tolerance;
      c.initialStep = kGeneratedInitialStep;
      if (!openModel(c.modelPath)) c.setupError = "cannot open " + c.modelPath;
      closeModel();
      cases.push_back(std::move(c));
    }
  }
}

void setCounters(benchmark::State& state, int steps, int fs, int js, double digits) {
  state.counters["steps"] = steps;
  state.counters["f-s"] = fs;
  state.counters["J-s"] = js;
  state.counters["digits"] = digits;
}

// One run of the open model as the ODE command runs it; null on success, else what went wrong.
const char* runOdeTaskOnce(const Case& c) {
  FreeModelProgram();
  ResetParserErrors();
  EnterTaskCode(TaskCode::Ode);
  if (!check_model()) return "the model check failed";
  RunControl control;
  const TaskResult result = run_ode_task(control);
  if (result.status != TaskStatus::Done || FinalX[0] != c.timeLimit)
    return "the ODE task did not reach the end time";
  return nullptr;
}

// The first task of a process pays one-off start costs (tens of milliseconds) that belong to no
// problem; one untimed run takes them before the measurements.
void warmUp() {
  for (const Case& c : cases) {
    if (!c.setupError.empty()) continue;
    HeadlessHost host;
    host.keepOnlyLastPoint = true;
    ScopedEngineHost hostScope(&host);
    if (openCase(c)) runOdeTaskOnce(c);
    closeModel();
    return;
  }
}

// (a) The headless driver's sequence: the output variables as the window takes them, then for every
// run a fresh program and parser report, the model check and the task. Opening the file is set-up
// and not timed.
void RunOdeTask(benchmark::State& state, const Case* c) {
  if (!c->setupError.empty()) return state.SkipWithError(c->setupError.c_str());
  HeadlessHost host;
  host.keepOnlyLastPoint = true;
  ScopedEngineHost hostScope(&host);
  if (!openCase(*c)) return state.SkipWithError("the model did not open");
  CopyFileOutputVariables();
  // A family would run the integration once per member.
  if (FamilySettings.Enabled) {
    closeModel();
    return state.SkipWithError("the model runs a parameter family");
  }

  for (auto _ : state) {
    if (const char* failure = runOdeTaskOnce(*c)) {
      state.SkipWithError(failure);
      break;
    }
  }
  const OdeRunCounts counts = LastOdeRunCounts();
  const std::vector<double> y(FinalX.begin() + 1, FinalX.begin() + 1 + c->problem.n);
  setCounters(state, counts.steps, counts.functionEvaluations, counts.jacobianEvaluations,
              stiff::MixedScd(y, c->problem.reference, 1.0));
  closeModel();
}

// Opening the model as the headless driver does (the store made, the file read, a generated
// network's texts written) and closing it again.
void OpenModelOnly(benchmark::State& state, const Case* c) {
  if (!c->setupError.empty()) return state.SkipWithError(c->setupError.c_str());
  for (auto _ : state) {
    if (!openCase(*c)) return state.SkipWithError("the model did not open");
    closeModel();
  }
}

// (b) LSODE as the driver calls it, without the output path's step callback.
void RunLsodeNative(benchmark::State& state, const Case* c) {
  if (!c->setupError.empty()) return state.SkipWithError(c->setupError.c_str());
  std::vector<double> rwork(kDriverLrw);
  std::vector<int> iwork(kDriverLiw);
  std::vector<double> y;
  activeNetwork = c->network;
  for (auto _ : state) {
    // Only the optional inputs need setting; the integrator initialises the rest on ISTATE 1.
    std::fill(rwork.begin(), rwork.begin() + 20, 0.0);
    std::fill(iwork.begin(), iwork.begin() + 20, 0);
    rwork[kRworkH0 - 1] = c->initialStep;
    iwork[kIworkMxstep - 1] = kDriverMxstep;
    y = c->problem.y0;
    int neq = c->problem.n;
    double t = 0.0, rtol = c->tolerance, atol = c->tolerance;
    int istate = 1;
    LSODE(c->problem.f, &neq, y.data(), &t, c->timeLimit, 1, &rtol, &atol, 1, &istate, 1, rwork.data(),
          kDriverLrw, iwork.data(), kDriverLiw, nullptr, kDriverMethodFlag, nullptr);
    if (istate != 2) {
      state.SkipWithError("LSODE did not reach the end time");
      break;
    }
    benchmark::DoNotOptimize(y.data());
  }
  setCounters(state, iwork[kIworkNst - 1], iwork[kIworkNfe - 1], iwork[kIworkNje - 1],
              stiff::MixedScd(y, c->problem.reference, 1.0));
}

#if VELMORA_HAVE_CVODE
int cvodeRhs(sunrealtype t, N_Vector y, N_Vector ydot, void* data) {
  const stiff::Problem* problem = static_cast<const stiff::Problem*>(data);
  int n = problem->n;
  problem->f(&n, t, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
  return 0;
}

// The solver objects of one problem, made once and re-initialised for every solve, as the LSODE
// column keeps its work arrays.
struct CvodeSolver {
  SUNContext context = nullptr;
  N_Vector y = nullptr;
  SUNMatrix matrix = nullptr;
  SUNLinearSolver linearSolver = nullptr;
  void* memory = nullptr;

  ~CvodeSolver() {
    CVodeFree(&memory);
    if (linearSolver) SUNLinSolFree(linearSolver);
    if (matrix) SUNMatDestroy(matrix);
    if (y) N_VDestroy(y);
    if (context) SUNContext_Free(&context);
  }

  // BDF with a dense direct solver and no Jacobian routine, so CVODE forms it by differences.
  bool make(const Case& c) {
    const int n = c.problem.n;
    if (SUNContext_Create(nullptr, &context) != 0) return false;
    y = N_VNew_Serial(n, context);
    matrix = SUNDenseMatrix(n, n, context);
    memory = CVodeCreate(CV_BDF, context);
    if (!y || !matrix || !memory) return false;
    linearSolver = SUNLinSol_Dense(y, matrix, context);
    load(c);
    return linearSolver && CVodeInit(memory, cvodeRhs, 0.0, y) == CV_SUCCESS &&
           CVodeSetUserData(memory, const_cast<stiff::Problem*>(&c.problem)) == CV_SUCCESS &&
           CVodeSStolerances(memory, c.tolerance, c.tolerance) == CV_SUCCESS &&
           CVodeSetLinearSolver(memory, linearSolver, matrix) == CV_SUCCESS &&
           CVodeSetMaxNumSteps(memory, kDriverMxstep) == CV_SUCCESS;
  }

  void load(const Case& c) { std::copy(c.problem.y0.begin(), c.problem.y0.end(), N_VGetArrayPointer(y)); }
};

// (c) CVODE on the native right-hand side. Its f-evaluations include those of the difference
// Jacobian, as LSODE's count does.
void RunCvodeNative(benchmark::State& state, const Case* c) {
  if (!c->setupError.empty()) return state.SkipWithError(c->setupError.c_str());
  activeNetwork = c->network;
  CvodeSolver solver;
  if (!solver.make(*c)) return state.SkipWithError("CVODE could not be set up");
  for (auto _ : state) {
    solver.load(*c);
    sunrealtype t = 0.0;
    if (CVodeReInit(solver.memory, 0.0, solver.y) != CV_SUCCESS ||
        CVodeSetInitStep(solver.memory, c->initialStep) != CV_SUCCESS ||
        CVode(solver.memory, c->timeLimit, solver.y, &t, CV_NORMAL) < 0) {
      state.SkipWithError("CVODE did not reach the end time");
      break;
    }
    benchmark::DoNotOptimize(N_VGetArrayPointer(solver.y));
  }
  long steps = 0, fs = 0, differenceFs = 0, js = 0;
  CVodeGetNumSteps(solver.memory, &steps);
  CVodeGetNumRhsEvals(solver.memory, &fs);
  CVodeGetNumLinRhsEvals(solver.memory, &differenceFs);
  CVodeGetNumJacEvals(solver.memory, &js);
  const double* end = N_VGetArrayPointer(solver.y);
  const std::vector<double> y(end, end + c->problem.n);
  setCounters(state, static_cast<int>(steps), static_cast<int>(fs + differenceFs), static_cast<int>(js),
              stiff::MixedScd(y, c->problem.reference, 1.0));
}
#endif

// The figures of one run, kept for the table.
struct Measured {
  double milliseconds = 0;
  double steps = 0, fs = 0, js = 0, digits = 0;
};

// Prints the usual console lines and keeps every run's figures for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the problem.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      Measured m;
      m.milliseconds = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                       benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto counter = [&](const char* name) {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0.0 : found->second.value;
      };
      m.steps = counter("steps");
      m.fs = counter("f-s");
      m.js = counter("J-s");
      m.digits = counter("digits");
      measured_[run.run_name.function_name] = m;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printTable(std::FILE* out) const {
    std::fprintf(
        out,
        "\nStiff problems at the example models' settings; time per solve in ms (real time), digits = "
        "mixed significant correct digits at the end.\n"
        "CVODE's f-s include its difference-quotient Jacobian's evaluations, as LSODE's do.\n\n");
    std::fprintf(out, "%-12s %-5s | %-35s | %-35s | %-35s | %-12s | %-12s\n", "", "", "(a) ODE task",
                 "(b) LSODE native, MF 22", "(c) CVODE native, BDF dense DQ", "b/c", "a/c");
    std::fprintf(out, "%-12s %-5s |", "", "tol");
    for (int i = 0; i < 3; ++i)
      std::fprintf(out, " %8s %6s %7s %5s %4s |", "ms", "steps", "f-s", "J-s", "dig");
    std::fprintf(out, " %-12s | %-12s\n", "(target 1.5)", "(target)");
    for (const Case& c : cases) {
      std::fprintf(out, "%-12s %5.0e |", c.name.c_str(), c.tolerance);
      const Measured* columns[3] = {find(kTaskColumn, c), find(kLsodeColumn, c), find(kCvodeColumn, c)};
      for (const Measured* m : columns) {
        if (m)
          std::fprintf(out, " %8.3f %6.0f %7.0f %5.0f %4.1f |", m->milliseconds, m->steps, m->fs, m->js,
                       m->digits);
        else
          std::fprintf(out, " %8s %6s %7s %5s %4s |", "-", "-", "-", "-", "-");
      }
      std::fprintf(out, " %-12s | %-12s\n", ratio(columns[1], columns[2], kTargetLsodeOverCvode).c_str(),
                   ratio(columns[0], columns[2], c.taskTarget).c_str());
    }
#if !VELMORA_HAVE_CVODE
    std::fprintf(out, "\nCVODE was not found when this bench was built: no CVODE column and no ratios.\n");
#endif
  }

 private:
  std::map<std::string, Measured> measured_;

  const Measured* find(const char* column, const Case& c) const {
    const auto found = measured_.find(std::string(column) + "/" + c.name);
    return found == measured_.end() ? nullptr : &found->second;
  }

  static std::string ratio(const Measured* numerator, const Measured* denominator, double target) {
    if (!numerator || !denominator || denominator->milliseconds <= 0) return "-";
    const double value = numerator->milliseconds / denominator->milliseconds;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", value, value <= target ? "met" : "missed");
    return text;
  }
};

void registerBenchmarks() {
  for (const Case& c : cases)
    if (c.network && c.network->n == kGeneratedSpecies[0] && c.tolerance == kGeneratedTolerances[0])
      benchmark::RegisterBenchmark(("OpenModel/" + c.name).c_str(), OpenModelOnly, &c)
          ->Unit(benchmark::kMillisecond);
  for (const Case& c : cases) {
    const std::string& name = c.name;
    benchmark::RegisterBenchmark((std::string(kTaskColumn) + "/" + name).c_str(), RunOdeTask, &c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(kLsodeColumn) + "/" + name).c_str(), RunLsodeNative, &c)
        ->Unit(benchmark::kMillisecond);
#if VELMORA_HAVE_CVODE
    benchmark::RegisterBenchmark((std::string(kCvodeColumn) + "/" + name).c_str(), RunCvodeNative, &c)
        ->Unit(benchmark::kMillisecond);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::fprintf(stderr, "bench_stiff_ode: %s\n", error.c_str());
    return 1;
  }
  {
    // The services as in the program. The task folders are the program folder's only, so the bench
    // does not create and seed the user's work folder.
    EngineServicesOptions options;
    options.taskFolders = StringList{ProgramFolder()};
    ScopedEngineServices services(options);
    loadCases();
    warmUp();
    registerBenchmarks();
    // Colour only on a terminal, so a saved report stays plain text.
    TableReporter reporter(isatty(fileno(stdout)) ? TableReporter::OO_ColorTabular
                                                  : TableReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable(stdout);
    closeModel();
  }
  benchmark::Shutdown();
  RemovePrivateTempFolder();
  return 0;
}
