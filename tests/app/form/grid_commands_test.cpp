// The grids' clipboard texts, the experimental grid's read-back on a bad cell, and the two searches
// with their matching rules, without widgets.
#include <gtest/gtest.h>

#include <string>

#include "app/form/find_commands.h"
#include "app/form/grid_clipboard.h"
#include "app/form/main_form.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

TEST(GridClipboard, CopyIsTabSeparatedRowsAndPasteWritesItBack) {
  MemoryGrid grid(6, 5);
  grid.setCell(1, 1, "a");
  grid.setCell(2, 1, "b");
  grid.setCell(3, 1, "c");
  grid.setCell(1, 2, "1.5");
  grid.setCell(3, 2, "x");
  // The rectangle is inclusive, given as left column, top row, right column and bottom row, so it
  // covers columns 1..3 and rows 1..2. Each row becomes tab-separated fields ending in a newline,
  // and the unset cell (2,2) gives an empty field.
  const std::string text = GridSelectionText(grid, {1, 1, 3, 2});
  EXPECT_EQ(text, "a\tb\tc\n1.5\t\tx\n");

  MemoryGrid target(6, 5);
  target.setCell(2, 3, "kept?");
  const GridPasteResult pasted = PasteGridText(target, 1, 2, text);
  EXPECT_FALSE(pasted.cut);
  // All six fields count, the empty one included, and none fell outside the 6 by 5 grid.
  EXPECT_EQ(pasted.cellsWritten, 6);
  EXPECT_EQ(target.cell(1, 2), "a");
  EXPECT_EQ(target.cell(3, 3), "x");
  // Empty fields are pasted too.
  EXPECT_EQ(target.cell(2, 3), "");

  // This clears columns 1..2 of rows 1..2, so only column 3's "c" and "x" remain.
  ClearGridRect(grid, {1, 1, 2, 2});
  EXPECT_EQ(GridSelectionText(grid, {1, 1, 3, 2}), "\t\tc\n\t\tx\n");
}

TEST(GridClipboard, CrLfAndLfPasteTheSameCells) {
  MemoryGrid lf(4, 4), crlf(4, 4);
  // One text has no final line end and the other ends in "\r\n"; both must give two rows of two
  // cells.
  PasteGridText(lf, 0, 0, "1\t2\n3\t4");
  PasteGridText(crlf, 0, 0, "1\t2\r\n3\t4\r\n");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(lf.cell(c, r), crlf.cell(c, r)) << c << "," << r;
  // Reading "4" and not "4\r" shows the carriage return is stripped.
  EXPECT_EQ(lf.cell(1, 1), "4");
}

TEST(GridClipboard, PasteLargerThanTheGridStopsAtItsBorder) {
  struct Case {
    int column, row;
    std::string text;
    int written;
  };
  // In a 4 by 4 grid, pasting at column 2 fits columns 2..3 (2 cells), and pasting at row 2 fits
  // rows 2..3 (2 cells). Pasting at (3,3) keeps only the first field of the first line (1 cell).
  const Case cases[] = {
      {2, 0, "1\t2\t3", 2},        // one column too wide
      {0, 2, "1\n2\n3", 2},        // one row too long
      {3, 3, "1\t2\n3\t4\n5", 1},  // both
  };
  for (const Case& c : cases) {
    MemoryGrid grid(4, 4);
    const GridPasteResult result = PasteGridText(grid, c.column, c.row, c.text);
    EXPECT_TRUE(result.cut) << c.text;
    EXPECT_EQ(result.cellsWritten, c.written) << c.text;
    // A cut paste drops the overflow and never grows the grid.
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.rowCount(), 4);
  }
}

class GridReadBackTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("gridread");
  MemoryFormView view;

  void SetUp() override {
    ResetProcessState();
    ResetMainFormDefaults();
    const std::string target = folder + "/decay_fit.vmr";
    // The model and its data file are copied into the temporary folder, so the copied model is the
    // one opened.
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
    testenv::WriteFile(folder + "/decay_fit.dat",
                       testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat"));
    ModelFilePath = target;
    ASSERT_EQ(open_model(), 0);
  }
  void TearDown() override {
    ModelOpen = 0;
    FreeModelStore();
  }
};

TEST_F(GridReadBackTest, ANonNumberStopsTheReadAndKeepsTheStore) {
  ModelToForm(view);
  FormGrid& g = view.grid("StringGrid1");
  // Rows 4..13 of the grid hold points 1..10, so row 14 in the test below is a new eleventh point.
  ASSERT_EQ(Store().ExperimentalData->PointCount[1], 10);
  const double y1 = Store().ExperimentalData->Y[PointIndex(1, 1)];
  // A good edit before the bad cell, and a new point after it.
  g.setCell(2, 4, "0.5");
  g.setCell(1, 6, "abc");
  g.setCell(1, 14, "6");
  try {
    FormToModel(view);
    FAIL() << "no conversion error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'abc' is not a valid floating point value");
  }
  // Although the edit at row 4 came before the bad cell, the store keeps both its count and its
  // first value. The grid reaches the store only when every cell converts.
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  EXPECT_EQ(data.PointCount[1], 10);
  EXPECT_EQ(data.Y[PointIndex(1, 1)], y1);
  // Mended, the same grid is taken whole.
  g.setCell(1, 6, "1.5");
  EXPECT_EQ(FormToModel(view), 0);
  // Once the bad cell reads, the whole grid is taken: the row-14 point and the row-4 edit both
  // arrive.
  EXPECT_EQ(data.PointCount[1], 11);
  EXPECT_EQ(data.Y[PointIndex(1, 1)], 0.5);
}

TEST(FindMatching, TheFourOptionCombinations) {
  struct Case {
    const char* text;
    const char* search;
    bool matchCase, wholeWord, expected;
  };
  // Without match case, the comparison ignores case. With whole word, the whole text must equal
  // the search, so "k12" does not match "k1".
  const Case cases[] = {
      {"Kcat1", "CAT", false, false, true},    {"Kcat1", "CAT", true, false, false},
      {"Kcat1", "cat", true, false, true},     {"k1", "K1", true, true, false},
      {"k1", "K1", false, true, true},         {"k12", "k1", false, true, false},
      {"Reaction", "act", false, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindTextMatches(c.text, c.search, {c.matchCase, c.wholeWord}), c.expected)
        << c.text << " / " << c.search << " " << c.matchCase << c.wholeWord;
}

TEST(FindCommands, FindSymbolStepsNewestFirstAndEndsWithZero) {
  ModelSymbolTable().Clear();
  for (const char* name : {"X1", "rate", "x2", "Y"}) ModelSymbolTable().AddVariable(name)->Value() = 2.5;
  // Newest first: Y (1), x2 (2), rate (3), X1 (4).
  const FindOptions none;
  EXPECT_EQ(FindSymbol("x", 0, none), 2);
  EXPECT_EQ(FindSymbol("x", 2, none), 4);
  EXPECT_EQ(FindSymbol("x", 4, none), 0);
  EXPECT_EQ(FindSymbol("X1", 0, {true, true}), 4);
  EXPECT_EQ(FindSymbol("x1", 0, {true, true}), 0);

  MemoryGrid table(2, 2);
  // The 2 by 2 grid must grow to five rows. Names fill column 0 from row 1 in newest-first order,
  // and their values fill column 1.
  EXPECT_EQ(FillVariablesTable(table), 4);
  EXPECT_EQ(VariablesRowCount, 4);
  EXPECT_EQ(table.cell(0, 1), "Y");
  EXPECT_EQ(table.cell(0, 4), "X1");
  EXPECT_EQ(table.cell(1, 4), "2.5");
  // The table is emptied so later tests find no leftover variables.
  ModelSymbolTable().Clear();
}

TEST(FindCommands, FindNetworkRowTestsTheReactionRowFirstAndReachesTheLast) {
  MemoryGrid grid(4, 6);
  grid.setCell(0, 1, "Reaction");
  grid.setCell(0, 2, "1-<v1>");
  grid.setCell(0, 3, "2-<act2>");
  grid.setCell(0, 4, "3-<v3>");
  const FindOptions none;
  // Row 1 ("Reaction") is searched too, and "act" matches it. The last argument is the final row
  // searched.
  EXPECT_EQ(FindNetworkRow("act", 0, none, grid, 4), 1);
  EXPECT_EQ(FindNetworkRow("act", 1, none, grid, 4), 3);
  EXPECT_EQ(FindNetworkRow("act", 3, none, grid, 4), 0);
  EXPECT_EQ(FindNetworkRow("v3", 0, none, grid, 4), 4);
  // Rows past the last reaction are not searched.
  EXPECT_EQ(FindNetworkRow("v3", 0, none, grid, 3), 0);
}
