// The player's files ("test.int" and the AVI) on targets a save must not damage: a pipe fails at
// once and stays, a device (root only) stays, and on a full disk the older file keeps every byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "player/data/avi_maker.h"
#include "player/data/frame_values.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

TEST(PlayerFileTargets, FramesAndVideoKeepWhatIsAtTheirNames) {
  const std::string dir = testenv::MakeTempDir("player-targets");
  const std::vector<std::vector<double>> frames{{}, std::vector<double>(400, 1.5)};
  struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
  } writers[] = {
      {"test.int", [&](const std::string& path) { return WriteFrameValuesFile(path, frames, 400, 0.1); }},
      {"test.avi",
       [&](const std::string& path) {
         TAviMaker maker;
         maker.WorkFileName = dir + "/Temp.avi";
         maker.FileName = path;
         maker.Width = 64;
         maker.Height = 40;
         maker.FrameScale = 40;
         maker.Stretch = false;
         maker.PixelFormatCode = 6;
         maker.Bitmaps.push_back(AviFrame{64, 40, std::vector<uint32_t>(64 * 40, 0xFFFFFF)});
         try {
           maker.WriteAvi(2);
         } catch (const std::runtime_error&) {
           return false;
         }
         return true;
       }},
  };
  testenv::SmallDisk disk(dir);
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string pipe = dir + "/pipe", device = dir + "/device";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(w.write(pipe));
    EXPECT_TRUE(testenv::IsFifo(pipe));
    std::filesystem::remove(pipe);
    if (testenv::MakeFullDevice(device)) {
      EXPECT_FALSE(w.write(device));
      EXPECT_TRUE(testenv::IsCharDevice(device));
      std::filesystem::remove(device);
    }
    EXPECT_TRUE(w.write(dir + "/" + w.name));
    EXPECT_EQ(testenv::LeftTemporaryFiles(dir), 0);
    if (!disk.mounted()) continue;
    const std::string old = disk.folder() + "/" + w.name;
    testenv::WriteFile(old, "the older file\n");
    disk.fill();
    EXPECT_FALSE(w.write(old));
    EXPECT_EQ(testenv::ReadFile(old), "the older file\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
    std::filesystem::remove(disk.folder() + "/filler");
  }
  if (!disk.mounted()) GTEST_SKIP() << "the full-disk rows need a small disk, which cannot be mounted here";
}

}  // namespace
