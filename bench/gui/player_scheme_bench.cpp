// Vistor's open and close of a large diagram: a generated network of 552 reactions (the tables'
// capacity, canvas 4698 x 3526) laid out as "Run visualizer" lays it out. "Open scheme" reads the
// diagram through its working copy and builds its figures; closing the diagram window writes the
// play parameters back into the diagram's file and lets the window go; opening a second diagram
// does both. Run it under Xvfb with Mesa's software renderer:
// xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_player_scheme. Each step is compared
// with its target after the runs; the bench reports, it never fails.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/diagram_commands.h"
#include "app/synthetic_network.h"
#include "bench/gui/gl_bench.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "player/gui/player_program.h"
#include "player/gui/player_window.h"
#include "tests/support/test_environment.h"

namespace {

const std::map<std::string, double> kTargetSeconds = {{"CloseWindow", 2.0}, {"OpenSecondScheme", 20.0}};
ScriptedDialogService dialogs;
std::string folder, scheme, second;

// pathway's store with the generated network in place of its own, laid out and saved as scheme.
bool WriteScheme() {
  if (AllocateModelStore() != 1) return false;
  const std::string model = folder + "/pathway.vmr";
  if (!QFile::copy(QString::fromStdString(testenv::ProgramHome() + "/Examples/pathway.vmr"),
                   QString::fromStdString(model)))
    return false;
  ModelFilePath = model;
  if (ReadModelFile() != 1) return false;
  ModelOpen = 1;
  if (!FillSyntheticNetwork(552)) return false;
  Diagram().Reset();
  QPointer<TfrmGLMain> editor;
  if (!OpenDiagramEditor(editor)) return false;
  LayoutReactionArrows(editor, DiagramLayoutSettings{});
  SaveGLShema(Diagram().ShemaDoc, QString::fromStdString(scheme));
  editor->MarkDiagramSaved();
  editor->close();
  QApplication::processEvents();
  Diagram().Reset();
  return QFile::copy(QString::fromStdString(scheme), QString::fromStdString(second));
}

// Vistor with its diagram window, the player opening path.
struct Vistor {
  PlayerProgram program;
  QPointer<TfrmGLMain> window;
  Vistor() {
    program.Install();
    OpenDiagramEditor(window);
  }
  ~Vistor() {
    if (window) window->close();
    QApplication::processEvents();
    Diagram().Reset();
  }
  bool open(const std::string& path) {
    if (!window || !program.Player()) return false;
    dialogs.fileAnswers.push_back(path);
    program.Player()->BitBtn4Click();
    return dialogs.messages.empty() && program.Player()->SchemeFileName == QString::fromStdString(path);
  }
};

void OpenScheme(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Vistor vistor;
      state.ResumeTiming();
      if (!vistor.open(scheme)) state.SkipWithError("the scheme did not open");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void CloseWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Vistor vistor;
    if (!vistor.open(scheme)) state.SkipWithError("the scheme did not open");
    state.ResumeTiming();
    vistor.window->close();
    QApplication::processEvents();
    state.PauseTiming();
    if (vistor.window) state.SkipWithError("the window did not close");
    state.ResumeTiming();
  }
}

// The first diagram's parameters stored and the second one opened in its place.
void OpenSecondScheme(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Vistor vistor;
      if (!vistor.open(scheme)) state.SkipWithError("the scheme did not open");
      state.ResumeTiming();
      if (!vistor.open(second)) state.SkipWithError("the second scheme did not open");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(OpenScheme)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(CloseWindow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(OpenSecondScheme)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
  GlBenchApplication app(argc, argv);
  SetDialogService(&dialogs);
  folder = testenv::MakeTempDir("schemebench");
  scheme = folder + "/network552.xml";
  second = folder + "/second552.xml";
  QDir::setCurrent(QString::fromStdString(folder));  // the model's work files go there
  if (!WriteScheme()) {
    std::fprintf(stderr, "the diagram could not be made\n");
    return 1;
  }
  SecondsPerRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& [name, seconds] : reporter.secondsPerRun) {
    const auto target = kTargetSeconds.find(name);
    if (target == kTargetSeconds.end()) {
      std::printf("%s: %.2f s\n", name.c_str(), seconds);
    } else {
      std::printf("%s: %.2f s (target %.1f s: %s)\n", name.c_str(), seconds, target->second,
                  seconds <= target->second ? "met" : "missed");
    }
  }
  SetDialogService(nullptr);
  return 0;
}
