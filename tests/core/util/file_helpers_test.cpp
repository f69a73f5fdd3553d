/*
 * Tests of the path helpers: swapping a file extension, building a file name from a model name,
 * dropping a folder prefix, building paths in the program folder, checking that a file exists,
 * changing the current folder, and closing a file pointer.
 */
#include "core/util/file_helpers.h"

#include <gtest/gtest.h>

#include "support/test_environment.h"

namespace {

// The old extension is matched case-insensitively, and only at the end. "glyc.txt" gets the new
// one appended and "Glyc.Model.vmr" loses only ".vmr". A dot in a folder name is not an extension.
// With keepFolder 0 the folder is dropped after either separator; with 1 it is kept, with
// backslashes turned into slashes.
TEST(FileHelpers, ReplaceExtension) {
  struct Case {
    const char* name;
    int keepFolder;
    const char* oldExtension;
    const char* newExtension;
    const char* expected;
  } cases[] = {
      {"C:\\m\\glyc.vmr", 0, ".vmr", ".lp", "glyc.lp"},
      {"glyc.txt", 0, ".vmr", ".lp", "glyc.txt.lp"},
      {"/m/glyc.VMR", 0, ".vmr", ".lp", "glyc.lp"},
      {"/m/Glyc.Model.vmr", 1, ".vmr", ".lp", "/m/Glyc.Model.lp"},
      {"models\\sub/Glyc.vmr", 1, ".vmr", ".html", "models/sub/Glyc.html"},
      {"m.d/glyc", 1, ".vmr", ".out", "m.d/glyc.out"},
      {"glyc", 0, ".vmr", "", "glyc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceExtension(c.name, c.keepFolder, c.oldExtension, c.newExtension), c.expected) << c.name;
}

// With keepFolder 0 the bare name goes into the given folder. With 1 the folder text becomes a
// prefix of the file name inside the model's own folder: "/home/u/glyc.vmr" with "out_" gives
// "/home/u/out_glyc.fun.tmp".
TEST(FileHelpers, BuildFileName) {
  struct Case {
    const char* name;
    int keepFolder;
    const char* folder;
    const char* expected;
  } cases[] = {
      {"C:\\models\\glyc.vmr", 0, "/tmp/velmora-x/", "/tmp/velmora-x/glyc.fun.tmp"},
      {"/home/u/Glyc.VMR", 0, "/t/", "/t/Glyc.fun.tmp"},
      {"/home/u/glyc.txt", 0, "/t/", "/t/glyc.txt.fun.tmp"},
      {"/home/u/glyc.vmr", 1, "out_", "/home/u/out_glyc.fun.tmp"},
      {"models\\glyc.vmr", 1, "", "models/glyc.fun.tmp"},
      {"glyc.vmr", 1, "out_", "out_glyc.fun.tmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildFileName(c.name, c.keepFolder, ".vmr", c.folder, ".fun.tmp"), c.expected) << c.name;
}

// A path is cut only when its folder is exactly the reference file's folder. Both separators count
// as the same, but letter case does not, and "/data/mm" is not taken as lying under "/data/m".
TEST(FileHelpers, StripDirectoryPrefix) {
  struct Case {
    const char* path;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"/data/m/exp.dat", "/data/m/glyc.vmr", "exp.dat"},
      {"C:\\m\\exp.dat", "C:/m/glyc.vmr", "exp.dat"},
      {"/data/m/sub/exp.dat", "/data/m/glyc.vmr", "/data/m/sub/exp.dat"},  // not directly in it
      {"/data/M/exp.dat", "/data/m/glyc.vmr", "/data/M/exp.dat"},          // another folder here
      {"/data/mm/exp.dat", "/data/m/glyc.vmr", "/data/mm/exp.dat"},
      {"exp.dat", "glyc.vmr", "exp.dat"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    StripDirectoryPrefix(path, c.reference);
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST(FileHelpers, ProgramPathsAndFolders) {
  // ProgramDir is a global, so it is put back for later tests.
  const std::string saved = ProgramDir;
  ProgramDir = "/opt/velmora";
  EXPECT_EQ(JoinPath("my.in", "/w"), "/w/my.in");
  EXPECT_EQ(MakeProgramPath("cofactors.in"), "/opt/velmora/cofactors.in");
  EXPECT_EQ(ProgramPath("tembrel.abb"), "/opt/velmora/tembrel.abb");
  ProgramDir = saved;

  const std::string folder = testenv::MakeTempDir("files");
  testenv::WriteFile(folder + "/present.txt", "x");
  EXPECT_TRUE(FileExists(folder + "/present.txt"));
  EXPECT_FALSE(FileExists(folder + "/absent.txt"));
  EXPECT_FALSE(FileExists(""));

  // The current folder is process-wide, so the original is restored once the relative lookup has
  // been checked.
  const std::string before = GetCurrentDriveDir();
  ASSERT_TRUE(SetCurrentDriveDir(folder));
  EXPECT_TRUE(FileExists("present.txt"));
  EXPECT_FALSE(SetCurrentDriveDir(folder + "/absent"));
  EXPECT_TRUE(SetCurrentDriveDir(before));

  FILE* file = std::fopen((folder + "/present.txt").c_str(), "r");
  // The pointer is cleared through the reference, which is why a second call finds nothing to
  // close.
  CloseFileIfOpen(file);
  EXPECT_EQ(file, nullptr);
  CloseFileIfOpen(file);  // a second close does nothing
}

}  // namespace
