#pragma once
// The order in which values that read each other are computed: each after the values it reads.
// Chains of any length are walked with the walk's own stack, not the call stack.

#include <cstddef>
#include <vector>

struct NeedsOrder {
  // Every item after the items it needs: depth first from the items in their own order, the needs
  // of each in the order given. Items on a cycle, and those that need them, are left out.
  std::vector<std::size_t> order;
  // The items of the first cycle met, each needing the next and the last the first; empty when
  // there is none.
  std::vector<std::size_t> cycle;
};

// needs[i]: the items that item i reads (indices into needs).
NeedsOrder OrderByNeeds(const std::vector<std::vector<std::size_t>>& needs);
