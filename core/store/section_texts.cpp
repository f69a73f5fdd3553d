// The model's texts: those of ModelContext 1 after the header, the saved right-hand sides, initial
// values and pools of every ModelContext with the pool flags, and the comments at the end.

#include <string>

#include "core/store/model_file_format.h"
#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"

void WriteFirstTexts(ModelWriter& w) {
  ModelStore& s = Store();
  w.put("Right Hand Sides && \n");
  w.put("Initial Values && \n");
  w.put("Comments Or Varnel DB record  \n");
  w.text(s.text(RhsSlot(1)), "");
  w.text(s.text(IniSlot(1)), "");
  w.text(s.text(CommentsSlot(1)), "#vlm#\n");
}

ReadStep ReadFirstTexts(ModelReader& r) {
  // Every text of the model is read afresh.
  for (int k = 0; k <= 8; ++k)
    for (int slot : {RhsSlot(k), IniSlot(k), PoolsSlot(k), CommentsSlot(k)}) r.emptyText(slot);
  if (!r.skip()) return ReadStep::Continue;
  r.text(RhsSlot(1), "RHS 1");
  r.text(IniSlot(1), "INI 1");
  r.comment(CommentsSlot(1), "COMMENTS 1");
  return ReadStep::Continue;
}

void WriteSavedTexts(ModelWriter& w) {
  ModelStore& s = Store();
  for (const TextGroup& group : kSavedTextGroups) {
    for (int k = group.firstContext; k < group.firstContext + 4; ++k) {
      w.print("\n<%s %d\n", group.key, k);
      w.text(s.text(group.slot(k)));
    }
  }
  for (int i = 1; i <= 4; ++i)
    w.print("%sUseUsersPools[%d] \n#%d\n", i == 1 ? "\n" : "", i, ModelOptions.UseUsersPools[i]);
  w.put("\n");
}

ReadStep ReadSavedTexts(ModelReader& r) {
  for (int slot : {PoolsSlot(1), RhsSlot(1), IniSlot(1)}) r.emptyText(slot);
  for (const TextGroup& group : kSavedTextGroups) {
    for (int k = group.firstContext; k < group.firstContext + 4; ++k) {
      if (!r.skip()) break;
      std::string what = std::string(group.key) + " " + std::to_string(k);
      r.text(group.slot(k), what.c_str());
      // The text's closing '#' is the opening one of nothing: the next text starts at its own.
    }
  }
  ModelContext = 1;
  for (int i = 1; i <= 4; ++i) {
    ModelOptions.UseUsersPools[i] = 0;
    r.intValue(ModelOptions.UseUsersPools[i]);
  }
  return ReadStep::Continue;
}

void WriteComments(ModelWriter& w) {
  for (int k = 0; k < kModelContextCount; ++k) {
    w.print("\n<COMMENTS %d\n", k);
    w.text(Store().text(CommentsSlot(k)), "#vlm#\n");
  }
}

ReadStep ReadComments(ModelReader& r) {
  r.emptyText(CommentsSlot(1));
  for (int k = 0; k < kModelContextCount; ++k) {
    if (!r.skip()) break;
    std::string what = "COMMENTS " + std::to_string(k);
    r.comment(CommentsSlot(k), what.c_str());
  }
  ModelOptions.DesignerVariableCount = r.odeDimension;
  return ReadStep::Continue;
}
