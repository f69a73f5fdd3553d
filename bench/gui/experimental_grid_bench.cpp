// The experimental-data grid at full capacity (52 experiments of 300 points with 52 named values
// each) on the main window's page: filling the grid from the data store (ModelToForm's fill, then
// the view's repaint) and reading it back into the store (FormToModel's read). Run it under Xvfb:
// xvfb-run -a build/bin/bench_experimental_grid. The page must stay responsive: each step is
// compared with its target (0.2 s) after the runs; the bench reports, it never fails.
#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>

#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "app/main_window.h"
#include "app/model_file_controller.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "platform/dialogs.h"
#include "tests/support/test_environment.h"

namespace {

constexpr double kTargetSeconds = 0.2;
std::map<std::string, double> secondsPerRun;

ScriptedDialogService dialogs;
VelmoraProgram* program = nullptr;

TfrmMain& Window() {
  static bool started = false;
  if (!started) {
    started = true;
    SetDialogService(&dialogs);
    program = new VelmoraProgram;
    program->Start({});
    QApplication::processEvents();
    const std::string path = testenv::MakeTempDir("gridbench") + "/decay_fit.vmr";
    testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
    dialogs.fileAnswers.push_back(path);
    program->MainWindow()->ModelFile().OpenModel();
    program->MainWindow()->View().setActivePage(kPageExperimental);
    QApplication::processEvents();
  }
  return *program->MainWindow();
}

// Every experiment and point of the store in use.
void FillStoreToCapacity() {
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    data.PointCount[e] = kPointsPerExperiment;
    data.Type[e] = 1;
    data.UseFlag[e] = 1;
    CopyToField(data.VariableName[e], "X[0]");
    CopyToField(data.Title[e], "A");
    for (int j = 1; j <= kNamedValues; ++j) {
      CopyToField(data.ValueNames[e][j], "k" + std::to_string(j));
      data.Values[e][j] = 0.001 * j + e;
    }
    for (int p = 1; p <= kPointsPerExperiment; ++p) {
      const int i = PointIndex(e, p);
      data.X[i] = 0.5 * p;
      data.Y[i] = 1.0 / (p + e);
      data.Weight[i] = 1;
      data.Deviation[i] = 0.01 * p;
    }
  }
}

void FillGrid(benchmark::State& state) {
  TfrmMain& w = Window();
  for (auto _ : state) {
    state.PauseTiming();
    FillStoreToCapacity();
    state.ResumeTiming();
    FillExperimentalGrid(w.View());
    // What the user waits for: the page repainted.
    QApplication::processEvents();
  }
}

void ReadGrid(benchmark::State& state) {
  TfrmMain& w = Window();
  FillStoreToCapacity();
  FillExperimentalGrid(w.View());
  QApplication::processEvents();
  for (auto _ : state) ReadExperimentalGrid(w.View());
  state.counters["points"] = Store().ExperimentalData->PointCount[52] * 52.0;
}

class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        secondsPerRun[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(FillGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(ReadGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
  testenv::Prepare();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  Recorder reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& [name, seconds] : secondsPerRun)
    std::printf("%s: %.3f s (target under %.1f s)\n", name.c_str(), seconds, kTargetSeconds);
  if (program) {
    dialogs.messageAnswers.push_back(MsgNo);
    program->MainWindow()->close();
    program->Finish();
    delete program;
  }
  SetDialogService(nullptr);
  return 0;
}
