// The AVI save's progress window: shown with its bar moving while a recording is saved, hidden
// afterwards (also when the save fails), and the user cannot close it.
#include "player/gui/avi_save_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/folders.h"
#include "player/avi_file_walker.h"
#include "player/data/avi_maker.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// One record per progress step of a save: whether the window was visible and what value its bar
// showed at that moment.
struct SaveSeen {
  bool visible = false;
  int value = -1;
};

class AviSaveProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    dir = testenv::MakeTempDir("avi_progress");
    maker.WorkFileName = dir + "/Temp.avi";
    maker.FileName = dir + "/test.avi";
    maker.Width = 16;
    maker.Height = 8;
    maker.Stretch = false;
    window = new TfrmAviSaveProgress();
    ASSERT_EQ(window, topLevelNamed("frmAviSaveProgress"));
    // The window is created and connected before the hook below, so the hook wraps the handler
    // that ConnectSaveProgress installed on the maker.
    ConnectSaveProgress(maker, *window);
    // What the window shows at each step of the save.
    auto shown = maker.SaveProgress;
    // The captured handler runs first, so each record shows the window after it has handled that
    // percent, not before.
    maker.SaveProgress = [this, shown](int percent) {
      shown(percent);
      seen.push_back({window->isVisible(), window->ProgressBar1->value()});
    };
  }
  void TearDown() override { delete window; }
  static QWidget* topLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name) return w;
    return nullptr;
  }
  // Each frame is 16 by 8 to match the maker's Width and Height, with every pixel set to one
  // colour value.
  void AddFrame() { maker.Bitmaps.push_back({16, 8, std::vector<uint32_t>(16 * 8, 0x00FF00)}); }

  std::string dir;
  TAviMaker maker;
  TfrmAviSaveProgress* window = nullptr;
  std::vector<SaveSeen> seen;
};

TEST_F(AviSaveProgressTest, ShownDuringTheSaveOnlyAndNeverClosedByTheUser) {
  EXPECT_EQ(window->windowTitle(), "Saving to file ...");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->ProgressBar1->minimum(), 0);
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_FALSE(window->isVisible());

  AddFrame();
  maker.WriteAvi(0);
  EXPECT_TRUE(seen.empty());  // frames only: no save yet
  AddFrame();
  // The call with 2 is the one that saves, unlike the call with 0 above: every step must find the
  // window shown, going from 0 to 100, and it is hidden again once the call returns.
  maker.WriteAvi(2);
  ASSERT_FALSE(seen.empty());
  for (const SaveSeen& s : seen) EXPECT_TRUE(s.visible);
  EXPECT_EQ(seen.front().value, 0);
  EXPECT_EQ(seen.back().value, 100);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(maker.FileName));

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // close() returns false because the close was refused, so the user cannot dismiss the window
  // while it is shown.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(AviSaveProgressTest, AFailedSaveHidesTheWindowAndReportsIt) {
  // The target folder does not exist, so creating the video stream fails during the save.
  maker.FileName = dir + "/missing/test.avi";
  AddFrame();
  maker.WriteAvi(0);
  AddFrame();
  try {
    maker.WriteAvi(2);
    FAIL() << "the save into a missing folder succeeded";
  } catch (const std::runtime_error& e) {
    // The file, the reason and the finished video kept where it outlives the program.
    EXPECT_EQ(std::string(e.what()), "Could not create Video Stream: Unable to create a temporary file in " +
                                         dir + "/missing: No such file or directory; " + maker.FileName +
                                         " was not saved. The recorded video is kept in \"" +
                                         maker.KeptFileName + "\".");
  }
  // The window was shown when the save started, yet is hidden again after the failure.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().visible);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(std::filesystem::exists(maker.WorkFileName));
  ASSERT_FALSE(maker.KeptFileName.empty());
  EXPECT_FALSE(IsInPrivateTempFolder(maker.KeptFileName));
  EXPECT_EQ(avifile::WalkAvi(testenv::ReadFile(maker.KeptFileName)).totalFrames, 2u);
  // The kept file lies outside the test's temporary folder, so the test removes it itself.
  std::filesystem::remove(maker.KeptFileName);
}

}  // namespace
