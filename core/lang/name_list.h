#pragma once
// Lists of texts shared by the right-hand-side analyser and the model elements' SBML export.

#include <string>
#include <string_view>
#include <vector>

using TextList = std::vector<std::string>;

// An ordered list of texts, each an owned copy.
class NameList {
 public:
  void Add(std::string_view text) { items_.emplace_back(text); }
  // 0 at the first entry equal to the text; otherwise the (non-zero) result of comparing the last
  // entry with the text, or -1 for an empty list.
  int Find(std::string_view text) const;
  int Size() const { return static_cast<int>(items_.size()); }
  const TextList& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  TextList items_;
};

// Appends every text of names, in order, at the end of list.
void AppendNameList(TextList& list, const NameList& names);
// 1-based position of the first entry equal to text (same length and bytes); 0 when absent.
int IndexOfString(std::string_view text, const TextList& list);
