// Quiet mode clears the run's display switches for a run and gives them back on every path out of
// it; the stored switches the model file saves are never touched.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ode/quiet_flags.h"

namespace {

struct QuietModeTest : ::testing::Test {
  RunControl control;
  void SetUp() override {
    control.setQuiet(true);
    RunFlags.Plotting = RunFlags.FileOutput = RunFlags.Logging = RunFlags.TransferLastPoint = 1;
  }
  void TearDown() override { RunFlags = RunFlagsRecord{}; }
  static bool allOn(const DisplaySwitches& s) {
    return s.plotting() && s.fileOutput() && s.logging() && s.transferLastPoint();
  }
  static bool storedAllOn() {
    return RunFlags.Plotting && RunFlags.FileOutput && RunFlags.Logging && RunFlags.TransferLastPoint;
  }
};

TEST_F(QuietModeTest, FlagsAreClearedInsideAndBackAfterAThrow) {
  EXPECT_THROW(
      {
        QuietModeGuard quiet(control);
        const DisplaySwitches& s = control.switches();
        EXPECT_FALSE(s.plotting() || s.fileOutput() || s.logging() || s.transferLastPoint());
        EXPECT_FALSE(BoundDisplaySwitches().logging());  // the message log sees the run's switch
        EXPECT_TRUE(storedAllOn());
        throw std::runtime_error("run failed");
      },
      std::runtime_error);
  EXPECT_TRUE(allOn(control.switches()));
  EXPECT_TRUE(storedAllOn());
}

TEST_F(QuietModeTest, AnEarlyRestoreIsNotUndoneByTheEndOfTheScope) {
  control.setShowPointsWhenQuiet(true);
  {
    QuietModeGuard quiet(control);
    EXPECT_EQ(control.switches().plotting(), 1);  // points stay shown
    EXPECT_EQ(control.switches().logging(), 0);
    quiet.restore();
    EXPECT_TRUE(allOn(control.switches()));
    control.switches().setLogging(0);  // changed after the restore: the guard leaves it
  }
  EXPECT_EQ(control.switches().logging(), 0);
  EXPECT_EQ(RunFlags.Logging, 0);
}

TEST_F(QuietModeTest, ALoudRunChangesNothing) {
  control.setQuiet(false);
  {
    QuietModeGuard quiet(control);
    EXPECT_TRUE(allOn(control.switches()));
    control.switches().setFileOutput(0);
  }
  EXPECT_EQ(RunFlags.FileOutput, 0);
}

}  // namespace
