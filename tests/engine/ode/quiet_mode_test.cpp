// Quiet mode's flags are cleared for a run and come back on every path out of it.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ode/quiet_flags.h"

namespace {

struct QuietModeTest : ::testing::Test {
  void SetUp() override {
    RunFlags.Quiet = 1;
    RunFlags.ShowPointsWhenQuiet = 0;
    RunFlags.Plotting = RunFlags.FileOutput = RunFlags.Logging = RunFlags.TransferLastPoint = 1;
  }
  void TearDown() override { RunFlags.Quiet = RunFlags.ShowPointsWhenQuiet = 0; }
  static bool allOn() {
    return RunFlags.Plotting && RunFlags.FileOutput && RunFlags.Logging && RunFlags.TransferLastPoint;
  }
};

TEST_F(QuietModeTest, FlagsAreClearedInsideAndBackAfterAThrow) {
  EXPECT_THROW(
      {
        QuietModeGuard quiet;
        EXPECT_FALSE(RunFlags.Plotting || RunFlags.FileOutput || RunFlags.Logging ||
                     RunFlags.TransferLastPoint);
        throw std::runtime_error("run failed");
      },
      std::runtime_error);
  EXPECT_TRUE(allOn());
}

TEST_F(QuietModeTest, AnEarlyRestoreIsNotUndoneByTheEndOfTheScope) {
  RunFlags.ShowPointsWhenQuiet = 1;
  {
    QuietModeGuard quiet;
    EXPECT_EQ(RunFlags.Plotting, 1);  // points stay shown
    EXPECT_EQ(RunFlags.Logging, 0);
    quiet.restore();
    EXPECT_TRUE(allOn());
    RunFlags.Logging = 0;  // changed after the restore: the guard leaves it
  }
  EXPECT_EQ(RunFlags.Logging, 0);
}

TEST_F(QuietModeTest, ALoudRunChangesNothing) {
  RunFlags.Quiet = 0;
  {
    QuietModeGuard quiet;
    EXPECT_TRUE(allOn());
    RunFlags.FileOutput = 0;
  }
  EXPECT_EQ(RunFlags.FileOutput, 0);
}

}  // namespace
