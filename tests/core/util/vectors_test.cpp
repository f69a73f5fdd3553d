/*
 * Tests the allocators of 1-based vectors and matrices: an index runs from 1 to n and cell 0 is a
 * spare, so n = 0 still allocates. A refused or failed request returns null and shows its message
 * as an error box through the dialog service. The fixture resets process state and replaces that
 * service with a recorder.
 */
#include "core/util/vectors.h"

#include <gtest/gtest.h>

#include "core/util/memory_blocks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"

namespace {

class VectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  ScriptedDialogService script;
  ScopedDialogService scope{&script};
};

TEST_F(VectorsTest, VectorsAndMatricesAreOneBased) {
  int* v = NewZeroIntVector(5, "vector");
  ASSERT_NE(v, nullptr);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(v[i], 0);
  v[5] = 7;  // the last cell belongs to the vector
  FreeIntVector(v);

  // lengths[0] is unused; row 2 has length 0, yet its cell 0 is still written.
  int lengths[] = {0, 2, 0, 4};
  int** ragged = NewRaggedIntMatrix(3, lengths, "ragged");
  ASSERT_NE(ragged, nullptr);
  ragged[1][2] = 1;
  ragged[2][0] = 1;
  ragged[3][4] = 1;
  FreeIntMatrix(ragged, 3);

  int** m = NewIntMatrix(3, 4, "matrix");
  ASSERT_NE(m, nullptr);
  m[3][4] = 9;
  FreeIntMatrix(m, 3);
  // Freeing null must do nothing.
  FreeIntMatrix(nullptr, 3);
  FreeVector(nullptr);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(VectorsTest, MatrixFailingAtRowThreeReleasesWhatWasMade) {
  ScopedAllocationFailure failing(4);  // the row table, rows 1 and 2, then row 3
  EXPECT_EQ(NewIntMatrix(5, 10, "allocation failure in the test matrix"), nullptr);
  ASSERT_EQ(script.messages.size(), 1u);  // the leak check of the sanitizer build covers rows 1 and 2
  EXPECT_EQ(script.messages[0].request.text, "allocation failure in the test matrix");
  EXPECT_EQ(script.messages[0].request.icon, MsgIcon::Error);
}

TEST_F(VectorsTest, RefusedRequestsShowTheMessage) {
  int lengths[] = {0, 3, -1};
  // Each refusal adds its own message in order, so the fourth is the ragged row of length -1 and
  // the fifth is the injected failure.
  EXPECT_EQ(NewIntVector(-1, "negative vector"), nullptr);
  EXPECT_EQ(NewCharVector(-2, "negative chars"), nullptr);
  EXPECT_EQ(NewIntMatrix(-1, 3, "negative rows"), nullptr);
  EXPECT_EQ(NewRaggedIntMatrix(2, lengths, "negative row length"), nullptr);
  {
    ScopedAllocationFailure failing(1);
    EXPECT_EQ(NewCharVector(10, "out of memory"), nullptr);
  }
  ASSERT_EQ(script.messages.size(), 5u);
  EXPECT_EQ(script.messages[3].request.text, "negative row length");
  EXPECT_EQ(script.messages[4].request.text, "out of memory");
  int* spareOnly = NewIntVector(0, nullptr);  // n = 0 is a vector with its spare cell only
  EXPECT_NE(spareOnly, nullptr);
  FreeIntVector(spareOnly);
}

}  // namespace
