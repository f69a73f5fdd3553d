/*
 * Answers distance questions on a caller-owned, 1-based distance matrix, addressing nodes by their
 * position in an index list that the constructor sorts by name once. Each query maps positions
 * through list_ to node numbers, reads d_ and prints through ReportPrintf. The two report loops
 * also send progress steps and stop early once processing is cleared.
 */
#include "network/graph_distances.h"

#include "core/util/messages.h"
#include "core/util/sort_helpers.h"

DistanceQueries::DistanceQueries(int** distances, int n, const int* entity, NameTable names)
    : d_(distances), n_(n), entity_(entity), names_(names), list_(n + 1, 0) {
  // Positions start as the identity so that the sort below reorders node numbers; entry 0 stays 0.
  for (int i = 1; i <= n; ++i) list_[i] = i;
  ShellSortIndexByMappedName(names, entity, n, list_.data());
}

void DistanceQueries::progressReset(int a, int b) {
  if (progress) progress(GraphProgressStep{true, std::string(), a, a, b});
}

void DistanceQueries::progressStep(const char* format, int a, int b) {
  if (!progress) return;
  GraphProgressStep step;
  step.text = FormatText(format, a, b);
  step.position = a;
  progress(step);
}

int DistanceQueries::PairDistance(int from, int to) {
  // from and to are positions in the sorted list, not node numbers: position 1 is the first name
  // alphabetically.
  const int x = list_[from], y = list_[to];
  ReportPrintf("Distance = %d\t%s\t->\t%s\n", d_[x][y], names_[entity_[x]], names_[entity_[y]]);
  return d_[x][y];
}

void DistanceQueries::OneToAllReport(int from, int key) {
  const int x = list_[from];
  progressReset(0, n_);
  ReportPrintf("At the distance %d from %s  :\n", key, names_[entity_[x]]);
  for (int i = 1; i <= n_; ++i) {
    if (!processing) break;
    progressStep("One To All pairs report\n%d of %d", i, n_);
    // Listing follows the sorted list, so matches print in name order.
    if (d_[x][list_[i]] == key) ReportPrintf("\t%s\n", nameAt(i));
  }
}

void DistanceQueries::AllToAllReport(int key) {
  progressReset(0, n_);
  ReportPrintf("Pairs with the distance %d  :\n", key);
  for (int i = 1; i <= n_; ++i) {
    if (!processing) break;
    progressStep("All To All pairs report\n%d of %d", i, n_);
    for (int j = 1; j <= n_; ++j)
      if (d_[list_[i]][list_[j]] == key) ReportPrintf("\t%s\t->\t%s\n", nameAt(i), nameAt(j));
  }
}
