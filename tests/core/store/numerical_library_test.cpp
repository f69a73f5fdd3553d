// The 1-based allocators: their index ranges and their failure reports.

#include "core/store/numerical_library.h"
#include "core/util/memory_blocks.h"
#include "store_fixture.h"

namespace {

using NumericalLibraryTest = StoreTest;

TEST_F(NumericalLibraryTest, IndexRangesAreUsableAndZeroed) {
  double* v = vector(1, 5);
  v[1] = v[5] = 2.0;
  free_vector(v, 1, 5);
  int* shifted = ivector(-3, 2);
  shifted[-3] = shifted[2] = 7;
  free_ivector(shifted, -3, 2);
  short** m = smatrix0(1, 4, 1, 3);
  EXPECT_EQ(m[4][3], 0);
  m[4][3] = -2;
  free_smatrix0(m, 1, 4, 1, 3);
  float** f = fmatrix0(0, 2, 0, 2);
  EXPECT_EQ(f[0][0], 0.0f);
  free_fmatrix0(f, 0, 2, 0, 2);
}

TEST_F(NumericalLibraryTest, FailuresReportTheRoutineAndLeaveNothingAllocated) {
  struct Case {
    int nth;
    void (*allocate)();
    const char* message;
  } cases[] = {
      {1, [] { EXPECT_EQ(vector(1, 3), nullptr); }, "allocation failure in vector()"},
      {1, [] { EXPECT_EQ(ivector(1, 3), nullptr); }, "allocation failure in ivector()"},
      {1, [] { EXPECT_EQ(matrix(1, 3, 1, 3), nullptr); }, "allocation failure 1 in matrix()"},
      {3, [] { EXPECT_EQ(dmatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 2 in dmatrix0()"},
      {4, [] { EXPECT_EQ(cmatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 2 in cmatrix0()"},
      {2, [] { EXPECT_EQ(smatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 2 in smatrix0()"},
      {1, [] { EXPECT_EQ(fmatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 1 in fmatrix0()"},
  };
  RunFlags.Logging = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.messages.clear();
    EmptyMessageLog();
    {
      ScopedAllocationFailure failure(c.nth);
      c.allocate();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, c.message);
    EXPECT_EQ(std::string(MessageLogText()), std::string(c.message) + "\n");
  }
  RunFlags.Logging = 0;
  EmptyMessageLog();
  numerical_error("not logged");
  EXPECT_STREQ(MessageLogText(), "");
}

}  // namespace
