/*
 * Implements the integer tableau steps of the elementary-modes analysis as plain row operations on
 * 64-bit tables. Every product and sum goes through the checked helpers, so an overflow throws
 * instead of wrapping. The steps form a chain. compute_kernel eliminates metabolites from a
 * reaction tableau. compute_enzyme_subsets groups reactions whose fluxes stay in fixed ratios.
 * reduced_system rewrites the matrix over those subsets. convex_basis and elementary_mode_tableau
 * then eliminate metabolites again from a subset tableau, keeping the direction of irreversible
 * rows. map_to_reactions and net_stoichiometry carry rows back to reactions and to net metabolite
 * changes.
 */
#include "engine/efm/efm_tableau.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// Overflow-checked product using the GCC/Clang builtin; it throws IntegerOutOfRange rather than
// wrapping.
int64_t checkedMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw IntegerOutOfRange();
  return r;
}

int64_t checkedAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) throw IntegerOutOfRange();
  return r;
}

// INT64_MIN has no positive counterpart in int64_t, so it throws instead of overflowing on
// negation.
int64_t magnitude(int64_t a) {
  if (a == INT64_MIN) throw IntegerOutOfRange();
  return a < 0 ? -a : a;
}

// Works on the magnitudes: gcd(0, b) is |b| and gcd(0, 0) is 0.
int64_t gcd(int64_t a, int64_t b) {
  return std::gcd(magnitude(a), magnitude(b));
}

// x*p + y*q, entry by entry.
IntRow combine(int64_t x, const IntRow& p, int64_t y, const IntRow& q) {
  IntRow r(p.size());
  for (size_t i = 0; i < p.size(); ++i) r[i] = checkedAdd(checkedMul(x, p[i]), checkedMul(y, q[i]));
  return r;
}

void checkMultiplier(int64_t m) {
  if (magnitude(m) > kTableauMultiplierLimit) throw IntegerOutOfRange();
}

// Supports over the unit-vector columns, as bit sets.
using Support = std::vector<uint64_t>;

// Bit i stands for column first + i, so the metabolite columns are left out. With first = m, a row
// nonzero in columns m and m + 2 gives bits 0 and 2.
Support supportOf(const IntRow& row, int first) {
  const size_t n = row.size() - static_cast<size_t>(first);
  Support s((n + 63) / 64, 0);
  for (size_t i = 0; i < n; ++i)
    if (row[first + i] != 0) s[i / 64] |= uint64_t{1} << (i % 64);
  return s;
}

// Equal supports count as subsets. Both supports must come from rows of the same width.
bool isSubset(const Support& a, const Support& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] & ~b[i]) != 0) return false;
  return true;
}

// The tableau of the basis and mode steps: each reduced-system column followed by its unit vector.
IntTable startTableau(const IntTable& reduced, int subsetCount) {
  const int m = static_cast<int>(reduced.size());
  // Row s holds column s of the reduced system (one entry per metabolite), then the unit vector of
  // subset s. The right part records which subsets each later row combines.
  IntTable t(subsetCount, IntRow(m + subsetCount, 0));
  for (int s = 0; s < subsetCount; ++s) {
    for (int a = 0; a < m; ++a) t[s][a] = reduced[a][s];
    t[s][m + s] = 1;
  }
  return t;
}

// Asks the stop test at the first step of work and every 16th after (a step is one candidate row or
// one row checked).
class StopCheck {
 public:
  explicit StopCheck(const TableauStop& stopped) : stopped_(stopped) {}
  void operator()() {
    // The test runs when steps_ is 0, 16, 32 and so on; with no stop test nothing is counted or
    // thrown.
    if (stopped_ && (steps_++ & 15u) == 0 && stopped_()) throw TableauStopped();
  }

 private:
  const TableauStop& stopped_;
  unsigned steps_ = 0;
};

int sign(int64_t v) {
  return (v > 0) - (v < 0);
}

}  // namespace

IntTable compact_rows(const IntTable& table, int width, int first) {
  IntTable result;
  for (const IntRow& row : table) {
    bool nonzero = false;
    for (int c = 0; c < width && !nonzero; ++c) nonzero = row[c] != 0;
    if (!nonzero) continue;
    IntRow copy(row.begin() + first, row.begin() + width);
    int64_t g = 0;
    for (int64_t v : copy)
      if (v != 0) g = std::gcd(g, magnitude(v));
    // g stays 0 when every copied entry is 0. Example: [0, 2, 4, 6] with width 4 and first 1
    // copies [2, 4, 6] and becomes [1, 2, 3].
    if (g > 1)
      for (int64_t& v : copy) v /= g;
    result.push_back(std::move(copy));
  }
  return result;
}

IntTable compute_kernel(const IntTable& internal, int reactions) {
  const int m = static_cast<int>(internal.size());
  // One row per reaction: its entry in each internal metabolite, then its unit vector.
  IntTable t(reactions, IntRow(m + reactions, 0));
  for (int i = 0; i < reactions; ++i) {
    for (int k = 0; k < m; ++k) t[i][k] = internal[k][i];
    t[i][m + i] = 1;
  }
  for (int k = 0; k < m; ++k) {
    int p = 0;
    while (p < reactions && t[p][k] == 0) ++p;
    if (p == reactions) continue;
    for (int q = p + 1; q < reactions; ++q) {
      if (t[q][k] == 0) continue;
      const int64_t g = gcd(t[q][k], t[p][k]);
      // Row q times t[p][k]/g minus row p times t[q][k]/g, which zeroes column k; rows before p
      // are zero there already.
      t[q] = combine(t[p][k] / g, t[q], -(t[q][k] / g), t[p]);
    }
    // The pivot row's unit part breaks equation k, so it is cleared. After every column, the
    // surviving rows are zero on the left and their unit parts span the kernel. Example: internal
    // [[1, -1, 0]] leaves [1, 1, 0] and [0, 0, 1].
    std::fill(t[p].begin(), t[p].end(), 0);
  }
  return compact_rows(t, m + reactions, m);
}

EnzymeSubsets compute_enzyme_subsets(const IntTable& kernel, int reactions,
                                     const std::vector<int>& irreversibleReaction) {
  const int k = static_cast<int>(kernel.size());
  // Row i holds reaction i's entry in each kernel vector, then one column per reaction for the
  // ratios.
  IntTable t(reactions, IntRow(k + reactions, 0));
  for (int i = 0; i < reactions; ++i) {
    for (int c = 0; c < k; ++c) t[i][c] = kernel[c][i];
    int64_t g = 0;
    int sigma = 0;
    for (int c = 0; c < k; ++c) {
      if (t[i][c] == 0) continue;
      g = std::gcd(g, magnitude(t[i][c]));
      if (sigma == 0) sigma = sign(t[i][c]);
    }
    if (g == 0) continue;  // carries no flux in any steady state: the row stays zero
    for (int c = 0; c < k; ++c) t[i][c] = sigma * (t[i][c] / g);
    // The row is divided by its gcd and turned so its first nonzero entry is positive; sigma * g
    // in reaction i's column keeps the factor. Kernel entries (2, 4) give (1, 2) with 2, and (-1,
    // -2) give (1, 2) with -1.
    t[i][k + i] = sigma * g;
  }
  for (int i = 0; i < reactions; ++i)
    for (int j = i + 1; j < reactions; ++j) {
      // Equal normalized rows mean two reactions keep one flux ratio in every steady state. Row
      // j's factors are added into row i and row j is cleared, so the example pair becomes one
      // subset with ratios 2 and -1.
      if (!std::equal(t[i].begin(), t[i].begin() + k, t[j].begin())) continue;
      for (int c = k; c < k + reactions; ++c) t[i][c] = checkedAdd(t[i][c], t[j][c]);
      std::fill(t[j].begin(), t[j].end(), 0);
    }
  IntTable s = compact_rows(t, k + reactions, k);
  auto backwards = [&](const IntRow& row) {
    for (int i = 0; i < reactions; ++i)
      if (irreversibleReaction[i] && row[i] < 0) return true;
    return false;
  };
  for (IntRow& row : s) {
    // The first test turns the subset when a sign flip can make every irreversible reaction run
    // forwards.
    if (backwards(row))
      for (int64_t& v : row) v = -v;
    // A subset that needs one irreversible reaction forwards and another backwards carries no flux.
    if (backwards(row)) std::fill(row.begin(), row.end(), 0);
  }
  EnzymeSubsets result;
  // Drops the zeroed subsets; the rest are already primitive.
  result.ratios = compact_rows(s, reactions, 0);
  for (const IntRow& row : result.ratios) {
    int irreversible = 0;
    for (int i = 0; i < reactions; ++i)
      if (irreversibleReaction[i] && row[i] != 0) irreversible = 1;
    result.irreversible.push_back(irreversible);
  }
  return result;
}

IntTable reduced_system(const IntTable& internal, const IntTable& subsets) {
  const int n = static_cast<int>(subsets.size());
  IntTable red(internal.size(), IntRow(n, 0));
  for (size_t a = 0; a < internal.size(); ++a)
    for (int s = 0; s < n; ++s) {
      int64_t sum = 0;
      for (size_t i = 0; i < internal[a].size(); ++i)
        sum = checkedAdd(sum, checkedMul(internal[a][i], subsets[s][i]));
      red[a][s] = sum;
    }
  // Entry (a, s) is metabolite a's net change under subset s. compact_rows drops the metabolites
  // that no subset changes and divides each row by its gcd, which leaves the steady-state
  // solutions unchanged.
  return compact_rows(red, n, 0);
}

IntTable convex_basis(const IntTable& reduced, int subsetCount, const std::vector<int>& subsetIrreversible,
                      const TableauStop& stopped) {
  StopCheck check(stopped);
  const int m = static_cast<int>(reduced.size());
  IntTable t = startTableau(reduced, subsetCount);
  std::vector<int> irr = subsetIrreversible;
  for (int a = 0; a < m; ++a) {
    IntTable next;
    std::vector<int> nextIrr;
    const int rows = static_cast<int>(t.size());
    for (int q = 0; q < rows; ++q)
      if (t[q][a] == 0) {
        next.push_back(t[q]);
        nextIrr.push_back(irr[q]);
      }
    int p = 0;
    while (p < rows && !(irr[p] == 0 && t[p][a] != 0)) ++p;
    if (p < rows) {
      for (int q = p + 1; q < rows; ++q) {
        if (irr[q] != 0 || t[q][a] == 0) continue;
        const int64_t g = gcd(t[p][a], t[q][a]);
        checkMultiplier(t[p][a] / g);
        checkMultiplier(t[q][a] / g);
        check();
        next.push_back(combine(t[p][a] / g, t[q], -(t[q][a] / g), t[p]));
        nextIrr.push_back(0);
      }
      for (int q = 0; q < rows; ++q) {
        if (irr[q] == 0 || t[q][a] == 0) continue;
        const int64_t g = gcd(t[p][a], t[q][a]);
        const int64_t mp = magnitude(t[p][a]) / g, mq = magnitude(t[q][a]) / g;
        checkMultiplier(mp);
        checkMultiplier(mq);
        // mp multiplies q and is positive, so q keeps its direction; the sign of mq is what
        // cancels the column. Example: t[p][a] = 4 and t[q][a] = -6 give g = 2, mp = 2 and mq =
        // +3, and 2*(-6) + 3*4 = 0.
        const int64_t signedMq = sign(t[p][a]) == sign(t[q][a]) ? -mq : mq;
        check();
        next.push_back(combine(mp, t[q], signedMq, t[p]));
        nextIrr.push_back(1);
      }
    } else {
      // Without a reversible pivot, only irreversible pairs with opposite signs in column a
      // survive, joined with positive multipliers. Nonzero irreversible rows without such a
      // partner are dropped.
      for (int q = 0; q < rows; ++q) {
        if (irr[q] == 0 || t[q][a] >= 0) continue;
        for (int pp = 0; pp < rows; ++pp) {
          if (irr[pp] == 0 || t[pp][a] <= 0) continue;
          const int64_t g = gcd(t[q][a], t[pp][a]);
          const int64_t mq = magnitude(t[q][a]) / g, mp = magnitude(t[pp][a]) / g;
          checkMultiplier(mq);
          checkMultiplier(mp);
          check();
          next.push_back(combine(mq, t[pp], mp, t[q]));
          nextIrr.push_back(1);
        }
      }
    }
    t = std::move(next);
    irr = std::move(nextIrr);
  }
  return compact_rows(t, m + subsetCount, m);
}

IntTable elementary_mode_tableau(const IntTable& reduced, int subsetCount,
                                 const std::vector<int>& subsetIrreversible,
                                 const std::function<void(int column, int rows)>& progress,
                                 const TableauStop& stopped) {
  StopCheck check(stopped);
  const int m = static_cast<int>(reduced.size());
  IntTable t = startTableau(reduced, subsetCount);
  std::vector<int> irr = subsetIrreversible;
  for (int a = 0; a < m; ++a) {
    const int rows = static_cast<int>(t.size());
    if (progress) progress(a + 1, rows);
    IntTable next;
    std::vector<int> nextIrr;
    std::vector<Support> supports;
    // Each candidate counts one stop step. A tested row is dropped when an already kept row's
    // support lies inside its own, so the second of two rows with equal support never enters.
    auto add = [&](IntRow row, int irreversible, bool test) {
      check();
      Support s = supportOf(row, m);
      if (test)
        for (const Support& existing : supports)
          if (isSubset(existing, s)) return;
      next.push_back(std::move(row));
      nextIrr.push_back(irreversible);
      supports.push_back(std::move(s));
    };
    for (int q = 0; q < rows; ++q)
      if (t[q][a] == 0) add(t[q], irr[q], false);
    // Multipliers and the combination of rows p and q that cancels column a (q keeps its direction).
    auto cancel = [&](int p, int q) {
      const int64_t g = gcd(t[p][a], t[q][a]);
      const int64_t mp = magnitude(t[p][a]) / g, mq = magnitude(t[q][a]) / g;
      checkMultiplier(mp);
      checkMultiplier(mq);
      return combine(mp, t[q], sign(t[p][a]) == sign(t[q][a]) ? -mq : mq, t[p]);
    };
    for (int p = 0; p < rows; ++p) {
      if (irr[p] != 0 || t[p][a] == 0) continue;
      // Every ordered pair is tried; the reversed pair gives the negated row with the same
      // support, which the test drops.
      for (int q = 0; q < rows; ++q) {
        if (q == p || irr[q] != 0 || t[q][a] == 0) continue;
        const int64_t g = gcd(t[p][a], t[q][a]);
        checkMultiplier(t[p][a] / g);
        checkMultiplier(t[q][a] / g);
        add(combine(t[p][a] / g, t[q], -(t[q][a] / g), t[p]), 0, true);
      }
    }
    for (int p = 0; p < rows; ++p) {
      if (irr[p] != 0 || t[p][a] == 0) continue;
      for (int q = 0; q < rows; ++q) {
        if (irr[q] == 0 || t[q][a] == 0) continue;
        add(cancel(p, q), 1, true);
      }
    }
    // p is negative and q positive in column a, so cancel uses positive multipliers on both rows.
    for (int p = 0; p < rows; ++p) {
      if (irr[p] == 0 || t[p][a] >= 0) continue;
      for (int q = 0; q < rows; ++q) {
        if (irr[q] == 0 || t[q][a] <= 0) continue;
        add(cancel(p, q), 1, true);
      }
    }
    t = std::move(next);
    irr = std::move(nextIrr);
  }
  // Only support-minimal rows are elementary.
  std::vector<Support> supports;
  for (const IntRow& row : t) supports.push_back(supportOf(row, m));
  size_t i = 0;
  while (i < t.size()) {
    check();
    bool contains = false;
    for (size_t j = 0; j < t.size() && !contains; ++j)
      contains = j != i && isSubset(supports[j], supports[i]);
    // When two rows have equal supports, the earlier one is erased and the later one stays.
    if (contains) {
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
      supports.erase(supports.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return compact_rows(t, m + subsetCount, m);
}

IntTable map_to_reactions(const IntTable& rows, const IntTable& subsets, int reactions) {
  IntTable result(rows.size(), IntRow(reactions, 0));
  for (size_t n = 0; n < rows.size(); ++n)
    for (size_t s = 0; s < subsets.size(); ++s) {
      // Result row n sums the subset rows, each weighted by rows[n][s].
      if (rows[n][s] == 0) continue;
      for (int i = 0; i < reactions; ++i)
        result[n][i] = checkedAdd(result[n][i], checkedMul(rows[n][s], subsets[s][i]));
    }
  return result;
}

IntTable net_stoichiometry(const IntTable& matrix, const IntTable& vectors) {
  IntTable result(vectors.size(), IntRow(matrix.size(), 0));
  for (size_t n = 0; n < vectors.size(); ++n)
    for (size_t a = 0; a < matrix.size(); ++a) {
      int64_t sum = 0;
      // Each vector must be at least as long as the rows of matrix.
      for (size_t i = 0; i < matrix[a].size(); ++i)
        sum = checkedAdd(sum, checkedMul(matrix[a][i], vectors[n][i]));
      result[n][a] = sum;
    }
  return result;
}
