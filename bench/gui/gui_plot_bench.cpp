// The ODE task of a long run (about 100,000 and about 1,000,000 points) two ways:
//   Headless: the headless driver (what vlmrun runs), no windows;
//   Window:   the main window's ODE command with plotting on, every point going to the Edit and
//             View chart (run it under Xvfb: xvfb-run -a build/bin/bench_gui_plot).
// After the runs the ratio Window / Headless of each length is printed next to its target. The
// bench reports; it never fails on a missed target.
#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/main_window.h"
#include "app/model_file_controller.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "app/run_commands_controller.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "tests/support/test_environment.h"

namespace {

constexpr const char* kModel = "brusselator.vmr";
// Run lengths by their time limit: 3300 gives about 100,000 output points, 33000 ten times that.
constexpr int kShortRun = 3300;
constexpr int kLongRun = 33000;
constexpr double kTargetWindowOverHeadless = 1.5;

std::map<std::string, double> secondsPerRun;
std::map<std::string, int> pointsPerRun;

std::string Key(const char* kind, const benchmark::State& state) {
  return std::string(kind) + "/" + std::to_string(state.range(0)) + "/";
}

std::string ModelCopy() {
  static std::string path;
  if (path.empty()) {
    path = testenv::MakeTempDir("bench") + "/" + kModel;
    testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + kModel));
  }
  return path;
}

void Headless(benchmark::State& state) {
  RegisterOdeSolvers();
  int points = 0;
  for (auto _ : state) {
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    std::ostringstream out, err;
    if (RunVlmrun({ModelCopy(), "--task", "ode", "--time", std::to_string(state.range(0))}, out, err) !=
        kVlmrunOk) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    const std::string text = out.str();
    const size_t at = text.find("points: ");
    if (at != std::string::npos) points = std::stoi(text.substr(at + 8));
    ModelOpen = 0;
    FreeModelStore();
    SetModelDataHooks(nullptr);
  }
  state.counters["points"] = points;
  pointsPerRun[Key("Headless", state)] = points;
}

void Window(benchmark::State& state) {
  ScriptedDialogService dialogs;
  ScopedDialogService scope(&dialogs);
  VelmoraProgram program;
  if (!program.Start({})) {
    state.SkipWithError("the program did not start");
    return;
  }
  TfrmMain& w = *program.MainWindow();
  QApplication::processEvents();
  dialogs.fileAnswers.push_back(ModelCopy());
  w.ModelFile().OpenModel();
  w.View().setText("Edit37777", std::to_string(state.range(0)));
  w.View().setActivePage(kPageOde);
  if (program.Windows().allTables) program.Windows().allTables->show();
  QApplication::processEvents();
  for (auto _ : state) {
    w.RunCommands().RunOde();
    // What the user waits for: the final points drawn.
    QApplication::processEvents();
  }
  const int points = program.Windows().allTables ? program.Windows().allTables->Chart(1).totalPoints() : 0;
  state.counters["points"] = points;
  pointsPerRun[Key("Window", state)] = points;
  dialogs.messageAnswers.push_back(MsgNo);
  w.close();
  program.Finish();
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

BENCHMARK(Headless)->Arg(kShortRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Window)->Arg(kShortRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Headless)->Arg(kLongRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Window)->Arg(kLongRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  testenv::Prepare();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  Recorder reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int limit : {kShortRun, kLongRun}) {
    const std::string suffix = "/" + std::to_string(limit) + "/";
    double headless = 0, window = 0;
    for (const auto& [name, seconds] : secondsPerRun) {
      if (name.rfind("Headless" + suffix, 0) == 0) headless = seconds;
      if (name.rfind("Window" + suffix, 0) == 0) window = seconds;
    }
    if (headless > 0 && window > 0)
      std::printf("\npoints: headless %d, window %d\nwindow / headless: %.2f (target at most %.1f)\n",
                  pointsPerRun["Headless" + suffix], pointsPerRun["Window" + suffix], window / headless,
                  kTargetWindowOverHeadless);
  }
  return 0;
}
