#pragma once
// The integer tableau steps of the elementary-modes analysis: kernel of the internal stoichiometric
// matrix, enzyme subsets, reduced system, convex basis and elementary modes. Every table is a list of
// rows of 64-bit integers; every product, sum and difference is checked, and a result that does not
// fit (or a multiplier above kTableauMultiplierLimit in the basis and mode steps) throws
// IntegerOutOfRange, so no coefficient is ever wrong without the analysis saying so.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

using IntRow = std::vector<int64_t>;
using IntTable = std::vector<IntRow>;

// The largest multiplier the basis and mode steps accept.
inline constexpr int64_t kTableauMultiplierLimit = 200000000;

class IntegerOutOfRange : public std::runtime_error {
 public:
  IntegerOutOfRange() : std::runtime_error("integer out of range") {}
};

// The basis and mode steps grow with the network's combinations (hours for a large one): they ask
// the caller's stop test as they go, and a stop ends them with this.
class TableauStopped : public std::runtime_error {
 public:
  TableauStopped() : std::runtime_error("stopped") {}
};
using TableauStop = std::function<bool()>;

// Keeps the rows with a nonzero entry in columns 0..width-1, copies columns first..width-1 of each
// kept row and divides the copy by the gcd of its nonzero entries' absolute values. Rows keep their
// order.
IntTable compact_rows(const IntTable& table, int width, int first);

// The kernel of the internal matrix (metabolites x reactions), one primitive row per basis vector,
// over the reactions.
IntTable compute_kernel(const IntTable& internal, int reactions);

struct EnzymeSubsets {
  IntTable ratios;                // one row per subset, over the reactions
  std::vector<int> irreversible;  // per subset: 1 when an irreversible reaction takes part
};
// The enzyme subsets from the kernel; irreversibleReaction holds 1 per irreversible reaction.
EnzymeSubsets compute_enzyme_subsets(const IntTable& kernel, int reactions,
                                     const std::vector<int>& irreversibleReaction);

// The internal matrix over the subsets, without the metabolites that no subset touches.
IntTable reduced_system(const IntTable& internal, const IntTable& subsets);

// The convex basis over the subsets, for the reduced system (metabolites x subsets). stopped is asked
// every few rows made; true throws TableauStopped.
IntTable convex_basis(const IntTable& reduced, int subsetCount, const std::vector<int>& subsetIrreversible,
                      const TableauStop& stopped = {});

// The elementary modes over the subsets. progress(column, rows) is called before each metabolite
// column is eliminated (column from 1); stopped as for convex_basis.
IntTable elementary_mode_tableau(const IntTable& reduced, int subsetCount,
                                 const std::vector<int>& subsetIrreversible,
                                 const std::function<void(int column, int rows)>& progress = {},
                                 const TableauStop& stopped = {});

// rows (over the subsets) times subsets (over the reactions): the rows over the reactions.
IntTable map_to_reactions(const IntTable& rows, const IntTable& subsets, int reactions);

// matrix (a x b) times each row vector (over b): one result row (over a) per vector.
IntTable net_stoichiometry(const IntTable& matrix, const IntTable& vectors);
