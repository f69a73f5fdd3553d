// A three-parameter Levenberg-Marquardt fit of a ten-species ODE model to five experiments of twenty
// points, through the fitter task as the program runs it: wall time, objective evaluations and ODE
// steps. The data are the model's own values at the true parameters with a fixed noise sequence,
// rounded as the experimental data file stores them, and are also written to a CSV file (first
// argument, default fit_bench_data.csv) that bench/fit/fit_scipy.py fits with SciPy for the
// side-by-side figures.
//
// The model: a chain X1 -> X2 -> ... -> X10 -> (out) with v1 = k1 X1, v_i = k2 X_i / (1 + X_i) for
// i = 2..9 and v10 = k3 X10. Experiment e starts with X1 = e and observes X[2e] at t = 0.5 .. 10.
//
// Two runs: the fitter page's default starting lambda (1,000,000) and the published 0.001.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/experimental_data.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/ode/fit_hooks.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/task_runners.h"
#include "platform/folders.h"
#include "services/engine_services.h"

namespace {

constexpr int kExperiments = 5;
constexpr int kPoints = 20;
constexpr double kTrue[] = {0, 0.8, 1.5, 0.3};
constexpr double kStart[] = {0, 0.5, 1.0, 0.5};
constexpr double kNoise = 0.01;  // relative
// The ODE tolerance (relative and absolute) of the fit's runs; the SciPy script uses the same.
constexpr double kTolerance = 1e-10;

std::string dataPath = "fit_bench_data.csv";

struct Outcome {
  const char* label = "";
  double lambda = 0;
  double seconds = 0, objective = 0;
  long evaluations = 0, steps = 0;
  double k[4] = {};
  bool ok = false;
};
std::vector<Outcome> outcomes;

std::string initialValues(const double* k) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "X[" + std::to_string(i) + "] = 0;\n";
  for (int j = 1; j <= 3; ++j) text += FormatText("k%d = %.17g;\n", j, k[j]);
  return text;
}

const char* const kRightHandSides =
    "v1 = k1*X[1];\n"
    "v2 = k2*X[2]/(1 + X[2]);\nv3 = k2*X[3]/(1 + X[3]);\nv4 = k2*X[4]/(1 + X[4]);\n"
    "v5 = k2*X[5]/(1 + X[5]);\nv6 = k2*X[6]/(1 + X[6]);\nv7 = k2*X[7]/(1 + X[7]);\n"
    "v8 = k2*X[8]/(1 + X[8]);\nv9 = k2*X[9]/(1 + X[9]);\nv10 = k3*X[10];\n"
    "F[1] = -v1;\nF[2] = v1 - v2;\nF[3] = v2 - v3;\nF[4] = v3 - v4;\nF[5] = v4 - v5;\n"
    "F[6] = v5 - v6;\nF[7] = v6 - v7;\nF[8] = v7 - v8;\nF[9] = v8 - v9;\nF[10] = v9 - v10;\n";

bool setUp(std::string& error) {
  // The shipped decay example supplies a model file with a fit set-up; its texts are replaced.
  const std::string model = PrivateTempFolder() + "/fit_bench.vmr";
  std::error_code copyError;
  if (!std::filesystem::copy_file(ProgramFolder() + "/Examples/decay_fit.vmr", model,
                                  std::filesystem::copy_options::overwrite_existing, copyError)) {
    error = "cannot copy the decay example";
    return false;
  }
  ModelFilePath = model;
  if (open_model() != 0) {
    error = "cannot open the model";
    return false;
  }
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, initialValues(kTrue).c_str());
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, kRightHandSides);
  Store().text(kFitConditionsSlot)[0] = '\0';
  ModelOptions.OdeDimension = 10;
  OdeSettings.Tolerance = kTolerance;
  OdeSettings.InitialStep = 0.01;
  OdeSettings.TimeLimit = 10;
  OdeSettings.OdeMode = 0;
  RunFlags.FileOutput = 0;
  RunFlags.TransferLastPoint = 0;
  FitterSettings = FitterSettingsRecord();
  FitterSettings.UseExperimentalData = 1;
  FitterSettings.AbsoluteFitting = 1;
  FitterSettings.LeastSquares = 1;
  FitterSettings.Method = kFitLevenbergMarquardt;
  reset_optimization_options();
  OptimizationOptions.WarnAtLimits = 0;
  FitParameterTableRecord& t = FitParameterTable;
  t.Count = t.ActiveCount = 3;
  for (int j = 1; j <= 3; ++j) {
    CopyToField(t.Names[j], "k" + std::to_string(j));
    t.Lower[j] = 1e-3;
    t.Upper[j] = 100;
    t.Steps[j] = 0.05;
  }
  t.MinimumDesired = 1e-12;
  t.MinimumStep = 1e-3;

  ExperimentalDataBlock& data = *Store().ExperimentalData;
  data = ExperimentalDataBlock();
  data.ExperimentCount = kExperiments;
  for (int e = 1; e <= kExperiments; ++e) {
    data.PointCount[e] = kPoints;
    data.Type[e] = 1;
    data.UseFlag[e] = 1;
    CopyToField(data.VariableName[e], "X[0]");
    CopyToField(data.Title[e], "X[" + std::to_string(2 * e) + "]");
    for (int j = 1; j <= kNamedValues; ++j) CopyToField(data.ValueNames[e][j], "tmp");
    CopyToField(data.ValueNames[e][1], "X[1]");
    data.Values[e][1] = e;
    for (int k = 1; k <= kPoints; ++k) {
      const int p = PointIndex(e, k);
      data.X[p] = 0.5 * k;
      data.Weight[p] = 1.0;
    }
  }
  CopyToField(ModelOptions.ExperimentalDataFileName, "fit_bench.dat");

  // The data: a fit without active parameters only evaluates the objective at the model's values
  // (the true parameters), which leaves the model's value of every point.
  t.ActiveCount = 0;
  if (!WriteModelTextTempFiles() || !WriteExperimentalDataFile(ExperimentalDataFilePath(), &error))
    return false;
  RunControl control;
  if (run_fit_task(control).status != TaskStatus::Done || FitRunState.UsedPoints != kExperiments * kPoints) {
    error = "the model does not reach the data points";
    return false;
  }
  t.ActiveCount = 3;
  std::FILE* csv = std::fopen(dataPath.c_str(), "w");
  if (!csv) {
    error = "cannot write " + dataPath;
    return false;
  }
  std::fprintf(csv, "experiment,x1,observed,t,y\n");
  int n = 0;
  for (int e = 1; e <= kExperiments; ++e)
    for (int k = 1; k <= kPoints; ++k, ++n) {
      const int p = PointIndex(e, k);
      const double noisy = FitResiduals.ModelValue[p] * (1 + kNoise * std::sin(1.7 * n * n + 0.3));
      // Rounded as the data file stores it ("%e"), so that both fits see the same numbers.
      data.Y[p] = std::strtod(FormatText("%e", noisy).c_str(), nullptr);
      std::fprintf(csv, "%d,%d,%d,%.17g,%.17g\n", e, e, 2 * e, data.X[p], data.Y[p]);
    }
  if (std::fclose(csv) != 0) {
    error = "cannot write " + dataPath;
    return false;
  }
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, initialValues(kStart).c_str());
  return WriteModelTextTempFiles() && WriteExperimentalDataFile(ExperimentalDataFilePath(), &error);
}

void BM_LevenbergMarquardtTenSpecies(benchmark::State& state, const char* label, double lambda) {
  Outcome outcome;
  outcome.label = label;
  outcome.lambda = lambda;
  for (auto _ : state) {
    FitterSettings.Lambda = lambda;
    FreeModelProgram();
    ResetParserErrors();
    const auto started = std::chrono::steady_clock::now();
    RunControl control;
    const TaskResult result = run_fit_task(control);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.ok = result.status == TaskStatus::Done;
    outcome.evaluations = FitRunState.ObjectiveEvaluations;
    outcome.steps = FitRunState.OdeSteps;
    outcome.objective = FitRunState.LastObjective;
    for (int j = 1; j <= 3; ++j) outcome.k[j] = GetVariable("k" + std::to_string(j));
  }
  state.counters["evaluations"] = static_cast<double>(outcome.evaluations);
  state.counters["ode_steps"] = static_cast<double>(outcome.steps);
  state.counters["objective"] = outcome.objective;
  outcomes.push_back(outcome);
}
BENCHMARK_CAPTURE(BM_LevenbergMarquardtTenSpecies, default_lambda, "default lambda", 1e6)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevenbergMarquardtTenSpecies, published_lambda, "lambda 0.001", 1e-3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc > 1 && argv[1][0] != '-') {
    dataPath = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::fprintf(stderr, "bench_fit: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    EngineServicesOptions options;
    options.taskFolders = StringList{ProgramFolder()};
    ScopedEngineServices services(options);
    HeadlessHost host;
    host.keepOnlyLastPoint = true;
    ScopedEngineHost hostScope(&host);
    if (setUp(error)) {
      benchmark::RunSpecifiedBenchmarks();
      std::printf(
          "\nLevenberg-Marquardt, 10 species, 3 parameters, %d experiments x %d points, ODE tolerance %g\n",
          kExperiments, kPoints, kTolerance);
      for (const Outcome& o : outcomes) {
        std::printf("%s (%g): finished %s  wall time %.3f s  objective evaluations %ld  ODE steps %ld\n",
                    o.label, o.lambda, o.ok ? "yes" : "no", o.seconds, o.evaluations, o.steps);
        std::printf("  objective %.17g\n  k1 %.17g  k2 %.17g  k3 %.17g\n", o.objective, o.k[1], o.k[2],
                    o.k[3]);
      }
      std::printf("data: %s; compare: /usr/bin/python3 bench/fit/fit_scipy.py %s\n", dataPath.c_str(),
                  dataPath.c_str());
    } else {
      std::fprintf(stderr, "bench_fit: %s\n", error.c_str());
      status = 1;
    }
  }
  benchmark::Shutdown();
  RemovePrivateTempFolder();
  return status;
}
