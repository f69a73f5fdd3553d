#pragma once
// Distance questions on the directed distance matrix of a finished graph analysis: one ordered
// pair, every node at a given distance from one node, every ordered pair at a given distance.
// Printed through the report printer with the output the analysis selected.

#include <functional>
#include <vector>

#include "core/util/text_helpers.h"
#include "network/graph_analysis.h"

class DistanceQueries {
 public:
  // distances: 1-based n x n (0 = unreachable, the diagonal the shortest cycle); entity maps node
  // -> entity; names are the entities' names. Nothing is copied: they must outlive the object.
  DistanceQueries(int** distances, int n, const int* entity, NameTable names);

  int count() const { return n_; }
  // "ListID": node numbers 1..n sorted by their entities' names (ASCII case ignored).
  const std::vector<int>& ListID() const { return list_; }
  const char* nameAt(int position) const { return names_[entity_[list_[position]]]; }

  // Positions are 1-based positions in ListID. Returns the distance.
  int PairDistance(int from, int to);
  void OneToAllReport(int from, int key);
  void AllToAllReport(int key);

  // Set while a report runs; the loops test it once per position.
  int processing = 0;
  std::function<void(const GraphProgressStep&)> progress;

 private:
  void progressReset(int a, int b);
  void progressStep(const char* format, int a, int b);

  int** d_;
  int n_;
  const int* entity_;
  NameTable names_;
  std::vector<int> list_;  // entry 0 unused
};
