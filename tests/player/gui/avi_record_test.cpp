// Recording a play end to end: the shipped example diagram and data file played on a stepped
// timer while "Create AVI file" records; the video's RIFF structure, what ffprobe reports of it and
// the frames ffmpeg decodes (the progress bar's length and the species circles' sizes per frame).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "diagram/editor/editor_window.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "player/avi_file_walker.h"
#include "player/gui/avi_save_progress.h"
#include "player/gui/player_fixture.h"
#include "player/gui/player_window.h"
#include "support/gl_test.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

using namespace avifile;

class PlayerAviRecording : public PlayerFixture {
 protected:
  PlayerAviRecording() : PlayerFixture("avi_record") {}
  void SetUp() override {
    PlayerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    progress = player->AviSaveProgress();
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isVisible());
  }
  void TearDown() override {
    closeWindow();
    delete progress;
    PlayerFixture::TearDown();
  }
  // The player writes its play parameters back into the diagram: a copy of the shipped one.
  void MakeScheme(const QString& path) override {
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(testenv::SourceDir() + "/examples/Vistor/pathway.xml"), path));
  }

  void click(const char* name, std::optional<std::string> fileAnswer) {
    dialogs.fileAnswers.push_back(std::move(fileAnswer));
    QTest::mouseClick(player->findChild<QPushButton*>(name), Qt::LeftButton);
  }

  QPointer<TfrmAviSaveProgress> progress;
};

TEST_F(PlayerAviRecording, ExampleDiagramPlaysIntoAVideoOfItsFrames) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  const std::string video = dir.toStdString() + "/pathway";  // the dialog's default extension follows
  click("BitBtn3", video);
  ASSERT_TRUE(player->Recording);
  EXPECT_EQ(dialogs.fileRequests.back().filter, "AVI|*.avi");
  EXPECT_TRUE(dialogs.fileRequests.back().save);

  edit(10)->setText("2");  // Tavi: 2 s at 5 frames a second, 10 frames
  edit(14)->setText("5");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  ASSERT_EQ(player->FrameCount, 10);
  const int frames = 9;  // ticks draw frames 1 .. FrameCount - 1

  // What each frame must show: the circles' centres and radii after its tick, and the bar filled
  // f x (200 / FrameCount) from its start (the last tick fills it up only after its frame).
  struct Circle {
    int cx, cy, r;
  };
  std::vector<std::vector<Circle>> circles(frames + 1);
  const auto* bar = dynamic_cast<TglProgressBar*>(figures().GetItem(player->ProgressBarIndex - 1));
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->Node.Get_PointBegin().Get_x(), 30);
  std::vector<int> progressSeen;
  const auto shown = player->AviMaker->SaveProgress;
  player->AviMaker->SaveProgress = [&](int percent) {
    shown(percent);
    if (progress->isVisible()) progressSeen.push_back(progress->ProgressBar1->value());
  };
  for (int f = 1; f <= frames; ++f) {
    ASSERT_TRUE(timer().Fire());
    for (int i = 0; i < figures().Count(); ++i) {
      const auto* text = dynamic_cast<const TglText*>(figures().GetItem(i));
      if (!text || text->CircleIndex < 1) continue;
      const auto* circle = dynamic_cast<const TglCircle*>(figures().GetItem(text->CircleIndex - 1));
      ASSERT_TRUE(circle);
      const int cx = int(circle->Node.Get_PointCenter().Get_x()),
                cy = int(circle->Node.Get_PointCenter().Get_y());
      const int dx = int(circle->Node.Get_PointRadius().Get_x()) - cx;
      const int dy = int(circle->Node.Get_PointRadius().Get_y()) - cy;
      circles[f].push_back({cx, cy, int(std::lround(std::sqrt(double(dx * dx + dy * dy))))});
    }
  }
  EXPECT_FALSE(timer().Enabled());
  EXPECT_FALSE(player->Recording);
  EXPECT_FALSE(progress->isVisible());
  ASSERT_FALSE(progressSeen.empty());
  EXPECT_EQ(progressSeen.back(), 100);
  ASSERT_EQ(circles[1].size(), 4u);  // A, B, C, D

  // The RIFF structure and its index.
  const std::string file = video + ".avi";
  ASSERT_TRUE(QFile::exists(QString::fromStdString(file)));
  const std::string avi = testenv::ReadFile(file);
  const AviLayout layout = WalkAvi(avi);
  const uint32_t frameBytes = 640 * 2 * 400;
  EXPECT_EQ(layout.totalFrames, uint32_t(frames));
  EXPECT_EQ(layout.width, 640u);
  EXPECT_EQ(layout.height, 400u);
  EXPECT_EQ(layout.bits, 16u);
  ASSERT_EQ(layout.frameChunks.size(), size_t(frames));
  ASSERT_EQ(layout.index.size(), size_t(frames));
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(layout.index[i][0], 0x10u);
    EXPECT_EQ(layout.moviType + layout.index[i][1], layout.frameChunks[i]);
    EXPECT_EQ(layout.index[i][2], frameBytes);
  }

  const std::string ffprobe = Tool("ffprobe"), ffmpeg = Tool("ffmpeg");
  if (ffprobe.empty() || ffmpeg.empty()) GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
  const std::string info =
      RunTool(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_type,width,height,r_frame_rate,nb_read_frames", "-of",
                        "default=noprint_wrappers=1", QString::fromStdString(file)});
  for (const char* expected :
       {"codec_type=video", "width=640", "height=400", "r_frame_rate=5/2", "nb_read_frames=9"})
    EXPECT_NE(info.find(expected), std::string::npos) << expected << " in\n" << info;

  const std::string raw = dir.toStdString() + "/frames.rgb";
  RunTool(ffmpeg, {"-v", "error", "-y", "-i", QString::fromStdString(file), "-f", "rawvideo", "-pix_fmt",
                   "rgb24", QString::fromStdString(raw)});
  const std::string pixels = testenv::ReadFile(raw);
  ASSERT_EQ(pixels.size(), size_t(frames) * 640 * 400 * 3);
  // The colour at the canvas point (x, y) of a frame (y up from the canvas's bottom).
  const auto at = [&](int f, int x, int y) {
    const size_t p = ((size_t(f - 1) * 400 + size_t(399 - y)) * 640 + size_t(x)) * 3;
    return std::array<int, 3>{uint8_t(pixels[p]), uint8_t(pixels[p + 1]), uint8_t(pixels[p + 2])};
  };
  // 5-bit channels: a source channel c comes back within 8 of c.
  const auto near = [](std::array<int, 3> seen, std::array<int, 3> expected) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(seen[c] - expected[c]) > 8) return false;
    return true;
  };
  const std::array<int, 3> white{255, 255, 255}, skyBlue{166, 202, 240};
  // The species' disc: the blue brush at 15 % opacity over white.
  const int alpha = 15 * 255 / 100;
  const std::array<int, 3> disc{255 - 255 * alpha / 255, 255 - 255 * alpha / 255, 255};
  for (int f = 1; f <= frames; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    // The bar is filled to its progress point and white beyond it (rows inside the bar, above its
    // tick marks).
    const int fill = 30 + 20 * f;
    EXPECT_TRUE(near(at(f, fill - 3, 31), skyBlue));
    EXPECT_TRUE(near(at(f, fill + 3, 31), white));
    // Each circle reaches its radius straight above its centre, where no arrow runs.
    for (const Circle& c : circles[f]) {
      if (c.r < 14) continue;  // the text covers the middle
      EXPECT_TRUE(near(at(f, c.cx, c.cy + c.r - 3), disc)) << c.cx << "," << c.cy << " r " << c.r;
      EXPECT_TRUE(near(at(f, c.cx, c.cy + c.r + 3), white)) << c.cx << "," << c.cy << " r " << c.r;
    }
  }
  // Circles of the later frames are large enough to be checked.
  int checked = 0;
  for (const Circle& c : circles[frames]) checked += c.r >= 14;
  EXPECT_GE(checked, 3);
}

// Closing the diagram window mid-recording ends the recording as Stop does: one more frame, and
// the frames so far saved as the named video, which ffprobe reads; the work file goes.
TEST_F(PlayerAviRecording, ClosingTheDiagramWindowMidRecordingSavesTheFramesSoFar) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  const std::string video = dir.toStdString() + "/closed.avi";
  click("BitBtn3", video);
  edit(10)->setText("2");  // 10 frames
  edit(14)->setText("5");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  for (int f = 1; f <= 3; ++f) ASSERT_TRUE(timer().Fire());
  const std::string work = player->AviMaker->WorkFileName;
  ASSERT_TRUE(QFile::exists(QString::fromStdString(work)));
  window->close();
  QTRY_VERIFY(!window);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(work)));
  ASSERT_TRUE(QFile::exists(QString::fromStdString(video)));
  const AviLayout layout = WalkAvi(testenv::ReadFile(video));
  EXPECT_EQ(layout.totalFrames, 4u);
  EXPECT_EQ(layout.index.size(), 4u);
  const std::string ffprobe = Tool("ffprobe");
  if (ffprobe.empty()) GTEST_SKIP() << "ffprobe is not installed";
  const std::string info = RunTool(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                             "-show_entries", "stream=codec_type,nb_read_frames", "-of",
                                             "default=noprint_wrappers=1", QString::fromStdString(video)});
  EXPECT_NE(info.find("codec_type=video"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=4"), std::string::npos) << info;
}

// Stop, then at once a long play, stopped while it is prepared: the first play's stop is still
// pending, and its tick saves that recording.
TEST_F(PlayerAviRecording, AStopPendingWhileALongPlayIsPreparedStillSavesTheLastRecording) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  const std::string video = dir.toStdString() + "/first.avi";
  click("BitBtn3", video);
  edit(10)->setText("2");
  edit(14)->setText("5");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  for (int f = 1; f <= 2; ++f) ASSERT_TRUE(timer().Fire());
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn7"), Qt::LeftButton);
  ASSERT_TRUE(timer().Enabled());  // the stop waits for the next tick

  edit(10)->setText("100000");
  edit(14)->setText("15");
  bool preparing = false, stopped = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* stop = player->findChild<QPushButton*>("BitBtn7");
    if (!preparing || stopped || !stop->isEnabled()) return;
    EXPECT_FALSE(timer().Enabled());  // no frame of the last play meanwhile
    stopped = true;
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  poll.start();
  preparing = true;
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  preparing = false;
  poll.stop();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_TRUE(timer().Fire());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_EQ(timer().Tag, 0);
  EXPECT_FALSE(player->Recording);
  EXPECT_EQ(WalkAvi(testenv::ReadFile(video)).totalFrames, 3u);
}

TEST_F(PlayerAviRecording, AOneFrameRecordingSavesItsOnlyFrame) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  click("BitBtn3", dir.toStdString() + "/one.avi");
  edit(10)->setText("1");  // 1 s at 2 frames a second: the first tick is also the last
  edit(14)->setText("2");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(timer().Fire());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_FALSE(player->Recording);
  EXPECT_EQ(WalkAvi(testenv::ReadFile(dir.toStdString() + "/one.avi")).totalFrames, 1u);
}

// "Create AVI file" tries the folder at once: where no file can be made, the name is refused with
// the system's reason before a play is recorded for nothing, and the play that follows records
// nothing. As root, permissions stop no write: the read-only folder is a small disk remounted
// read-only (where this process may mount one), and a name under a regular file fails for anyone.
TEST_F(PlayerAviRecording, CreateAviFileRefusesAFolderThatCannotBeWrittenNamingTheReason) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  testenv::WriteFile(dir.toStdString() + "/plain", "a file, not a folder\n");
  testenv::SmallDisk disk(testenv::MakeTempDir("avi_readonly"));
  struct Case {
    std::string folder;
    const char* reason;
  };
  std::vector<Case> cases{{dir.toStdString() + "/plain", "Not a directory"}};
  if (disk.mounted() &&
      ::mount(nullptr, disk.folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
    cases.push_back({disk.folder(), "Read-only file system"});
  else
    std::printf("no read-only disk can be mounted here: only the name under a file is tried\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    click("BitBtn3", dir.toStdString() + "/accepted.avi");
    ASSERT_TRUE(player->Recording);
    const std::string video = c.folder + "/out.avi";
    click("BitBtn3", video);
    EXPECT_FALSE(player->Recording);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text,
              "The video cannot be saved as \"" + video + "\". Unable to create a file in " + c.folder +
                  ": " + c.reason + ". Choose a file in a folder that can be written.");
    dialogs.messages.clear();
  }
  edit(10)->setText("1");  // 4 frames: ticks 1 to 3
  edit(14)->setText("4");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  for (int f = 1; f <= 3; ++f) ASSERT_TRUE(timer().Fire());
  EXPECT_FALSE(timer().Enabled());
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  EXPECT_EQ(player->AviMaker->FramePosition, 0);
  EXPECT_FALSE(QFile::exists(dir + "/accepted.avi"));
}

// A video whose folder can no longer be written when the play ends (removed since "Create AVI
// file", or its disk remounted read-only): the one message names the file, the system's reason and
// where the whole recording was kept, the timer has stopped, and play and the open buttons are back
// while it is read.
TEST_F(PlayerAviRecording, AVideoThatCannotBeSavedAtTheEndIsKeptAndNamedAndTheButtonsComeBack) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  testenv::SmallDisk disk(testenv::MakeTempDir("avi_remounted"));
  struct Case {
    std::string folder;
    const char* reason;
    std::function<void()> breakFolder;
  };
  const std::string gone = dir.toStdString() + "/gone";
  std::vector<Case> cases{{gone, "No such file or directory", [&] { std::filesystem::remove_all(gone); }}};
  if (disk.mounted())
    cases.push_back(
        {disk.folder(), "Read-only file system", [&] {
           ASSERT_EQ(::mount(nullptr, disk.folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
         }});
  else
    std::printf("no disk can be mounted here: only the removed folder is tried\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::create_directories(c.folder);
    const std::string video = c.folder + "/out.avi";
    click("BitBtn3", video);
    ASSERT_TRUE(player->Recording);
    edit(10)->setText("1");  // 4 frames: ticks 1 to 3, the third saves
    edit(14)->setText("4");
    QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
    for (int f = 1; f <= 2; ++f) ASSERT_TRUE(timer().Fire());
    const std::string work = player->AviMaker->WorkFileName;
    c.breakFolder();
    ASSERT_TRUE(timer().Fire());
    EXPECT_FALSE(timer().Fire());
    EXPECT_FALSE(player->Recording);
    EXPECT_FALSE(progress->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string text = dialogs.messages[0].request.text;
    const std::string start = "Could not create Video Stream: Unable to create a temporary file in " +
                              c.folder + ": " + c.reason + "; " + video +
                              " was not saved. The recorded video is kept in \"";
    ASSERT_EQ(text.rfind(start, 0), 0u) << text;
    ASSERT_EQ(text.substr(text.size() - 2), "\".");
    const std::string kept = text.substr(start.size(), text.size() - start.size() - 2);
    EXPECT_EQ(WalkAvi(testenv::ReadFile(kept)).totalFrames, 3u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(video)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(work)));
    std::filesystem::remove(kept);
    for (const char* enabled : {"BitBtn2", "BitBtn1", "BitBtn3", "BitBtn4"})
      EXPECT_TRUE(player->findChild<QPushButton*>(enabled)->isEnabled()) << enabled;
    for (const char* disabled : {"BitBtn7", "BitBtn8"})
      EXPECT_FALSE(player->findChild<QPushButton*>(disabled)->isEnabled()) << disabled;
    dialogs.messages.clear();
  }
}

// A frame the GL cannot draw (wider than its largest framebuffer) is never stored blank: the play
// stops as the stop button stops it, with a message, and the video holds the frames recorded
// before it; a first frame that fails leaves no video.
TEST_F(PlayerAviRecording, AFrameThatCannotBeDrawnStopsTheRecordingWithAMessage) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  GLint largest = 0;
  ASSERT_TRUE(window->glP->MakeOpenGLPanelCurrent());
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  window->glP->MakeOpenGLPanelNotCurrent();
  ASSERT_GT(largest, 0);
  struct Case {
    const char* video;
    int goodFrames;
    const char* kept;
  };
  for (const Case& c : {Case{"cut.avi", 2, "\"%1\" holds the 2 frames recorded before it."},
                        Case{"none.avi", 0, "no frame was recorded before it, so no video was written."}}) {
    SCOPED_TRACE(c.video);
    const QString video = dir + "/" + c.video;
    click("BitBtn3", video.toStdString());
    edit(10)->setText("2");  // 10 frames
    edit(14)->setText("5");
    QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
    for (int f = 1; f <= c.goodFrames; ++f) ASSERT_TRUE(timer().Fire());
    player->AviMaker->Width = largest + 1;
    ASSERT_TRUE(timer().Fire());
    EXPECT_FALSE(timer().Enabled());
    EXPECT_FALSE(player->Recording);
    EXPECT_EQ(player->Timer1->Tag, 0);
    EXPECT_TRUE(player->findChild<QPushButton*>("BitBtn2")->isEnabled());
    EXPECT_FALSE(player->findChild<QPushButton*>("BitBtn7")->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text,
              QStringLiteral("Frame %1 of the video could not be drawn (no framebuffer of %2 x 400 pixels). "
                             "The recording stopped: %3")
                  .arg(c.goodFrames + 1)
                  .arg(largest + 1)
                  .arg(QString::fromLatin1(c.kept).arg(video))
                  .toStdString());
    dialogs.messages.clear();
    if (c.goodFrames == 0) {
      EXPECT_FALSE(QFile::exists(video));
      continue;
    }
    // The frames before it, drawn: the canvas's white just inside its outline's corners.
    const std::string avi = testenv::ReadFile(video.toStdString());
    const AviLayout layout = WalkAvi(avi);
    EXPECT_EQ(layout.totalFrames, uint32_t(c.goodFrames));
    EXPECT_EQ(layout.width, 640u);
    EXPECT_EQ(layout.height, 400u);
    ASSERT_EQ(layout.frameChunks.size(), size_t(c.goodFrames));
    for (const size_t chunk : layout.frameChunks) {
      ASSERT_EQ(Le32(avi, chunk + 4), 640u * 2 * 400);
      for (const size_t at : {4 * 1280 + 4 * 2, 395 * 1280 + 635 * 2}) {
        const size_t p = chunk + 8 + at;
        EXPECT_EQ(uint8_t(avi[p]) | uint8_t(avi[p + 1]) << 8, 0x7FFF) << at;
      }
    }
  }
}

// The work file's folder filling up mid-play ends the recording at the first frame that does not
// fit: the play stops as the stop button stops it (the buttons are back), one message names the
// work file and the reason, and the frames written before it are saved to the video as at the end.
TEST_F(PlayerAviRecording, AWorkFolderThatFillsMidPlayStopsTheRecordingAndKeepsItsFrames) {
  click("BitBtn4", scheme.toStdString());
  click("BitBtn1", testenv::SourceDir() + "/examples/Vistor/pathway.plt");
  // Room for the header and two frames of 640 x 400 at 16 bits, not for a third.
  testenv::SmallDisk disk(testenv::MakeTempDir("avi_full"), "size=1200k");
  if (!disk.mounted()) GTEST_SKIP() << "a full folder needs a small disk, which cannot be mounted here";
  const QString video = dir + "/full.avi";
  click("BitBtn3", video.toStdString());
  ASSERT_TRUE(player->Recording);
  const std::string work = disk.folder() + "/Temp.avi";
  player->AviMaker->WorkFileName = work;
  edit(10)->setText("2");  // 10 frames
  edit(14)->setText("5");
  QTest::mouseClick(player->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
  for (int f = 1; f <= 3; ++f) ASSERT_TRUE(timer().Fire()) << f;
  EXPECT_FALSE(timer().Fire());
  EXPECT_FALSE(player->Recording);
  EXPECT_EQ(player->Timer1->Tag, 0);
  EXPECT_FALSE(progress->isVisible());
  for (const char* enabled : {"BitBtn2", "BitBtn1", "BitBtn3", "BitBtn4"})
    EXPECT_TRUE(player->findChild<QPushButton*>(enabled)->isEnabled()) << enabled;
  for (const char* disabled : {"BitBtn7", "BitBtn8"})
    EXPECT_FALSE(player->findChild<QPushButton*>(disabled)->isEnabled()) << disabled;
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Frame 3 of the video could not be written to \"" + work +
                                                  "\": No space left on device. The recording stopped: \"" +
                                                  video.toStdString() +
                                                  "\" holds the 2 frames recorded before it.");
  EXPECT_EQ(WalkAvi(testenv::ReadFile(video.toStdString())).totalFrames, 2u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(work)));
}

TEST_F(PlayerAviRecording, CancelledTargetLeavesRecordingAsItWas) {
  click("BitBtn3", std::nullopt);
  EXPECT_FALSE(player->Recording);
  ASSERT_TRUE(player->AviMaker);
  click("BitBtn3", "");
  EXPECT_TRUE(player->Recording);
  EXPECT_EQ(player->AviMaker->FileName, "test.avi");
  TAviMaker* first = player->AviMaker.get();
  click("BitBtn3", std::nullopt);
  EXPECT_TRUE(player->Recording);  // still on, with a new writer that has no file yet
  EXPECT_NE(player->AviMaker.get(), first);
  EXPECT_EQ(player->AviMaker->FileName, "");
}

}  // namespace
