// The fit-parameter table's three places in the file: its count, its lists after the first texts,
// and the network IDs of its entries after the saved texts.

#include <algorithm>
#include <string>

#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"

void WriteFitParameterCount(ModelWriter& w) {
  // The count is written after a '#', which the reader's intValue reads back.
  w.print("Number of fitting parameters (Old Income Flux Constant Number) \n#%d\n", FitParameterTable.Count);
}

ReadStep ReadFitParameterCount(ModelReader& r) {
  int count = 0;
  // When no value can be read, the table's count stays as it was, and the later lists use that
  // count.
  if (r.intValue(count)) {
    if (count < 0 || count > kFitParameterCapacity) {
      r.adjust("the number of fitting parameters (" + std::to_string(count) + ") is outside 0.." +
               std::to_string(kFitParameterCapacity) + " and has been reduced");
      // For example, a count of -3 becomes 0, and any count above kFitParameterCapacity becomes
      // the capacity, with a note through adjust.
      count = std::clamp(count, 0, kFitParameterCapacity);
    }
    FitParameterTable.Count = count;
  }
  // The later sections read fitCount entries per list. namesCount is 53 for a version-5 file
  // whatever the count is, and fitCount otherwise.
  r.fitCount = FitParameterTable.Count;
  r.namesCount = r.v5 ? 53 : r.fitCount;
  return ReadStep::Continue;
}

void WriteFitParameterLists(ModelWriter& w) {
  const FitParameterTableRecord& t = FitParameterTable;
  w.put("Indexes of P[i] for fitting \n");
  w.intList(t.IndexMap, t.Count, " ");
  w.put("Minimum for fitting \n");
  w.realList(t.Lower, t.Count, " ");
  w.put("Maximum for fitting \n");
  w.realList(t.Upper, t.Count, " ");
  w.put("Step for fitting \n");
  w.realList(t.Steps, t.Count, " ");
}

ReadStep ReadFitParameterLists(ModelReader& r) {
  FitParameterTableRecord& t = FitParameterTable;
  // Relies on ReadFitParameterCount having set r.fitCount earlier in the file; each list fills
  // entries 1..fitCount.
  r.intList(t.IndexMap, r.fitCount);
  r.realList(t.Lower, r.fitCount);
  r.realList(t.Upper, r.fitCount);
  r.realList(t.Steps, r.fitCount);
  return ReadStep::Continue;
}

void WriteFitParameterIDs(ModelWriter& w) {
  const FitParameterTableRecord& t = FitParameterTable;
  w.put("<NetworkID \n");
  w.intList(t.NetworkID, t.Count, " ");
  w.put("<ProcessID \n");
  w.intList(t.ProcessID, t.Count, " ");
  w.put("<RateLawID \n");
  w.intList(t.RateLawID, t.Count, " ");
  w.put("<ParameterID \n");
  w.intList(t.ParameterID, t.Count, " ");
}

ReadStep ReadFitParameterIDs(ModelReader& r) {
  FitParameterTableRecord& t = FitParameterTable;
  // The four IDs are cleared first, so entries that a shorter list in the file does not reach read
  // as 0 and do not keep a previous model's IDs.
  for (int i = 1; i <= r.fitCount; ++i)
    t.NetworkID[i] = t.ProcessID[i] = t.RateLawID[i] = t.ParameterID[i] = 0;
  r.intList(t.NetworkID, r.fitCount);
  r.intList(t.ProcessID, r.fitCount);
  r.intList(t.RateLawID, r.fitCount);
  r.intList(t.ParameterID, r.fitCount);
  return ReadStep::Continue;
}
