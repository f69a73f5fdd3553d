// Whole-process CPU time (user + system of the waited-for child and its own children, as getrusage
// reports them) of short vlmrun runs, where start-up is most of the cost:
//   ode30      a 30-species model integrated with --time 0,
//   fba95      flux balance analysis of a generated network of 95 reactions and 72 compounds
//              (vlmrun and the lp_solve it starts),
//   lp_solve   lp_solve alone on the linear program vlmrun writes for that network,
//   gen30      the generated 30-species network of bench_stiff_ode (gennet::Generate) integrated
//              to time 10 at tolerance 1e-10 by vlmrun's ODE task,
//   cvode30    the same network, end time, tolerances and initial step in the reference
//              integrator's own small program (cvode_network: CVODE, BDF, dense direct solver);
//              both reach the same final state (checked at start), so gen30 / cvode30 compares
//              whole processes doing the same work,
// fba95 over lp_solve is also measured with the two run one after the other in each iteration, so
// that both see the same moment of a shared machine: the median ratio and its quartiles;
// and, through the library entry point the tests use, the CPU time of the first and of the third
// ODE run in one fresh process, with the page faults of each. The models are generated at start in a child
// process, so that this process has made no column or store when it forks the in-process runs.
// VLMRUN=/path/to/vlmrun measures another build of the program (an older one, for comparison).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "engine/fba/flux_balance.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "platform/folders.h"
#include "services/engine_services.h"
#include "tests/engine/ode/generated_network.h"

extern char** environ;

namespace {

std::string workFolder;
std::string odeModel, fbaModel, fbaProgram, networkModel;

// The generated network both integrators solve.
constexpr int kNetworkSpecies = 30;
const char* const kNetworkTolerance = "1e-10";
const char* const kNetworkEnd = "10";
constexpr double kNetworkInitialStep = 1e-6;

#ifdef CVODE_NETWORK_PATH
constexpr bool kHaveCvode = true;
const char* const kCvodeNetworkPath = CVODE_NETWORK_PATH;
#else
constexpr bool kHaveCvode = false;
const char* const kCvodeNetworkPath = "";
#endif

std::string vlmrunPath() {
  const char* chosen = std::getenv("VLMRUN");
  return chosen && *chosen ? chosen : VLMRUN_PATH;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs the program with its output discarded, in the work folder; the CPU seconds of the process
// and of everything it waited for, or -1 when it could not run or failed.
double childCpu(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program and returns what it printed on its standard output; empty when it failed.
std::string childOutput(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; started == 0 && (got = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  return text;
}

// The values of the "X[i] = value" lines of a program's output, X[1] first; empty when one is missing.
std::vector<double> finalState(const std::string& output, int n) {
  std::vector<double> x;
  for (int i = 1; i <= n; ++i) {
    const std::string key = "X[" + std::to_string(i) + "] = ";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return {};
    x.push_back(std::strtod(output.c_str() + at + key.size(), nullptr));
  }
  return x;
}

// A network of compounds and reactions, each reaction turning one or two compounds into one or two
// others (mass action), with a fixed seed.
void buildNetwork(int compounds, int reactions) {
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  std::mt19937 random(static_cast<unsigned>(compounds * 1000 + reactions));
  path.N1 = reactions;
  path.N2 = compounds;
  for (int c = 1; c <= compounds; ++c) {
    const std::string name = "C" + std::to_string(c);
    CopyToField(path.CompoundNames[c], name.c_str());
    CopyToField(path.CompoundVariableNames[c], name.c_str());
    path.CompoundConcentration[c] = 1.0 + c % 7;
    Store().DesignerTables->CompoundRateClass[c] = 1;
  }
  for (int r = 1; r <= reactions; ++r) {
    CopyToField(path.ReactionNames[r], ("R" + std::to_string(r)).c_str());
    path.MechanismIndex[r] = 0;
    for (int c = 1; c <= compounds; ++c) S[r][c] = 0;
    const int sides = 1 + static_cast<int>(random() % 2);
    for (int k = 0; k < sides; ++k) S[r][1 + random() % compounds] = -1;
    for (int k = 0; k < sides; ++k) {
      const int c = 1 + static_cast<int>(random() % compounds);
      if (S[r][c] == 0) S[r][c] = 1;
    }
  }
}

// Saves the open model under path; false when the save failed.
bool saveAs(const std::string& path) {
  SaveAsPath = path;
  return save_model_as() == 0;
}

// The generated models and the linear program, made in this process (run as a child).
bool generateModels() {
  ScopedEngineServices services;
  ModelFilePath = BLANK_MODEL;
  if (open_model() != 0) return false;
  buildNetwork(30, 30);
  if (!saveAs(workFolder + "/net30.vmr")) return false;

  FreeModelStore();
  ModelFilePath = BLANK_MODEL;
  if (open_model() != 0) return false;
  buildNetwork(72, 95);
  FbaDataBlock& fba = *Store().FbaData;
  // Six compounds taken up (at most 10 each), four given out, every reaction bounded: the program
  // is feasible (no flux at all) and bounded, and the solver has a real optimum to find.
  for (int c = 1; c <= 10; ++c) {
    fba.Compound[c].External = 1;
    fba.Compound[c].ExchangeDirection = c <= 6 ? -1 : 1;
    if (c <= 6) {
      fba.Compound[c].Exchange.UseUpper = 1;
      fba.Compound[c].Exchange.Upper = 10;
    }
  }
  for (int r = 1; r <= 95; ++r) {
    fba.Internal[r].UseUpper = 1;
    fba.Internal[r].Upper = 100;
  }
  for (int c = 11; c <= 72; c += 7) fba.Compound[c].BiomassComposition = 1;
  if (!saveAs(fbaModel)) return false;
  if (write_fba_equations(FbaFiles{fbaProgram, workFolder + "/fba.out"}) != 0) return false;

  // The generated network's texts and settings in a shipped ODE model, as bench_stiff_ode runs it.
  FreeModelStore();
  ModelFilePath = ProgramFolder() + "/Examples/decay_fit.vmr";
  if (open_model() != 0) return false;
  const gennet::Network network = gennet::Generate(kNetworkSpecies);
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, network.initialText().c_str());
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, network.rhsText().c_str());
  ModelOptions.OdeDimension = network.n;
  OdeSettings.TimeLimit = std::strtod(kNetworkEnd, nullptr);
  OdeSettings.Tolerance = std::strtod(kNetworkTolerance, nullptr);
  OdeSettings.InitialStep = kNetworkInitialStep;
  RunFlags.FileOutput = 0;
  return saveAs(networkModel);
}

// Both integrators reach the same final state of the network, to 6 digits (the tolerance is 1e-10
// in each; they take different steps).
bool sameNetworkResult(std::string* why) {
  const std::vector<double> ours =
      finalState(childOutput({vlmrunPath(), networkModel, "--task", "ode"}), kNetworkSpecies);
  if (ours.empty()) {
    *why = "vlmrun did not print the network's final state";
    return false;
  }
  if (!kHaveCvode) return true;
  const std::vector<double> theirs = finalState(
      childOutput({kCvodeNetworkPath, std::to_string(kNetworkSpecies), kNetworkTolerance, kNetworkEnd}),
      kNetworkSpecies);
  if (theirs.empty()) {
    *why = "the CVODE program did not print the network's final state";
    return false;
  }
  for (int i = 0; i < kNetworkSpecies; ++i) {
    if (std::fabs(ours[i] - theirs[i]) > 1e-6 * std::max(std::fabs(theirs[i]), 1e-3)) {
      char text[160];
      std::snprintf(text, sizeof text, "the final states differ: X[%d] = %.10g (vlmrun), %.10g (CVODE)",
                    i + 1, ours[i], theirs[i]);
      *why = text;
      return false;
    }
  }
  return true;
}

// The ODE model: the 30-compound network with the texts the metabolic designer writes.
bool designOdeModel() {
  return childCpu({vlmrunPath(), workFolder + "/net30.vmr", "--create", "metabolic", "--save", odeModel}) >=
         0;
}

void BM_Process(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  std::vector<std::string> args;
  if (which == 0) args = {vlmrunPath(), odeModel, "--task", "ode", "--time", "0"};
  if (which == 1) args = {vlmrunPath(), fbaModel, "--task", "fba"};
  if (which == 2) args = {"lp_solve", "-S4", fbaProgram};
  if (which == 3) args = {vlmrunPath(), networkModel, "--task", "ode"};
  if (which == 4) {
    if (!kHaveCvode) return state.SkipWithError("built without CVODE");
    args = {kCvodeNetworkPath, std::to_string(kNetworkSpecies), kNetworkTolerance, kNetworkEnd};
  }
  for (auto _ : state) {
    const double cpu = childCpu(args);
    if (cpu < 0) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(cpu);
  }
}

// fba95 and lp_solve alone, one after the other in every iteration: the ratio of their CPU times.
void BM_FbaOverLpSolve(benchmark::State& state) {
  std::vector<double> ratios;
  for (auto _ : state) {
    const double fba = childCpu({vlmrunPath(), fbaModel, "--task", "fba"});
    const double alone = childCpu({"lp_solve", "-S4", fbaProgram});
    if (fba < 0 || alone <= 0) {
      state.SkipWithError("a run failed");
      return;
    }
    ratios.push_back(fba / alone);
    state.SetIterationTime(fba);
  }
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&ratios](double q) {
    return ratios[static_cast<std::size_t>(q * (ratios.size() - 1) + 0.5)];
  };
  state.counters["ratio_q1"] = at(0.25);
  state.counters["ratio_median"] = at(0.5);
  state.counters["ratio_q3"] = at(0.75);
}

// In a fresh child: the CPU seconds of three ODE runs one after another, through RunVlmrun.
void BM_FirstAndThirdRun(benchmark::State& state) {
  double first = 0, third = 0, firstFaults = 0, thirdFaults = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      double runs[6] = {-1, -1, -1, 0, 0, 0};
      {
        ScopedEngineServices services;
        for (int run = 0; run < 3; ++run) {
          double& cpu = runs[run];
          rusage before{}, after{};
          getrusage(RUSAGE_SELF, &before);
          std::ostringstream out, err;
          const int status = RunVlmrun({odeModel, "--task", "ode", "--time", "0"}, out, err);
          getrusage(RUSAGE_SELF, &after);
          cpu = status == kVlmrunOk ? seconds(after.ru_utime) - seconds(before.ru_utime) +
                                          seconds(after.ru_stime) - seconds(before.ru_stime)
                                    : -1;
          runs[3 + run] = static_cast<double>(after.ru_minflt - before.ru_minflt);
        }
      }
      const bool written = write(fds[1], runs, sizeof runs) == static_cast<ssize_t>(sizeof runs);
      _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double runs[6] = {-1, -1, -1, 0, 0, 0};
    const bool read = ::read(fds[0], runs, sizeof runs) == static_cast<ssize_t>(sizeof runs);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || runs[0] < 0 || runs[2] < 0) {
      state.SkipWithError("a run in the child failed");
      return;
    }
    first += runs[0];
    third += runs[2];
    firstFaults += runs[3];
    thirdFaults += runs[5];
    state.SetIterationTime(runs[0]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_ms"] = first / n * 1e3;
  state.counters["third_ms"] = third / n * 1e3;
  state.counters["first_page_faults"] = firstFaults / n;
  state.counters["third_page_faults"] = thirdFaults / n;
}

}  // namespace

BENCHMARK(BM_Process)
    ->ArgName("ode30_fba95_lpsolve_gen30_cvode30")
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Iterations(21)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FbaOverLpSolve)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstAndThirdRun)
    ->UseManualTime()
    ->Iterations(15)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::fprintf(stderr, "bench_vlmrun_startup: %s\n", error.c_str());
    return 1;
  }
  workFolder = PrivateTempFolder();
  odeModel = workFolder + "/ode30.vmr";
  fbaModel = workFolder + "/fba95.vmr";
  fbaProgram = workFolder + "/fba95.lp";
  networkModel = workFolder + "/gen30.vmr";
  // vlmrun writes its files next to the models; the runs start in the work folder.
  SetCurrentFolder(workFolder);
  const pid_t generator = fork();
  if (generator == 0) _exit(generateModels() ? 0 : 1);
  int status = 0;
  waitpid(generator, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !designOdeModel()) {
    std::fprintf(stderr, "bench_vlmrun_startup: the models could not be generated in %s\n",
                 workFolder.c_str());
    RemovePrivateTempFolder();
    return 1;
  }
  std::string why;
  if (!sameNetworkResult(&why)) {
    std::fprintf(stderr, "bench_vlmrun_startup: %s\n", why.c_str());
    RemovePrivateTempFolder();
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemovePrivateTempFolder();
  return 0;
}
