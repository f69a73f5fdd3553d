/*
 * Tests of the dimension limit checks. ClampDimensionSetting keeps a setting between a fixed
 * minimum and one below the given limit, and reports each change in an error dialog.
 * CheckMaxDimension lowers a setting that is above the limit, reports it and passes the new value
 * to a display callback. Each test installs a scripted dialog service for its own scope, so the
 * messages shown can be read back.
 */
#include "core/util/dimension_checks.h"

#include <gtest/gtest.h>

#include "platform/dialogs.h"

namespace {

// With a limit of 553 the top is 552, one below it. So 800 becomes 552 and 3 is raised to 6, while
// values already on either bound pass without a message.
TEST(DimensionChecks, ClampDimensionSetting) {
  struct Case {
    int value;
    int expected;
    const char* message;  // nullptr: no message
  } cases[] = {
      {800, 552,
       "Network max dimension (800) exceeded fixed internal limit (552)\n"
       "Network max dimension has been set to the predefined max limit."},
      {3, 6,
       "Network max dimension (3) is below fixed internal limit (6)\n"
       "Network max dimension has been set to the predefined min limit."},
      {552, 552, nullptr},
      {6, 6, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh script per case keeps one case's message out of the next case's count.
    ScriptedDialogService script;
    ScopedDialogService scope(&script);
    int setting = c.value;
    ClampDimensionSetting(setting, 553, "Network max dimension");
    EXPECT_EQ(setting, c.expected);
    if (!c.message) {
      EXPECT_TRUE(script.messages.empty());
      continue;
    }
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].request.text, c.message);
    EXPECT_EQ(script.messages[0].request.icon, MsgIcon::Error);
  }
}

TEST(DimensionChecks, TooSmallALimitGivesBothMessages) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  int setting = 9;
  ClampDimensionSetting(setting, 5, "Solver max dimension");  // max 4, then raised to the minimum
  // The maximum check lowers 9 to 4 and then the minimum check raises it to 6, so the minimum wins
  // and each step adds its own message.
  EXPECT_EQ(setting, 6);
  EXPECT_EQ(script.messages.size(), 2u);
}

TEST(DimensionChecks, CheckMaxDimensionReducesAndShowsTheValue) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  int shown = -1;
  int setting = 600;
  CheckMaxDimension(setting, 500, "Number of rows", [&](int value) { shown = value; });
  EXPECT_EQ(setting, 500);
  EXPECT_EQ(shown, 500);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(
      script.messages[0].request.text,
      "Number of rows (600) exceeded max dimension (500)\nNumber of rows has been reduced to the max limit.\n"
      "Further work may result in a crash of the software...");

  // The setting now equals the limit, so neither call lowers it, calls the callback or shows
  // anything.
  shown = -1;
  CheckMaxDimension(setting, 500, "Number of rows", [&](int value) { shown = value; });
  CheckMaxDimensionValue(setting, 500, "Number of rows");
  EXPECT_EQ(shown, -1);
  EXPECT_EQ(script.messages.size(), 1u);
}

}  // namespace
