/*
 * Tests the global record of remembered warning answers and its reset. It also tests
 * ReallocOrWarn, which keeps the caller's block when growing it fails, and the strict tolerance
 * checks of the numeric comparisons.
 */
#include "core/util/warning_flags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/util/memory_blocks.h"
#include "core/util/numeric_compare.h"
#include "platform/dialogs.h"

namespace {

TEST(WarningFlags, ResetClearsThePerModelAnswersOnly) {
  for (int keepEnzymeAnswers : {0, 1}) {
    // Sets all nine fields to 1 in declaration order, so any field the reset clears shows as 0.
    IgnoreWarningFlags = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The pile-up overrun answer is always cleared and the four enzyme answers only when
    // keepEnzymeAnswers is 0. The comparison and all-models answers stay.
    ResetIgnoreWarningFlags(keepEnzymeAnswers);
    const RememberedWarningAnswers& f = IgnoreWarningFlags;
    EXPECT_EQ(f.IgnorePileUpOverrun, 0);
    const int enzyme = keepEnzymeAnswers ? 1 : 0;
    EXPECT_EQ(f.IgnoreEnzymeOverrun1, enzyme);
    EXPECT_EQ(f.IgnoreEnzymeOverrun2, enzyme);
    EXPECT_EQ(f.IgnoreEnzymeOverrun3, enzyme);
    EXPECT_EQ(f.IgnoreEnzymeOverrun4, enzyme);
    EXPECT_EQ(f.UnifiedComparison, 1);
    EXPECT_EQ(f.IgnoreCompressorConflicts, 1);
    EXPECT_EQ(f.IgnoreCompressorConflictsAllModels, 1);
    EXPECT_EQ(f.IgnoreOverrunsAllModels, 1);
  }
  // Clears the global so later tests start with no remembered answers.
  IgnoreWarningFlags = {};
}

TEST(ReallocOrWarn, FailureKeepsTheBlockAndShowsTheMessage) {
  ScriptedDialogService script;
  ScopedDialogService scope(&script);
  char* block = static_cast<char*>(std::malloc(4));
  std::strcpy(block, "abc");
  char* const original = block;
  {
    ScopedAllocationFailure failing(1);
    // The pointer is passed by reference: on failure the call returns null and leaves block
    // pointing at the old, intact data.
    EXPECT_EQ(ReallocOrWarn(block, 1000, "Compound list"), nullptr);
  }
  EXPECT_EQ(block, original);
  EXPECT_STREQ(block, "abc");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].request.text, "Compound list");
  {
    ScopedAllocationFailure failing(1);
    EXPECT_EQ(ReallocOrWarn(block, 1000, nullptr), nullptr);  // no message: nothing shown
  }
  EXPECT_EQ(script.messages.size(), 1u);

  ASSERT_NE(ReallocOrWarn(block, 1000, "Compound list"), nullptr);
  EXPECT_STREQ(block, "abc");
  ASSERT_NE(ReallocOrWarn(block, 0, "Compound list"), nullptr);  // never freed behind the caller
  std::free(block);

  int* numbers = nullptr;
  // A null pointer is grown like a fresh allocation.
  ASSERT_NE(ReallocOrWarn(numbers, 3 * sizeof(int), nullptr), nullptr);
  numbers[2] = 5;
  std::free(numbers);
}

// Every bound is exclusive: a difference of exactly 0.5 is not near within 0.5, 1e-10 is not zero,
// and -0.1 is not small within 0.1.
TEST(NumericCompare, ComparisonsAreStrict) {
  EXPECT_TRUE(is_near(5.0, 5.0, 1e-6));
  EXPECT_FALSE(is_near(1.0, 1.5, 0.5));
  EXPECT_TRUE(is_near(1.0, 1.25, 0.5));
  EXPECT_TRUE(is_zero(9e-11));
  EXPECT_FALSE(is_zero(1e-10));
  EXPECT_TRUE(is_integer(3.0 + 1e-12, 3));
  EXPECT_FALSE(is_small(-0.1, 0.1));
}

}  // namespace
