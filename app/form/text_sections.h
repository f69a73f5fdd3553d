#pragma once
// The section engine of the text windows: a model text may hold named, nested sections, each a
// line "<?NB?><?name?>", its body lines and a line "<?NE?>...". The window keeps its whole text
// here and shows either the whole text (section 0) or the body of one section; an edited section
// is merged back before another one is shown or the text is stored.

#include <string>
#include <vector>

inline constexpr const char* kSectionBegin = "<?NB?>";
inline constexpr const char* kSectionEnd = "<?NE?>";
inline constexpr const char* kSectionSyntaxMessage = "Check you nodes for syntax error<?NB?><?Name of node?>";
inline constexpr const char* kSectionSyntaxCaption = "Syntax error";
// Sections beside the whole text (further ones are not offered) and the longest section name.
inline constexpr int kMaxSections = 1023;
inline constexpr size_t kMaxSectionName = 255;

class TextSections {
 public:
  struct Record {
    size_t start = 0;  // offsets into WholeText; the body is [start, end)
    size_t end = 0;
  };
  // A tree node made by a parse that was not ParseOnly: its parent's index and its name. Node i + 1
  // of the tree is record i + 1.
  struct Node {
    int parent = 0;
    std::string name;
  };

  // True when the counts of the two markers differ (their order is not checked).
  static bool SectionsUnbalanced(const std::string& text);

  const std::string& WholeText() const { return wholeText_; }
  void SetWholeText(std::string text);
  int SectionCount() const { return sectionCount_; }
  int CurrentSection() const { return currentSection_; }
  const std::vector<Node>& Nodes() const { return nodes_; }
  const Record* Section(int index) const;
  // The text shown for a section: its body, or the whole text for 0.
  std::string SectionText(int index) const;

  // Rebuilds the records and the nodes from WholeText (the tree is shown anew): the current
  // section becomes 0. When unbalanced, only the whole text is offered. False when a "<?NB?>" has
  // no ">" after it (the caller clears the tree and shows the syntax message).
  bool BuildTree(bool unbalanced);
  // Puts the editor's text back into WholeText: in place of the current section's body, or as the
  // whole text for section 0. The records are rebuilt, the nodes kept.
  bool MergeSection(const std::string& editorText, bool unbalanced);
  // Makes a section current (after a merge); false for an index without a record.
  bool Select(int index);

 private:
  bool ParseSections(int parent, bool parseOnly);
  void ResetRecords();

  std::string wholeText_;
  std::vector<Record> sections_;
  std::vector<Node> nodes_;
  int sectionCount_ = 0;
  int currentSection_ = 0;
  size_t scanPos_ = 0;
};
