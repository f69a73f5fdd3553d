// Vistor's recording on two diagrams laid out as "Run visualizer" lays them out: pollu's network and
// a generated network of 552 reactions (the tables' capacity, canvas 4698 x 3526). Each iteration is
// one frame tick of a play being recorded into an AVI file (the figures changed, the whole canvas
// drawn offscreen at the frame's size, fitted to the screen, and appended to the video), then the panel's
// repaint that the tick asked for; the same play without recording gives the pace of playing. The
// frames per second of each, their ratio between the two diagrams and recording's share of
// playing's pace are printed after the runs. Run it under Xvfb with Mesa's software
// renderer: xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_player_recording. The bench
// reports, it never fails.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "app/diagram_commands.h"
#include "app/synthetic_network.h"
#include "bench/gui/gl_bench.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/gl/opengl_panel.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "player/gui/player_program.h"
#include "player/gui/player_window.h"
#include "tests/support/test_environment.h"

namespace {

std::map<std::string, double> framesPerSecond;
std::map<std::string, std::string> canvasOf;
ScriptedDialogService dialogs;
std::string folder;

// The model's network in the store: a shipped model read from its file, or pathway's store with
// the generated network in place of its own.
bool OpenNetwork(const std::string& model, int generated) {
  if (AllocateModelStore() != 1) return false;
  const std::string copy = folder + "/" + model;
  QFile::remove(QString::fromStdString(copy));
  if (!QFile::copy(QString::fromStdString(testenv::ProgramHome() + "/Examples/" + model),
                   QString::fromStdString(copy)))
    return false;
  ModelFilePath = copy;
  if (ReadModelFile() != 1) return false;
  ModelOpen = 1;
  return generated == 0 || FillSyntheticNetwork(generated);
}

// The diagram and the data for animation (every species and rate moving over 20 time points) of
// the store's network, written to stem.xml and stem.plt.
bool WriteSchemeAndData(const std::string& stem) {
  Diagram().Reset();
  QPointer<TfrmGLMain> editor;
  if (!OpenDiagramEditor(editor)) return false;
  LayoutReactionArrows(editor, DiagramLayoutSettings{});
  const IxmlGLShema& root = Diagram().ShemaDoc;
  canvasOf[stem] = std::to_string(root.Get_WidthCanvas()) + " x " + std::to_string(root.Get_HeightCanvas());
  SaveGLShema(root, QString::fromStdString(folder + "/" + stem + ".xml"));
  editor->MarkDiagramSaved();
  editor->close();
  QApplication::processEvents();
  Diagram().Reset();
  const PathBlock& path = *Store().PATH;
  std::ofstream out(folder + "/" + stem + ".plt");
  out << path.N2 << "\n" << path.N1 << "\nX[0] ";
  for (int i = 1; i <= path.N2; ++i) out << path.CompoundNames[i] << " ";
  for (int j = 1; j <= path.N1; ++j) out << path.ReactionNames[j] << " ";
  out << "\n";
  for (int t = 0; t < 20; ++t) {
    out << t;
    for (int i = 1; i <= path.N2; ++i) out << " " << 1.5 + 0.5 * std::sin(i + 0.3 * t);
    for (int j = 1; j <= path.N1; ++j) out << " " << std::cos(j + 0.2 * t);
    out << "\n";
  }
  return bool(out);
}

// Vistor with the diagram and data open and a long play (1000 frames) being recorded; the
// iterations fire its frame timer. The play is stopped and its video saved at the end.
void RecordFrames(benchmark::State& state, const std::string& stem, bool record) {
  PlayerTimerFactory() = [] { return std::make_unique<SteppedPlayerTimer>(); };
  PlayerProgram vistor;
  vistor.Install();
  QPointer<TfrmGLMain> window;
  if (!OpenDiagramEditor(window) || !vistor.Player()) {
    state.SkipWithError("no player window");
    return;
  }
  TfrmGLPlayer& player = *vistor.Player();
  const auto edit = [&](int n) { return player.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); };
  dialogs.fileAnswers.push_back(folder + "/" + stem + ".xml");
  player.BitBtn4Click();
  dialogs.fileAnswers.push_back(folder + "/" + stem + ".plt");
  player.BitBtn1Click();
  if (record) {
    dialogs.fileAnswers.push_back(folder + "/" + stem + ".avi");
    player.BitBtn3Click();
  }
  edit(10)->setText("100");
  edit(14)->setText("10");
  edit(12)->setText("0");
  player.BitBtn2Click();
  auto& timer = static_cast<SteppedPlayerTimer&>(*player.Timer1);
  if (!dialogs.messages.empty() || player.Recording != record || !timer.Enabled()) {
    state.SkipWithError("the play did not start");
    dialogs.messages.clear();
  } else {
    timer.Fire();  // the first frame opens the video
    for (auto _ : state) {
      timer.Fire();
      window->glP->grabFramebuffer();  // the panel's repaint, as the event loop would run it
    }
    player.BitBtn7Click();
    timer.Fire();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  window->close();
  QApplication::processEvents();
  PlayerTimerFactory() = nullptr;
  Diagram().Reset();
}

void Pollu(benchmark::State& state) {
  RecordFrames(state, "pollu", true);
}
void Network552(benchmark::State& state) {
  RecordFrames(state, "network552", true);
}
void PolluPlaying(benchmark::State& state) {
  RecordFrames(state, "pollu", false);
}
void Network552Playing(benchmark::State& state) {
  RecordFrames(state, "network552", false);
}

}  // namespace

BENCHMARK(Pollu)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(Network552)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(PolluPlaying)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(Network552Playing)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char** argv) {
  GlBenchApplication app(argc, argv);
  SetDialogService(&dialogs);
  folder = testenv::MakeTempDir("recordingbench");
  QDir::setCurrent(QString::fromStdString(folder));  // the model's work files go there
  if (!OpenNetwork("pollu.vmr", 0) || !WriteSchemeAndData("pollu") || !OpenNetwork("pathway.vmr", 552) ||
      !WriteSchemeAndData("network552")) {
    std::fprintf(stderr, "the diagrams could not be made\n");
    return 1;
  }
  SecondsPerRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [name, seconds] : reporter.secondsPerRun) framesPerSecond[name] = 1.0 / seconds;
  std::printf("\n");
  for (const auto& [name, fps] : framesPerSecond)
    std::printf("%s (canvas %s): %.2f frames/s\n", name.c_str(),
                canvasOf[name.rfind("Pollu", 0) == 0 ? "pollu" : "network552"].c_str(), fps);
  const auto ratio = [](const char* label, const char* a, const char* b) {
    if (framesPerSecond.count(a) && framesPerSecond.count(b) && framesPerSecond[b] > 0)
      std::printf("%s: %.2f\n", label, framesPerSecond[a] / framesPerSecond[b]);
  };
  ratio("recording, pollu / 552 reactions", "Pollu", "Network552");
  ratio("recording / playing, pollu", "Pollu", "PolluPlaying");
  ratio("recording / playing, 552 reactions", "Network552", "Network552Playing");
  SetDialogService(nullptr);
  return 0;
}
