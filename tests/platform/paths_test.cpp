/*
 * Checks path splitting that accepts '\' and '/' alike, extension tests that ignore case, and
 * building paths with '/'.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

TEST(Paths, SplitAtEitherSeparator) {
  const struct {
    const char* path;
    const char* folder;
    const char* file;
    const char* extension;
  } cases[] = {
      {"C:\\m\\Glyc.VMR", "C:\\m", "Glyc.VMR", ".VMR"},
      {"/home/u/models/glyc.vmr", "/home/u/models", "glyc.vmr", ".vmr"},
      {"data\\sub/mixed.tab", "data\\sub", "mixed.tab", ".tab"},
      {"plain", "", "plain", ""},
      {"/root.txt", "/", "root.txt", ".txt"},
      {"dir.d/noext", "dir.d", "noext", ""},
      {"folder/", "folder", "", ""},
  };
  // "folder/" gives an empty file name and extension; a path without separators has an empty
  // folder.
  for (const auto& c : cases) {
    EXPECT_EQ(PathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(PathFileName(c.path), c.file) << c.path;
    EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
  }
}

TEST(Paths, ExtensionTestIgnoresCaseOfTheFilePartOnly) {
  EXPECT_TRUE(PathHasExtension("Model.VMR", ".vmr"));
  EXPECT_TRUE(PathHasExtension("C:\\x\\a.Vmr", ".vmr"));
  // The extension is taken only from the part after the last separator, so "a.vmr\\file" has none.
  EXPECT_FALSE(PathHasExtension("a.vmr\\file", ".vmr"));
  EXPECT_FALSE(PathHasExtension("vmr", ".vmr"));
  EXPECT_FALSE(PathHasExtension("a.vmrx", ".vmr"));
}

TEST(Paths, BuiltPathsUseSlash) {
  EXPECT_EQ(PathJoin("/work", "a.vmr"), "/work/a.vmr");
  EXPECT_EQ(PathJoin("/work/", "a.vmr"), "/work/a.vmr");
  EXPECT_EQ(PathJoin("", "a.vmr"), "a.vmr");
  EXPECT_EQ(ToLocalSeparators("Examples\\Sub\\Glyc.vmr"), "Examples/Sub/Glyc.vmr");
  EXPECT_TRUE(PathIsAbsolute("/x"));
  EXPECT_FALSE(PathIsAbsolute("x/y"));
}
