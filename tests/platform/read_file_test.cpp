// Files the user names for reading: a regular file (or a link to one) is opened; a pipe, a device,
// a socket or a folder is refused at once, never opened, so no reader can block on it.
#include "platform/read_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

TEST(ReadFile, OnlyRegularFilesAreOpened) {
  const std::string folder = testenv::MakeTempDir("read-file");
  const std::string regular = folder + "/data.txt";
  testenv::WriteFile(regular, "1 2 3\n");
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> make;  // makes the file, gives its path ("" skips)
    std::string problem;                                  // what the refusal says; "" when it opens
    int error;
  };
  const Case cases[] = {
      {"regular file", [&](const std::string&) { return regular; }, "", 0},
      {"link to a regular file",
       [&](const std::string& p) { return ::symlink(regular.c_str(), p.c_str()) == 0 ? p : ""; }, "", 0},
      {"missing", [](const std::string& p) { return p; }, std::strerror(ENOENT), ENOENT},
      {"folder", [](const std::string& p) { return std::filesystem::create_directory(p) ? p : ""; },
       std::strerror(EISDIR), EISDIR},
      {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0 ? p : ""; },
       kNotARegularFileText, ENXIO},
      {"link to a pipe",
       [&](const std::string& p) {
         const std::string pipe = p + ".target";
         return ::mkfifo(pipe.c_str(), 0600) == 0 && ::symlink(pipe.c_str(), p.c_str()) == 0 ? p : "";
       },
       kNotARegularFileText, ENXIO},
      {"device", [](const std::string& p) { return testenv::MakeFullDevice(p) ? p : ""; },
       kNotARegularFileText, ENXIO},
      {"socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (fd < 0 || p.size() >= sizeof address.sun_path) return std::string();
         p.copy(address.sun_path, p.size());
         const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return made ? p : std::string();
       },
       kNotARegularFileText, ENXIO},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(folder + "/f" + std::to_string(++n));
    if (path.empty()) continue;  // a device needs root
    EXPECT_EQ(ReadSourceProblem(path), c.problem);
    std::string problem = "unchanged";
    FILE* file = nullptr;
    EXPECT_TRUE(
        testenv::ReturnsWithoutAWriter(path, [&] { file = OpenRegularFileForReading(path, "r", &problem); }));
    if (c.problem.empty()) {
      ASSERT_NE(file, nullptr);
      char text[16] = {};
      EXPECT_EQ(std::fgets(text, sizeof text, file), text);
      EXPECT_STREQ(text, "1 2 3\n");
      EXPECT_TRUE(problem.empty());
      std::fclose(file);
      continue;
    }
    const int error = errno;
    if (file) std::fclose(file);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(problem, c.problem);
  }
}

// A file the program reads back whole: its bytes when it is a regular file; a pipe (which would wait
// for a writer), a folder (whose read would throw in a stream) or a missing file give no text and
// say why.
TEST(ReadFile, AWholeFileIsReadOnlyFromARegularFile) {
  const std::string folder = testenv::MakeTempDir("read-whole");
  const std::string regular = folder + "/text", pipe = folder + "/pipe", inner = folder + "/folder";
  testenv::WriteFile(regular, std::string(100000, 'x') + "end\n");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(inner));
  const struct {
    std::string path, problem;
  } cases[] = {{regular, ""},
               {pipe, kNotARegularFileText},
               {inner, std::strerror(EISDIR)},
               {folder + "/missing", std::strerror(ENOENT)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "before", problem;
    bool read = false;
    EXPECT_TRUE(
        testenv::ReturnsWithoutAWriter(c.path, [&] { read = ReadRegularFile(c.path, text, &problem); }));
    EXPECT_EQ(read, c.problem.empty());
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(text, c.problem.empty() ? std::string(100000, 'x') + "end\n" : "");
  }
}

}  // namespace
