/*
 * Tests Shell sorts that reorder an index array by the keys its entries point at: ascending or
 * descending integers, names compared without case, and names reached through a map. Arrays are
 * 1-based, and slot 0 is never moved. The first gap comes from the sequence 1, 4, 13, 40, 121.
 */
#include "core/util/sort_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Holds indices 0 to n in order; slot 0 exists only because the sorts work on entries 1 to n.
std::vector<int> identity(int n) {
  std::vector<int> idx(n + 1);
  std::iota(idx.begin(), idx.end(), 0);
  return idx;
}

TEST(ShellSorts, FirstGapFollowsTheSequence) {
  // Each pair sits at a boundary: 8 still starts with gap 1 and 9 with 4, 35 with 4 and 36 with
  // 13, 116 with 13 and 117 with 40.
  const std::pair<int, int> cases[] = {{0, 1},   {8, 1},    {9, 4},    {35, 4},
                                       {36, 13}, {116, 13}, {117, 40}, {360, 121}};
  for (auto [n, gap] : cases) EXPECT_EQ(ShellSortFirstGap(n), gap) << "n = " << n;
}

// Equal keys leave the passes in an order that only the exact gaps give; traced by hand.
TEST(ShellSorts, EqualKeysEndWhereTheGapsLeaveThem) {
  const int keys[] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0};  // 1-based, n = 9: gaps 4, 1
  std::vector<int> idx = identity(9);
  ShellSortIndexByValue(keys, 9, idx.data());
  EXPECT_EQ(idx, (std::vector<int>{0, 5, 6, 3, 4, 9, 7, 8, 2, 1}));

  std::vector<int> small = identity(8);  // n = 8: one insertion pass, which keeps ties in place
  ShellSortIndexByValue(keys, 8, small.data());
  EXPECT_EQ(small, (std::vector<int>{0, 3, 4, 5, 6, 7, 8, 1, 2}));
}

TEST(ShellSorts, SmallCases) {
  // Row 0 is unused; "A" sorts before "b" because case is ignored.
  char names[4][NameLength] = {"", "b", "A", "c"};
  std::vector<int> idx = identity(3);
  ShellSortIndexByName(names, 3, idx.data());
  EXPECT_EQ(idx, (std::vector<int>{0, 2, 1, 3}));

  const int map[] = {0, 3, 1, 2};  // entry i shows name map[i]: "c", "b", "A"
  idx = identity(3);
  ShellSortIndexByMappedName(names, map, 3, idx.data());
  // By the mapped names "c", "b", "A", entry 3 comes first and entry 1 last.
  EXPECT_EQ(idx, (std::vector<int>{0, 3, 2, 1}));

  const int values[] = {0, 3, 9, 5};
  idx = identity(3);
  // Values 3, 9 and 5 in descending order give entries 2, 3, 1.
  ShellSortIndexByValueDescending(values, 3, idx.data());
  EXPECT_EQ(idx, (std::vector<int>{0, 2, 3, 1}));
}

// Across the gap boundaries every sort yields an ordered permutation of 1..n.
TEST(ShellSorts, LargerArraysComeOutOrdered) {
  // A fixed seed keeps any failure repeatable.
  std::mt19937 random(7);
  for (int n : {9, 35, 36, 117, 400}) {
    std::vector<int> values(n + 1);
    auto names = std::make_unique<char[][NameLength]>(n + 1);
    for (int i = 1; i <= n; ++i) {
      values[i] = static_cast<int>(random() % 20);
      // Values 0 to 19 give many ties, and the random case of the leading k means only a
      // case-blind comparison can order the names.
      std::snprintf(names[i], NameLength, "%c%02d", (random() % 2) ? 'k' : 'K', values[i]);
    }
    NameTable nameTable = names.get();

    std::vector<int> up = identity(n), down = identity(n), byName = identity(n);
    ShellSortIndexByValue(values.data(), n, up.data());
    ShellSortIndexByValueDescending(values.data(), n, down.data());
    ShellSortIndexByName(nameTable, n, byName.data());
    for (const auto* idx : {&up, &down, &byName}) {
      std::vector<int> sorted = *idx;
      // Sorting a copy back to 1..n proves the result is a permutation, with nothing lost or
      // duplicated.
      std::sort(sorted.begin() + 1, sorted.end());
      EXPECT_EQ(sorted, identity(n)) << "n = " << n;
    }
    for (int i = 2; i <= n; ++i) {
      EXPECT_LE(values[up[i - 1]], values[up[i]]);
      EXPECT_GE(values[down[i - 1]], values[down[i]]);
      EXPECT_LE(CompareNoCase(names[byName[i - 1]], names[byName[i]]), 0);
    }
  }
}

}  // namespace
