#pragma once
// The inner parameter list of the nested fit: one entry per compound (1..Count) with its name,
// bounds, step and value. "IV fit" builds it; the main window empties it at start and frees it at
// the end.

#include <string>
#include <vector>

struct InitialValueFitListRecord {
  int Count = 0;
  std::vector<std::string> Names;  // entries 1..Count (entry 0 unused)
  std::vector<double> Lower;
  std::vector<double> Upper;
  std::vector<double> Steps;
  std::vector<double> Values;
};
extern InitialValueFitListRecord InitialValueFitList;

// "IV fit": with an empty list, one entry per compound of the network; each value array not made
// yet gets bound 0, the compound's current value, twice it and a quarter of it as lower bound,
// value, upper bound and step. A list made earlier keeps its entries and values.
void PrepareNestedFitList();
// Count 0 and no arrays.
void ResetNestedFitList();
// Releases the arrays and names; the list is empty afterwards.
void FreeNestedFitList();
