#include "engine/tasks/initial_value_fit_list.h"

InitialValueFitListRecord InitialValueFitList;

void ResetNestedFitList() {
  InitialValueFitList = InitialValueFitListRecord{};
}

void FreeNestedFitList() {
  // Swapping with empty vectors gives the memory back, which clear() does not.
  InitialValueFitListRecord empty;
  std::swap(InitialValueFitList, empty);
}
