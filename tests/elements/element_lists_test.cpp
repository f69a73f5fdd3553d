// The "Model data" lists: their text block in the model file and the grid logic of the window.
#include "elements/element_lists.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "elements/elements_hooks.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// Gives every list at least one entry, and gives species list k the values "Ak" and "Bk", so a
// round trip or a grid column shows which list a value came from.
ElementLists Filled() {
  ElementLists l;
  l.functionNames = {"f"};
  l.functionFormulas = {"lambda(x, x*2)"};
  l.unitDefinitions = {{"mM", "millimolar", {{"mole", 2, -3, 1.0, 0.0}, {"litre", -1, 0, 0.1, 0.5}}}};
  const char* const compartment[] = {"cell", "Cell", "1", "", "true", "l", "2", "3"};
  for (int k = 0; k < ElementLists::kCompartmentLists; ++k) l.compartments[k] = {compartment[k]};
  for (int k = 0; k < ElementLists::kSpeciesLists; ++k)
    l.species[k] = {"A" + IntToString(k), "B" + IntToString(k)};
  for (int k = 0; k < ElementLists::kParameterLists; ++k) l.parameters[k] = {"p" + IntToString(k)};
  l.algebraicFormulas = {"x-y", "y-z"};
  l.assignmentVariables = {"v"};
  l.assignmentFormulas = {"2*x"};
  l.rateVariables = {"w"};
  l.rateFormulas = {"-w"};
  l.reactionIds = {"R1", "R2"};
  l.reactionNames = {"one", "two"};
  // reactionExtras must hold one entry per reaction before its fields are set below.
  l.AddReactionExtras(2);
  l.reactionExtras[0].reversible = true;
  l.reactionExtras[0].fast = false;
  l.reactionExtras[1].modifiers = {"E1", "E2"};
  l.events = {{"e1", "pulse", "t > 5", "1", "s", {{"x", "0"}, {"y", "1"}}}};
  l.unitNames = {"mM", "l"};
  return l;
}

class ElementListsTest : public ::testing::Test {
 protected:
  // The process state is reset before each test so state from an earlier test cannot change how
  // these lists load or save.
  void SetUp() override { ResetProcessState(); }
  // Initialised per test object, so each test writes its files into its own temporary directory.
  std::string dir = testenv::MakeTempDir("lists");
  // Writes the block to a file and returns the file's text, so tests compare exact saved bytes.
  std::string Save(const ElementLists& lists) {
    const std::string path = dir + "/block.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(lists.SaveToFile(f));
    std::fclose(f);
    return testenv::ReadFile(path);
  }
  // Loads from a file that starts with the marker line, as the model file reader leaves it.
  bool Load(ElementLists& lists, const std::string& block, std::string* rest = nullptr,
            bool markerRead = false) {
    const std::string path = dir + "/in.txt";
    // The fgetc loop below skips the 5 marker characters, or 6 to pass its newline too, so
    // LoadFromFile is tested from both start positions the model reader can leave.
    testenv::WriteFile(path, "#vlm#\n" + block);
    FILE* f = std::fopen(path.c_str(), "r");
    for (int k = 0; k < (markerRead ? 6 : 5); ++k) std::fgetc(f);
    const bool ok = lists.LoadFromFile(f);
    // Collects whatever follows the block, proving the loader stops right after the block's last
    // line.
    if (rest) {
      rest->clear();
      int c;
      while ((c = std::fgetc(f)) != EOF) rest->push_back(static_cast<char>(c));
    }
    std::fclose(f);
    return ok;
  }
};

TEST_F(ElementListsTest, BlockRoundTripsEveryList) {
  const ElementLists original = Filled();
  const std::string block = Save(original);
  // The first unit's four numbers share one line in fixed-width columns.
  EXPECT_NE(block.find("\n2 -3                        1                        0\n"), std::string::npos);
  for (bool markerRead : {false, true}) {
    ElementLists loaded;
    std::string rest;
    ASSERT_TRUE(Load(loaded, block + "after\n", &rest, markerRead));
    EXPECT_EQ(rest, "after\n");
    // Saving the loaded lists reproduces the original text byte for byte, so no field is lost or
    // reformatted.
    EXPECT_EQ(Save(loaded), block);
    EXPECT_EQ(loaded.unitDefinitions[0].units[1].multiplier, 0.1);
    EXPECT_TRUE(loaded.reactionExtras[0].reversible);
    EXPECT_FALSE(loaded.reactionExtras[0].fast);
    EXPECT_EQ(loaded.reactionExtras[1].modifiers, (StringList{"E1", "E2"}));
    EXPECT_EQ(loaded.events[0].assignments[1].formula, "1");
  }
}

TEST_F(ElementListsTest, NewListsWriteTheDefaultUnitNames) {
  const std::string block = Save(ElementLists());
  // Empty lists still write two unit names, and the block opens with a zero count.
  EXPECT_EQ(block.substr(block.size() - 10), "2\nmm\nmole\n");
  EXPECT_EQ(block.substr(0, 2), "0\n");
}

TEST_F(ElementListsTest, DamagedBlocksStopAtTheEndAndKeepTheLineStructure) {
  ElementLists lists = Filled();
  lists.functionNames = {"two\nlines"};  // written on one line, so later lists stay in place
  const std::string block = Save(lists);
  ElementLists loaded;
  // The newline inside the name was saved as a space, so every later list is still read from its
  // own lines.
  ASSERT_TRUE(Load(loaded, block));
  EXPECT_EQ(loaded.functionNames, (StringList{"two lines"}));
  EXPECT_EQ(loaded.unitNames, lists.unitNames);

  // A count far beyond the entries that follow stops at the end of the file.
  ElementLists cut;
  // The huge count makes reading run out of lines; load reports failure but keeps the entries read
  // before it.
  EXPECT_FALSE(Load(cut, "0\n1\nf\n1\ng\n2000000000\nid\n"));
  EXPECT_EQ(cut.functionNames, (StringList{"f"}));
  EXPECT_EQ(cut.unitDefinitions.size(), 1u);
  // A count that is not a number counts as 0 and reading goes on with the next line.
  ElementLists bad;
  // "x" is taken as a zero count, so "1" and "g" are read as the next list instead.
  EXPECT_FALSE(Load(bad, "0\nx\n1\ng\n"));
  EXPECT_TRUE(bad.functionNames.empty());
  EXPECT_EQ(bad.functionFormulas, (StringList{"g"}));
}

TEST_F(ElementListsTest, GridFillAndStore) {
  ElementLists lists = Filled();
  GridCells species;
  lists.FillSpeciesGrid(species);
  // Three rows are a header plus one per species; each row has 12 columns.
  ASSERT_EQ(species.size(), 3u);
  ASSERT_EQ(species[0].size(), 12u);
  EXPECT_EQ(species[0][2], "Compartment");
  EXPECT_EQ(species[2][0], "2");
  // Column 0 holds the 1-based row number, so row 2 reads "2".
  EXPECT_EQ(species[1][2], "A2");   // column 2 shows the compartment list
  EXPECT_EQ(species[1][11], "A1");  // column 11 the alias list
  species[1][1] = "edited";
  lists.StoreSpeciesGrid(species);
  // Storing the same grid twice must replace the lists, not append to them.
  lists.StoreSpeciesGrid(species);  // twice in a row: one entry per row
  EXPECT_EQ(lists.species[ElementLists::sName], (StringList{"edited", "B0"}));
  EXPECT_EQ(lists.species[ElementLists::sAlias], (StringList{"A1", "B1"}));

  GridCells rules;
  lists.FillRuleGrid(rules);
  // Header plus two algebraic, one assignment and one rate rule; algebraic rules are named by
  // their 1-based position.
  ASSERT_EQ(rules.size(), 5u);
  EXPECT_EQ(rules[1][1], "ALGEBRAIC[1]");
  EXPECT_EQ(rules[2][1], "ALGEBRAIC[2]");
  EXPECT_EQ(rules[3][3], "ASSIGNMENT");
  EXPECT_EQ(rules[4][0], "4");
  EXPECT_EQ(rules[4][1], "w");
  EXPECT_EQ(rules[4][3], "RATE");
}

TEST_F(ElementListsTest, CompartmentsAddRemoveAndDefault) {
  ElementLists lists;
  GridCells grid;
  // Filling from empty lists writes "Default" into the lists as well as into the grid.
  lists.FillCompartmentGrid(grid);  // none: the default compartment is added to the lists
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"Default"}));
  EXPECT_EQ(grid[1], (StringList{"1", "Default", "0", "", "true", "", "", "3", "Default"}));

  // NewCompartmentRow picks the lowest free "c<n>" name and the lowest free Id across the rows
  // already in the grid.
  grid.push_back(lists.NewCompartmentRow(grid, 2));
  grid[2][1] = "c3";  // c1 and the Id 1 become free
  grid[2][2] = "5";
  grid.push_back(lists.NewCompartmentRow(grid, 3));
  // After row 2 was renamed to c3 with Id 5, the names c1 and Id 1 are free again, and the outside
  // column takes the first compartment.
  EXPECT_EQ(grid[3], (StringList{"3", "c1", "1", "Default", "true", "", "", "3", "c1"}));
  grid.push_back(lists.NewCompartmentRow(grid, 4));
  EXPECT_EQ(grid[4][1], "c2");
  EXPECT_EQ(grid[4][8], "c2");
  EXPECT_EQ(grid[4][2], "2");
  lists.StoreCompartmentGrid(grid);
  ASSERT_EQ(lists.compartments[ElementLists::cName].size(), 4u);

  lists.species[ElementLists::sName] = {"S1", "S2"};
  lists.species[ElementLists::sCompartment] = {"c1", "Default"};
  // The argument is the grid row, so row 3 removes c1; species in c1 are left with an empty
  // compartment.
  EXPECT_TRUE(lists.RemoveCompartment(3));
  EXPECT_EQ(lists.species[ElementLists::sCompartment], (StringList{"", "Default"}));
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"Default", "c3", "c2"}));
  // A row past the last compartment is refused.
  EXPECT_FALSE(lists.RemoveCompartment(9));
  for (int k = 0; k < 3; ++k) lists.RemoveCompartment(1);
  // With every compartment gone, filling adds "Default" again, leaving a header and one row.
  lists.FillCompartmentGrid(grid);
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"Default"}));
  EXPECT_EQ(grid.size(), 2u);
}

TEST_F(ElementListsTest, HooksLoadTheBlockAndGiveTheDefaultCompartment) {
  // An empty program-home list; only the model data block is read here.
  ElementsModelData hooks(dir, StringList{});
  int refreshed = 0;
  hooks.SetListsChanged([&] { ++refreshed; });
  ElementLists source;
  // The saved block has no compartments, so loading must supply the default one.
  source.compartments[ElementLists::cName].clear();
  const std::string path = dir + "/model.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("#vlm#\n", f);
  ASSERT_TRUE(source.SaveToFile(f));
  std::fclose(f);
  f = std::fopen(path.c_str(), "r");
  for (int k = 0; k < 5; ++k) std::fgetc(f);
  EXPECT_TRUE(hooks.loadModelDataBlock(f));
  std::fclose(f);
  // The change callback runs once per loaded block; the default compartment added on load has Id
  // "0".
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(hooks.Lists().compartments[ElementLists::cId], (StringList{"0"}));
}

}  // namespace
