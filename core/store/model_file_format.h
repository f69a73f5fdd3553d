#pragma once
// Facts of the model file format that the writer and the reader share.

#include "core/store/model_store.h"

inline constexpr const char* kModelFileVersionMark = "VMR10.00*";
inline constexpr const char* kEndMarker = "22jun2007";
inline constexpr int kTextPieceSize = 1024;  // the piece reader's buffer

// The 24 texts after the rate-law flags, four contexts per group, in file order.
struct TextGroup {
  const char* key;
  int firstContext;
  int (*slot)(int context);
};
inline int PoolsSlotOf(int k) {
  return PoolsSlot(k);
}
inline int RhsSlotOf(int k) {
  return RhsSlot(k);
}
inline int IniSlotOf(int k) {
  return IniSlot(k);
}
inline constexpr TextGroup kSavedTextGroups[] = {
    {"POOLS", 0, PoolsSlotOf}, {"RHS", 0, RhsSlotOf}, {"INI", 0, IniSlotOf},
    {"POOLS", 4, PoolsSlotOf}, {"RHS", 4, RhsSlotOf}, {"INI", 4, IniSlotOf},
};

// Writes the model file's items into an open file (no safe save); false when a write failed.
bool WriteModelItems(FILE* file);
