// The tableau against a brute-force enumeration on random small networks: a steady-state flux
// vector is elementary exactly when the columns of its support have a one-dimensional kernel, so
// every support is tried and its kernel vector kept when it is nonzero throughout and runs every
// irreversible reaction forwards.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "efm_network_fixture.h"
#include "support/test_environment.h"

namespace {

using efmtest::Modes;
using efmtest::ModeSet;

// The kernel vector of the columns in support when the kernel is one-dimensional, as primitive
// integers; empty otherwise.
IntRow supportKernel(const IntTable& internal, const std::vector<int>& support) {
  // Gauss–Jordan elimination with partial pivoting, in doubles, on the internal rows restricted to
  // the support columns.
  const size_t n = support.size();
  std::vector<std::vector<double>> a;
  for (const IntRow& row : internal) {
    std::vector<double> r;
    for (int i : support) r.push_back(static_cast<double>(row[i]));
    a.push_back(r);
  }
  std::vector<int> pivotColumn;
  size_t rank = 0;
  // The loop stops once every row holds a pivot, because no further rank can be found.
  for (size_t c = 0; c < n && rank < a.size(); ++c) {
    size_t best = rank;
    for (size_t r = rank; r < a.size(); ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[best][c])) best = r;
    // A column with no usable pivot gets none and stays free.
    if (std::fabs(a[best][c]) < 1e-9) continue;
    std::swap(a[best], a[rank]);
    // Rows above the pivot are cleared as well as those below, so each pivot row relates its pivot
    // only to the non-pivot columns.
    for (size_t r = 0; r < a.size(); ++r) {
      if (r == rank) continue;
      const double f = a[r][c] / a[rank][c];
      for (size_t k = 0; k < n; ++k) a[r][k] -= f * a[rank][k];
    }
    pivotColumn.push_back(static_cast<int>(c));
    ++rank;
  }
  // The kernel dimension is n - rank; any value other than one means the support is not
  // elementary.
  if (rank + 1 != n) return {};
  // The first column not in pivotColumn is the single free column.
  size_t free = 0;
  while (std::find(pivotColumn.begin(), pivotColumn.end(), static_cast<int>(free)) != pivotColumn.end())
    ++free;
  std::vector<double> x(n, 0.0);
  x[free] = 1.0;
  // With x[free] = 1, pivot row r reads a[r][p]·x[p] + a[r][free] = 0, which gives x[p] directly.
  for (size_t r = 0; r < rank; ++r) x[pivotColumn[r]] = -a[r][free] / a[r][pivotColumn[r]];
  double smallest = 1e300;
  for (double v : x) {
    if (std::fabs(v) < 1e-9) return {};  // a smaller support carries this vector
    smallest = std::min(smallest, std::fabs(v));
  }
  // Dividing by the smallest magnitude makes that entry ±1, and multiples k are tried until every
  // entry is whole. For example, x = (1, 1.5) fails at k = 1 and gives (2, 3) at k = 2.
  for (int k = 1; k <= 5040; ++k) {
    IntRow row;
    bool whole = true;
    for (double v : x) {
      const double scaled = v / smallest * k;
      whole = whole && std::fabs(scaled - std::round(scaled)) < 1e-6;
      row.push_back(static_cast<int64_t>(std::llround(scaled)));
    }
    if (whole) return row;
  }
  ADD_FAILURE() << "no integer kernel vector";
  return {};
}

// Only internal metabolites must balance. Every nonempty subset of reactions is tried as a
// support, as a bitmask over at most eight reactions.
ModeSet bruteForceModes(const StoichiometricNetwork& net) {
  IntTable internal;
  for (size_t j = 0; j < net.metabolites.size(); ++j)
    if (!net.metabolites[j].external) internal.push_back(net.matrix[j]);
  const int r = static_cast<int>(net.reactions.size());
  IntTable modes;
  for (int mask = 1; mask < (1 << r); ++mask) {
    std::vector<int> support;
    for (int i = 0; i < r; ++i)
      if (mask & (1 << i)) support.push_back(i);
    IntRow k = supportKernel(internal, support);
    if (k.empty()) continue;
    // All irreversible reactions in the support must share one sign. If they all run backwards the
    // vector is negated; if there are none, sign stays 0 and Modes settles the orientation.
    int sign = 0;
    bool feasible = true;
    for (size_t s = 0; s < support.size(); ++s) {
      if (!net.reactions[support[s]].irreversible) continue;
      const int here = k[s] > 0 ? 1 : -1;
      if (sign == 0) sign = here;
      feasible = feasible && here == sign;
    }
    if (!feasible) continue;
    IntRow full(r, 0);
    int64_t g = 0;
    // Dividing by the gcd of the magnitudes makes the stored vector primitive.
    for (int64_t v : k) g = std::gcd(g, v < 0 ? -v : v);
    for (size_t s = 0; s < support.size(); ++s) full[support[s]] = (sign < 0 ? -k[s] : k[s]) / g;
    modes.push_back(full);
  }
  return Modes(modes, net);
}

// Each reaction is irreversible unless coin gives 0 (three chances in four). The last two
// metabolites are external, and each entry is drawn from -2..2 one time in four and is 0
// otherwise.
StoichiometricNetwork randomNetwork(std::mt19937& random) {
  std::uniform_int_distribution<int> reactions(4, 8), internal(2, 4), coefficient(-2, 2), coin(0, 3);
  StoichiometricNetwork net;
  const int r = reactions(random), m = internal(random);
  for (int i = 0; i < r; ++i) net.reactions.push_back({"R" + std::to_string(i + 1), coin(random) != 0});
  for (int j = 0; j < m + 2; ++j) {
    net.metabolites.push_back({"M" + std::to_string(j + 1), j >= m});
    IntRow row;
    for (int i = 0; i < r; ++i) row.push_back(coin(random) == 0 ? coefficient(random) : 0);
    net.matrix.push_back(row);
  }
  return net;
}

TEST(ElementaryModesOracle, RandomNetworksMatchTheEnumerationOfSupports) {
  efmtest::QuietLog quiet;
  // A fixed seed gives the same 300 networks on every run, so a failing round can be reproduced.
  std::mt19937 random(20141);
  const std::string report = testenv::MakeTempDir("efm-oracle") + "/example.out";
  int nonEmpty = 0;
  for (int round = 0; round < 300; ++round) {
    const StoichiometricNetwork net = randomNetwork(random);
    ElementaryModesSettings settings;
    settings.reportFile = report;
    const ElementaryModesResult result = AnalyseElementaryModes(net, settings);
    ASSERT_EQ(result.code, kElementaryModesDone);
    const ModeSet expected = bruteForceModes(net);
    // Counts networks with more than one mode; the check after the loop relies on this.
    nonEmpty += expected.size() > 1;
    ASSERT_EQ(Modes(result.modes, net), expected)
        << "round " << round << "\nfound:\n"
        << efmtest::Describe(Modes(result.modes, net)) << "expected:\n"
        << efmtest::Describe(expected);
  }
  EXPECT_GT(nonEmpty, 100);  // the sample is not dominated by trivial networks
}

}  // namespace
