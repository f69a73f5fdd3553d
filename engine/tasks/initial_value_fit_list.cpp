#include "engine/tasks/initial_value_fit_list.h"

#include <algorithm>

#include "core/lang/model_symbols.h"
#include "core/store/model_store.h"

InitialValueFitListRecord InitialValueFitList;

void ResetNestedFitList() {
  InitialValueFitList = InitialValueFitListRecord{};
}

void FreeNestedFitList() {
  // Swapping with empty vectors gives the memory back, which clear() does not.
  InitialValueFitListRecord empty;
  std::swap(InitialValueFitList, empty);
}

void PrepareNestedFitList() {
  InitialValueFitListRecord& l = InitialValueFitList;
  if (!Store().allocated()) return;
  const int compounds = std::clamp(Store().PATH->N2, 0, kMaxDimension);
  if (l.Count == 0) {
    l.Count = compounds;
    l.Names.assign(l.Count + 1, std::string());
    for (int i = 1; i <= l.Count; ++i) l.Names[i] = Store().PATH->CompoundNames[i];
  }
  // Only the arrays made now are filled; a list built earlier keeps its values. Entries past the
  // room the list was made with are left alone.
  const size_t size = static_cast<size_t>(l.Count) + 1;
  const int filled = std::min(compounds, l.Count);
  auto fill = [&](std::vector<double>& values, double (*value)(double)) {
    if (!values.empty()) return;
    values.assign(size, 0.0);
    for (int i = 1; i <= filled; ++i) values[i] = value(GetVariable(Store().PATH->CompoundNames[i]));
  };
  fill(l.Lower, [](double) { return 0.0; });
  fill(l.Values, [](double v) { return v; });
  fill(l.Upper, [](double v) { return 2 * v; });
  fill(l.Steps, [](double v) { return 0.25 * v; });
}
