/*
 * Linear searches over lists of owned texts: NameList::Find reports a match as 0, and
 * IndexOfString gives a 1-based position so that 0 can mean absent.
 */
#include "core/lang/name_list.h"

int NameList::Find(std::string_view text) const {
  if (items_.empty()) return -1;
  int last = 0;
  for (const std::string& item : items_) {
    // Kept across the loop so that a miss returns the comparison with the last entry, which is
    // never 0.
    last = std::string_view(item).compare(text);
    if (last == 0) return 0;
  }
  return last;
}

void AppendNameList(TextList& list, const NameList& names) {
  list.insert(list.end(), names.Items().begin(), names.Items().end());
}

int IndexOfString(std::string_view text, const TextList& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i) + 1;
  return 0;
}
