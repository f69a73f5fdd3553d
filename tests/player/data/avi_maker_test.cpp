// The AVI writer: the RIFF structure walked chunk by chunk (sizes, headers, the index), what ffprobe
// reports of the files we write, and frames decoded back by ffmpeg at the expected pixels.
#include "player/data/avi_maker.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/folders.h"
#include "player/avi_file_walker.h"
#include "services/process_state.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

using namespace avifile;

// A frame with a white background and a red bar of the given length at rows 10..14.
AviFrame BarFrame(int w, int h, int length) {
  AviFrame f{w, h, std::vector<uint32_t>(size_t(w) * h, 0xFFFFFF)};
  for (int y = 10; y < 15; ++y)
    for (int x = 4; x < 4 + length; ++x) f.Pixels[size_t(y) * w + x] = 0xFF0000;
  return f;
}

class AviMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    dir = testenv::MakeTempDir("avi");
    maker.WorkFileName = dir + "/Temp.avi";
    maker.FileName = dir + "/test.avi";
    maker.Width = 62;  // 124 bytes a row: no padding needed; 61 below needs two
    maker.Height = 40;
    maker.FrameScale = 40;
    maker.Stretch = false;
    maker.PixelFormatCode = 6;
  }
  // Records frames with bars 8, 16, ... long as the player does: mode 0, 1 ..., 2.
  void Record(int frames) {
    for (int i = 1; i <= frames; ++i) {
      maker.Bitmaps.push_back(BarFrame(maker.Width, maker.Height, 8 * i));
      maker.WriteAvi(i == 1 ? 0 : i == frames ? 2 : 1);
    }
  }
  std::string dir;
  TAviMaker maker;
};

TEST_F(AviMakerTest, RiffChunksAndIndexAreConsistent) {
  for (const int width : {62, 61}) {
    SCOPED_TRACE(width);
    maker.Width = width;
    std::vector<int> progress;
    maker.SaveProgress = [&](int p) { progress.push_back(p); };
    Record(5);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_FALSE(std::filesystem::exists(maker.WorkFileName));
    const std::string avi = testenv::ReadFile(maker.FileName);
    const AviLayout l = WalkAvi(avi);
    const uint32_t frameBytes = uint32_t(TAviMaker::AlignedRowBytes(width, 16) * 40);
    EXPECT_EQ(frameBytes % 4, 0u);
    EXPECT_EQ(l.totalFrames, 5u);
    EXPECT_EQ(l.length, 5u);
    EXPECT_EQ(l.width, uint32_t(width));
    EXPECT_EQ(l.height, 40u);
    EXPECT_EQ(l.scale, 40u);
    EXPECT_EQ(l.rate, 100u);
    EXPECT_EQ(l.bits, 16u);
    ASSERT_EQ(l.frameChunks.size(), 5u);
    ASSERT_EQ(l.index.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(l.index[i][0], 0x10u);
      EXPECT_EQ(l.moviType + l.index[i][1], l.frameChunks[i]);
      EXPECT_EQ(l.index[i][2], frameBytes);
      EXPECT_EQ(Le32(avi, l.frameChunks[i] + 4), frameBytes);
    }
  }
}

TEST_F(AviMakerTest, ErrorsHaveTheirTexts) {
  EXPECT_THROW(
      try { maker.WriteAvi(2); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No bitmaps on the Bitmaps list");
        throw;
      },
      std::runtime_error);
  maker.Bitmaps.push_back(BarFrame(62, 40, 5));
  maker.PixelFormatCode = 4;
  EXPECT_THROW(
      try { maker.WriteAvi(0); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid pixel foramt");
        throw;
      },
      std::runtime_error);
  maker.PixelFormatCode = 6;
  maker.WorkFileName = dir + "/no/such/folder/Temp.avi";
  EXPECT_THROW(
      try { maker.WriteAvi(0); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to create AVI video work file");
        throw;
      },
      std::runtime_error);
}

TEST(AviMakerWorkFile, LivesInThePrivateFolder) {
  EXPECT_EQ(TAviMaker().WorkFileName, PrivateTempFolder() + "/Temp.avi");
}

TEST_F(AviMakerTest, StopBeforeTheFirstFrameStillWritesAFile) {
  maker.Bitmaps.push_back(BarFrame(62, 40, 5));
  maker.WriteAvi(2);
  EXPECT_EQ(WalkAvi(testenv::ReadFile(maker.FileName)).totalFrames, 1u);
}

// A work folder that fills mid-recording: the first frame that does not fit fails with the file
// and the reason, and the frames before it are saved whole. Frame chunks of one page each leave
// the index of 200-odd frames too little room in the last page, so the last frame makes it room.
TEST_F(AviMakerTest, AWorkFolderThatFillsKeepsTheFramesBeforeIt) {
  testenv::SmallDisk disk(testenv::MakeTempDir("avi_full"), "size=1m");
  if (!disk.mounted()) GTEST_SKIP() << "a full folder needs a small disk, which cannot be mounted here";
  maker.WorkFileName = disk.folder() + "/Temp.avi";
  maker.Width = 2;  // 4 bytes a row: a chunk of 8 + 4 x 1022 bytes is one page
  maker.Height = 1022;
  int frames = 0;
  for (; frames < 1000; ++frames) {
    maker.Bitmaps.push_back(BarFrame(2, 1022, 0));
    try {
      maker.WriteAvi(frames == 0 ? 0 : 1);
    } catch (const AviWriteError& e) {
      EXPECT_STREQ(e.what(), "Failed to add frame to AVI.");
      EXPECT_EQ(e.File, maker.WorkFileName);
      EXPECT_EQ(e.Reason, std::strerror(ENOSPC));
      break;
    }
  }
  ASSERT_GT(frames, 242);  // an index of 243 frames passes the room left in the last page
  ASSERT_LT(frames, 1000);
  EXPECT_EQ(maker.FramePosition, frames);
  ASSERT_TRUE(maker.SaveWrittenFrames());
  EXPECT_EQ(maker.FramePosition, frames - 1);
  const std::string avi = testenv::ReadFile(maker.FileName);
  const AviLayout l = WalkAvi(avi);
  EXPECT_EQ(l.totalFrames, uint32_t(frames - 1));
  EXPECT_EQ(l.frameChunks.size(), size_t(frames - 1));
  EXPECT_FALSE(std::filesystem::exists(maker.WorkFileName));
}

TEST_F(AviMakerTest, FfprobeReadsTheStreamAndFfmpegDecodesTheFrames) {
  const std::string ffprobe = Tool("ffprobe"), ffmpeg = Tool("ffmpeg");
  if (ffprobe.empty() || ffmpeg.empty()) GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
  maker.Width = 61;
  Record(6);
  const std::string info =
      RunTool(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_type,width,height,r_frame_rate,nb_read_frames", "-of",
                        "default=noprint_wrappers=1", QString::fromStdString(maker.FileName)});
  EXPECT_NE(info.find("codec_type=video"), std::string::npos) << info;
  EXPECT_NE(info.find("width=61"), std::string::npos) << info;
  EXPECT_NE(info.find("height=40"), std::string::npos) << info;
  EXPECT_NE(info.find("r_frame_rate=5/2"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=6"), std::string::npos) << info;

  const std::string raw = dir + "/frames.rgb";
  RunTool(ffmpeg, {"-v", "error", "-y", "-i", QString::fromStdString(maker.FileName), "-f", "rawvideo",
                   "-pix_fmt", "rgb24", QString::fromStdString(raw)});
  const std::string pixels = testenv::ReadFile(raw);
  ASSERT_EQ(pixels.size(), size_t(6) * 61 * 40 * 3);
  auto at = [&](int frame, int x, int y) {
    const size_t p = ((size_t(frame) * 40 + y) * 61 + x) * 3;
    return std::array<int, 3>{uint8_t(pixels[p]), uint8_t(pixels[p + 1]), uint8_t(pixels[p + 2])};
  };
  for (int f = 0; f < 6; ++f) {
    const int length = 8 * (f + 1);
    SCOPED_TRACE(f);
    // Red inside the bar, white after it and above it (5-bit channels: within 8 of the source).
    const auto red = at(f, 4 + length - 1, 12), after = at(f, 4 + length + 1, 12), above = at(f, 4, 5);
    EXPECT_GE(red[0], 247);
    EXPECT_LE(red[1], 8);
    EXPECT_LE(red[2], 8);
    for (int c = 0; c < 3; ++c) EXPECT_GE(after[c], 247);
    for (int c = 0; c < 3; ++c) EXPECT_GE(above[c], 247);
  }
}

TEST_F(AviMakerTest, FramesAreCutOrSurroundedOrStretched) {
  // A frame larger than the video is cut to its top-left part; a smaller one is surrounded by its
  // top-left pixel's colour; with Stretch it fills the video.
  AviFrame small{2, 2, {0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000}};
  maker.Width = 4;
  maker.Height = 4;
  maker.Bitmaps.push_back(small);
  maker.Bitmaps.push_back(small);
  maker.WriteAvi(0);
  maker.Stretch = true;
  maker.Bitmaps.push_back(small);
  maker.WriteAvi(2);
  const std::string avi = testenv::ReadFile(maker.FileName);
  const AviLayout l = WalkAvi(avi);
  ASSERT_EQ(l.frameChunks.size(), 3u);
  // Rows are bottom-up: the file's last row is the image's top row. Blue is 0x001F in RGB555.
  auto pixel = [&](int frame, int x, int y) {
    const size_t p = l.frameChunks[frame] + 8 + size_t(3 - y) * 8 + 2 * x;
    return uint16_t(uint8_t(avi[p]) | uint8_t(avi[p + 1]) << 8);
  };
  EXPECT_EQ(pixel(0, 0, 0), 0x001F);
  EXPECT_EQ(pixel(0, 1, 0), 0x7C00);
  EXPECT_EQ(pixel(0, 3, 3), 0x001F);  // surrounded by the top-left colour
  EXPECT_EQ(pixel(2, 1, 1), 0x001F);  // stretched: the top-left quarter is blue
  EXPECT_EQ(pixel(2, 2, 0), 0x7C00);
  EXPECT_EQ(pixel(2, 3, 3), 0x7C00);
}

}  // namespace
