// The GUI monkey on both programs: velmora on the shipped example models and vistor on the shipped
// diagram, each in a folder of its own with copies of the program folder, its own home and settings,
// no program on PATH and the address and program launchers recording instead of starting anything.
// The test fails on a crash, an abort or a hang (see gui_monkey.h).
//
// The ctest run is short (VELMORA_MONKEY_STEPS, default 1500 steps of 20 ms, about 30-60 s per
// program, seed VELMORA_MONKEY_SEED, default 20261214). A longer run, from the build folder:
//   VELMORA_MONKEY_STEPS=30000 VELMORA_MONKEY_SEED=7 XDG_RUNTIME_DIR=$(mktemp -d) \
//     xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bin/test_monkey --gtest_filter='*Velmora*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "core/store/model_settings.h"
#include "diagram/editor/editor_window.h"
#include "platform/folders.h"
#include "player/gui/player_program.h"
#include "support/test_environment.h"
#include "gui_monkey.h"
#include "services/process_state.h"

namespace {

class GuiMonkey : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    seed = static_cast<unsigned>(monkey::envNumber("VELMORA_MONKEY_SEED", 20261214));
    steps = monkey::envNumber("VELMORA_MONKEY_STEPS", 1500);
    random.seed(seed);
    // The program folder is a copy, so nothing the monkey does reaches the shipped files.
    folder = testenv::MakeTempDir("monkey");
    const std::string program = folder + "/program";
    std::filesystem::copy(testenv::ProgramHome(), program, std::filesystem::copy_options::recursive);
    ::setenv("VELMORA_HOME", program.c_str(), 1);
    // No session bus either: its library would start one as a program of its own.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // No program can be found by name; the launchers record the rest.
    const std::string bin = folder + "/bin";
    std::filesystem::create_directories(bin);
    ::setenv("PATH", bin.c_str(), 1);
    work = folder + "/work";
    std::filesystem::create_directories(work);
    std::filesystem::copy(program + "/Examples", work, std::filesystem::copy_options::recursive);
    std::filesystem::copy(program + "/Vistor", work, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(SetWorkFolder(work));
    ASSERT_EQ(::chdir(work.c_str()), 0);
    SetCurrentFolder(work);
    for (QDirIterator it(QString::fromStdString(work), QDir::Files); it.hasNext();)
      files.push_back(it.next().toStdString());
    std::sort(files.begin(), files.end());
    dialogs = std::make_unique<monkey::MonkeyDialogs>(random, work, files);
    dialogScope = std::make_unique<ScopedDialogService>(dialogs.get());
    std::fprintf(stderr, "monkey: seed %u, %ld steps\n", seed, steps);
  }
  void TearDown() override {
    dialogScope.reset();
    for (const std::string& r : stubs.recorder.requests)
      std::fprintf(stderr, "monkey: recorded %s\n", r.c_str());
    // Nothing was written beside the run's folder.
    EXPECT_EQ(
        QDir(QString::fromStdString(testenv::ProgramHome()))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QDir(QString::fromStdString(folder + "/program")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
  }
  // A window closed may delete others of the list.
  static void closeVisibleWindows() {
    std::vector<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) open.emplace_back(w);
    for (const QPointer<QWidget>& w : open)
      if (w && w->isVisible()) w->close();
    QApplication::processEvents();
  }
  std::string example(const char* suffix) {
    std::vector<std::string> matching;
    for (const std::string& f : files)
      if (f.size() > std::strlen(suffix) &&
          f.compare(f.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
        matching.push_back(f);
    return matching.empty() ? std::string() : matching[random() % matching.size()];
  }

  unsigned seed = 0;
  long steps = 0;
  std::mt19937 random;
  std::string folder, work;
  std::vector<std::string> files;
  monkey::ScopedOutsideStubs stubs;
  std::unique_ptr<monkey::MonkeyDialogs> dialogs;
  std::unique_ptr<ScopedDialogService> dialogScope;
};

TEST_F(GuiMonkey, VelmoraOnTheExampleModels) {
  long done = 0;
  // Closing the main window ends the program; the monkey starts it again on another example.
  while (done < steps) {
    ResetModelSettings();
    VelmoraProgram program;
    ASSERT_TRUE(program.Start({example(".vmr")}));
    QApplication::processEvents();
    monkey::Monkey m(
        random, [&] { return std::vector<QWidget*>{program.MainWindow()}; },
        [&] { return !program.MainWindow() || !program.MainWindow()->isVisible(); });
    m.run(steps - done, 20);
    done += std::max(1L, m.stepsDone());
    std::fprintf(stderr, "monkey: %ld steps; the last ones:\n%s", done, m.lastSteps().c_str());
    if (TfrmMain* w = program.MainWindow(); w && w->isVisible()) {
      // The closing question says No, so the run ends without a save.
      while (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
      w->close();
    }
    closeVisibleWindows();
    program.Finish();
  }
}

TEST_F(GuiMonkey, VistorOnTheExampleDiagram) {
  PlayerProgram vistor;
  vistor.Install();
  long done = 0;
  // The diagram window deletes itself when closed; the monkey opens a new one.
  while (done < steps) {
    QPointer<TfrmGLMain> window = new TfrmGLMain(nullptr);
    window->OpenUrl = [this](const QUrl& url) { stubs.recorder.openUrl(url); };
    vistor.MakeFontDialog();
    window->show();
    QApplication::processEvents();
    monkey::Monkey m(
        random, [&] { return std::vector<QWidget*>{window.data()}; },
        [&] { return !window || !window->isVisible(); });
    m.run(steps - done, 20);
    done += std::max(1L, m.stepsDone());
    std::fprintf(stderr, "monkey: %ld steps; the last ones:\n%s", done, m.lastSteps().c_str());
    if (window) window->close();
    closeVisibleWindows();
  }
}

}  // namespace
