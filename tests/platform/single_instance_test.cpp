#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QLockFile>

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
