// The ODE task of a long run (about 100,000 and about 1,000,000 points) two ways:
//   Headless: the headless driver (what vlmrun runs), no windows;
//   Window:   the main window's ODE command with plotting on, every point going to the Edit and
//             View chart (run it under Xvfb: xvfb-run -a build/bin/bench_gui_plot).
// Each side of each length runs in a fresh process of this program (a run after another in the same
// process inherits its heap and caches: a headless run after a window run took three times as
// long). After the runs the ratio Window / Headless of each length is printed next to its target.
// The bench reports; it never fails on a missed target.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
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

// Page faults of this process so far: a page touched for the first time is dear on some machines,
// and each side's count per run shows how much fresh memory it touched.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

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
  const long faults = PageFaults();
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
  state.counters["faults"] =
      static_cast<double>(PageFaults() - faults) / static_cast<double>(state.iterations());
  pointsPerRun[Key("Headless", state)] = points;
}

// Until the display server has shown the windows and their first paint is done (at most a few
// seconds).
void WaitUntilShown(std::initializer_list<QWidget*> windows) {
  QElapsedTimer waited;
  waited.start();
  auto shown = [&] {
    for (QWidget* window : windows)
      if (window && !(window->windowHandle() && window->windowHandle()->isExposed())) return false;
    return true;
  };
  while (!shown() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::processEvents();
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
  // The run starts with both windows on screen and drawn, as a user starts it: a window's first
  // paint is not the run's.
  WaitUntilShown({&w, program.Windows().allTables});
  const long faults = PageFaults();
  for (auto _ : state) {
    w.RunCommands().RunOde();
    // What the user waits for: the final points drawn.
    QApplication::processEvents();
  }
  const int points = program.Windows().allTables ? program.Windows().allTables->Chart(1).totalPoints() : 0;
  state.counters["points"] = points;
  state.counters["faults"] =
      static_cast<double>(PageFaults() - faults) / static_cast<double>(state.iterations());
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

namespace {

// Set in the processes this program starts for one side of one length.
constexpr const char* kChildVariable = "VELMORA_PLOT_BENCH_CHILD";

// One side of one length, in this process: the console output, then a line "result NAME SECONDS
// POINTS" for the parent.
int RunOneSide(int argc, char** argv) {
  testenv::Prepare();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  Recorder reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [name, seconds] : secondsPerRun) {
    const std::string kind = name.substr(0, name.find('/'));
    const std::string key =
        kind + "/" + name.substr(kind.size() + 1, name.find('/', kind.size() + 1) - kind.size() - 1) + "/";
    std::printf("result %s %.6f %d\n", key.c_str(), seconds, pointsPerRun[key]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChildVariable)) return RunOneSide(argc, argv);
  QCoreApplication app(argc, argv);
  QStringList passed;
  for (int i = 1; i < argc; ++i) passed << QString::fromLocal8Bit(argv[i]);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kChildVariable, "1");
  for (int limit : {kShortRun, kLongRun}) {
    const std::string suffix = "/" + std::to_string(limit) + "/";
    for (const char* kind : {"Headless", "Window"}) {
      QProcess child;
      child.setProcessEnvironment(environment);
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QCoreApplication::applicationFilePath(),
                  QStringList(passed)
                      << QString::fromStdString("--benchmark_filter=^" + std::string(kind) + suffix));
      if (!child.waitForStarted() || !child.waitForFinished(-1)) {
        std::fprintf(stderr, "bench_gui_plot: the %s run did not finish\n", kind);
        continue;
      }
      std::istringstream lines(child.readAllStandardOutput().toStdString());
      for (std::string line; std::getline(lines, line);) {
        // The console's colour codes may precede the line.
        const std::size_t at = line.find("result ");
        std::istringstream words(at == std::string::npos ? std::string() : line.substr(at));
        std::string tag, key;
        double seconds = 0;
        int points = 0;
        if (words >> tag >> key >> seconds >> points) {
          secondsPerRun[key] = seconds;
          pointsPerRun[key] = points;
          line.resize(at);
        }
        std::cout << line << "\n";
      }
      std::cout.flush();
    }
    const double headless = secondsPerRun["Headless" + suffix], window = secondsPerRun["Window" + suffix];
    if (headless > 0 && window > 0)
      std::printf("\npoints: headless %d, window %d\nwindow / headless: %.2f (target at most %.1f)\n\n",
                  pointsPerRun["Headless" + suffix], pointsPerRun["Window" + suffix], window / headless,
                  kTargetWindowOverHeadless);
    std::fflush(stdout);
  }
  return 0;
}
