#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QLockFile>
#include <cstdlib>

#include "platform/folders.h"
#include "support/test_environment.h"

namespace {

// Runs body in a child process and returns its exit code. The child ends with _exit, so nothing
// it holds is released the orderly way: a lock it took is left behind as after a crash.
template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SingleInstance, TheDefaultLockIsHeldForTheLifetimeAndRefusesASecondInstance) {
  const std::string folder = testenv::MakeTempDir("locks");
  {
    SingleInstanceGuard first("Velmora", folder);
    ASSERT_TRUE(first.Acquire());
    EXPECT_EQ(first.DefaultPath(), folder + "/Velmora.Default");
    EXPECT_EQ(first.CriticalSectionPath(), folder + "/Velmora.CriticalSection");
    EXPECT_TRUE(std::filesystem::exists(first.DefaultPath()));
    EXPECT_FALSE(std::filesystem::exists(first.CriticalSectionPath()));  // released at once

    SingleInstanceGuard second("Velmora", folder);
    EXPECT_FALSE(second.Acquire());
    EXPECT_EQ(inChild([&] { return SingleInstanceGuard("Velmora", folder).Acquire() ? 1 : 0; }), 0);
  }
  SingleInstanceGuard after("Velmora", folder);
  EXPECT_TRUE(after.Acquire());
}

TEST(SingleInstance, ALockLeftByACrashedInstanceIsTakenOver) {
  const std::string folder = testenv::MakeTempDir("stale");
  ASSERT_EQ(inChild([&] {
              auto* guard = new SingleInstanceGuard("Velmora", folder);  // never released
              return guard->Acquire() ? 0 : 1;
            }),
            0);
  ASSERT_TRUE(std::filesystem::exists(folder + "/Velmora.Default"));
  SingleInstanceGuard guard("Velmora", folder);
  EXPECT_TRUE(guard.Acquire());
}

TEST(SingleInstance, AnInstanceInsideTheCriticalSectionRefusesAStart) {
  const std::string folder = testenv::MakeTempDir("critical");
  QLockFile starting(QString::fromStdString(folder + "/Velmora.CriticalSection"));
  ASSERT_TRUE(starting.tryLock(0));
  SingleInstanceGuard guard("Velmora", folder);
  EXPECT_FALSE(guard.Acquire());
  EXPECT_FALSE(std::filesystem::exists(folder + "/Velmora.Default"));
}

// What a crash between creating and writing the lock leaves (an empty file, or one naming nobody)
// never blocks a start: only a live instance's lock does.
TEST(SingleInstance, AnEmptyOrStaleLockFileDoesNotBlockAStart) {
  for (const std::string contents : {std::string(), std::string("garbage\n"), std::string("999999999\n")}) {
    const std::string folder = testenv::MakeTempDir("empty");
    testenv::WriteFile(folder + "/Velmora.Default", contents);
    testenv::WriteFile(folder + "/Velmora.CriticalSection", contents);
    SingleInstanceGuard guard("Velmora", folder);
    EXPECT_TRUE(guard.Acquire());
    SingleInstanceGuard second("Velmora", folder);
    EXPECT_FALSE(second.Acquire());
  }
}

// A runtime folder that is a plain file is passed over for a private fallback.
TEST(SingleInstance, ARuntimeFolderThatIsAPlainFileDoesNotBlockAStart) {
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  const std::string folder = testenv::MakeTempDir("plain");
  testenv::WriteFile(folder + "/runtime", "not a folder");
  ::setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  ::setenv("TMPDIR", folder.c_str(), 1);  // where the fallback goes
  const std::string fallback = UserRuntimeFolder();
  EXPECT_NE(fallback, folder + "/runtime");
  // The fallback is a folder only we can enter, made again private when its mode was opened.
  EXPECT_EQ(fallback.rfind(folder + "/runtime-", 0), 0u) << fallback;
  struct stat info {};
  ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod(fallback.c_str(), 0755);
  EXPECT_EQ(UserRuntimeFolder(), fallback);
  ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  {
    SingleInstanceGuard guard("VelmoraPlain");
    EXPECT_TRUE(guard.Acquire());
  }
  // A link in the fallback's place (someone else's folder, say) is never used.
  std::filesystem::remove_all(fallback);
  const std::string elsewhere = testenv::MakeTempDir("elsewhere");
  std::filesystem::create_directory_symlink(elsewhere, fallback);
  EXPECT_EQ(UserRuntimeFolder(), std::getenv("HOME"));
  ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  if (savedTmp.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
}

// Something other than a file in a lock file's place is no running instance: the refusal names the
// path instead of saying "running", and nothing waits on it.
TEST(SingleInstance, ALockPathThatIsNotARegularFileIsNamed) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case kinds[] = {
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"link to a file",
       [](const std::string& path) {
         testenv::WriteFile(path + ".target", "");
         std::filesystem::create_symlink(path + ".target", path);
       }},
      {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const char* suffix : {".Default", ".CriticalSection"}) {
    for (const Case& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + " at " + suffix);
      const std::string folder = testenv::MakeTempDir("notfile");
      const std::string path = folder + "/Velmora" + suffix;
      kind.make(path);
      SingleInstanceGuard guard("Velmora", folder);
      EXPECT_FALSE(guard.Acquire());
      EXPECT_FALSE(guard.Held());
      EXPECT_EQ(guard.Problem(),
                "Velmora cannot start: its lock file \"" + path + "\" is not a regular file");
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));  // left as it was
    }
  }
  // A running instance is no problem of the path.
  const std::string folder = testenv::MakeTempDir("running");
  SingleInstanceGuard first("Velmora", folder);
  ASSERT_TRUE(first.Acquire());
  SingleInstanceGuard second("Velmora", folder);
  EXPECT_FALSE(second.Acquire());
  EXPECT_EQ(second.Problem(), "");
}
