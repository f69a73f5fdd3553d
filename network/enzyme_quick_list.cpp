/*
 * Builds the reaction's enzyme tag in one static string that each call overwrites: cleared, named
 * through QuickEnzymeName, or "[]".
 */
#include "network/enzyme_quick_list.h"

#include <string>

#include "core/util/messages.h"

const char* EnzymeNameText(int enabled, const char* reactionName) {
  static std::string text;
  if (!enabled) {
    text.clear();
  } else if (const char* name = QuickEnzymeName(reactionName)) {
    text = FormatText("[EnzymeDB]: %s", name);
  } else {
    text = "[]";
  }
  return text.c_str();
}
