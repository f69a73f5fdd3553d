/*
 * Splits a whole text into nested, named sections marked by "<?NB?>" and "<?NE?>". Each section's
 * body is kept as offsets into the text, so one section can be shown, edited and put back.
 * BuildTree resets the records and parses them together with the tree nodes. MergeSection splices
 * edited text in and parses again with parseOnly set, which refreshes the offsets but keeps the
 * nodes. Record 0 always spans the whole text, and record i of a parse belongs to the i-th
 * "<?NB?>" found.
 */
#include "app/form/text_sections.h"

#include <algorithm>
#include <cstring>

namespace {
size_t CountOf(const std::string& text, const char* marker) {
  size_t count = 0;
  const size_t length = std::strlen(marker);
  // Counts non-overlapping occurrences, resuming the search just past each match.
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + length)) ++count;
  return count;
}
}  // namespace

bool TextSections::SectionsUnbalanced(const std::string& text) {
  return CountOf(text, kSectionBegin) != CountOf(text, kSectionEnd);
}

void TextSections::SetWholeText(std::string text) {
  wholeText_ = std::move(text);
  ResetRecords();
  currentSection_ = 0;
}

const TextSections::Record* TextSections::Section(int index) const {
  if (index < 0 || index >= static_cast<int>(sections_.size())) return nullptr;
  return &sections_[index];
}

std::string TextSections::SectionText(int index) const {
  const Record* record = Section(index);
  if (!record) return {};
  const size_t start = std::min(record->start, wholeText_.size());
  // Clamping keeps stale offsets inside the text and end no smaller than start, so substr gets a
  // valid range.
  const size_t end = std::clamp(record->end, start, wholeText_.size());
  return wholeText_.substr(start, end - start);
}

void TextSections::ResetRecords() {
  // Only record 0 survives, spanning the whole text, and the next scan starts again from offset 0.
  sections_.assign(1, Record{0, wholeText_.size()});
  sectionCount_ = 0;
  scanPos_ = 0;
}

// Walks the markers from scanPos_ with an explicit stack of open sections, so deeply nested texts
// cannot exhaust the call stack. An "<?NE?>" closes the innermost open section (or the parent).
bool TextSections::ParseSections(int parent, bool parseOnly) {
  std::vector<int> open{parent};
  const size_t beginLength = std::strlen(kSectionBegin);
  const size_t endLength = std::strlen(kSectionEnd);
  // The next marker of each kind, found again only once the scan has passed it.
  size_t begin = 0, end = 0;
  bool haveBegin = false, haveEnd = false;
  while (!open.empty()) {
    if (!haveBegin || (begin != std::string::npos && begin < scanPos_))
      begin = wholeText_.find(kSectionBegin, scanPos_);
    if (!haveEnd || (end != std::string::npos && end < scanPos_))
      end = wholeText_.find(kSectionEnd, scanPos_);
    haveBegin = haveEnd = true;
    // Sections still open when the markers run out keep the end set when they were created, which
    // is the end of the text.
    if (begin == std::string::npos && end == std::string::npos) return true;
    if (end != std::string::npos && (begin == std::string::npos || end < begin)) {
      scanPos_ = end + endLength;
      // An "<?NE?>" met while only the parent is open sets the parent's end, and because the stack
      // then empties, the scan ends.
      sections_[open.back()].end = end;
      open.pop_back();
      continue;
    }
    scanPos_ = begin + beginLength;
    const size_t close = wholeText_.find('>', scanPos_);
    if (close == std::string::npos) return false;
    // The name sits between "<?" and "?>".
    const size_t nameStart = scanPos_ + 2;
    std::string name;
    if (close > nameStart + 1)
      name = wholeText_.substr(nameStart, std::min(close - 1 - nameStart, kMaxSectionName));
    ++sectionCount_;
    // Every section is counted and gets a record, but nodes are added only by a full parse and
    // only up to kMaxSections.
    if (!parseOnly && sectionCount_ <= kMaxSections) nodes_.push_back(Node{open.back(), name});
    // The body starts after the line end that follows the name (either kind).
    size_t start = close + 1;
    if (wholeText_.compare(start, 2, "\r\n") == 0)
      start += 2;
    else if (start < wholeText_.size() && (wholeText_[start] == '\n' || wholeText_[start] == '\r'))
      start += 1;
    sections_.push_back(Record{start, wholeText_.size()});
    // The new record's index equals sectionCount_ because the records started from record 0 alone.
    open.push_back(sectionCount_);
  }
  return true;
}

bool TextSections::BuildTree(bool unbalanced) {
  nodes_.clear();
  ResetRecords();
  currentSection_ = 0;
  // Unbalanced markers leave only the whole text, with no nodes.
  if (unbalanced) return true;
  if (ParseSections(0, false)) return true;
  nodes_.clear();
  return false;
}

bool TextSections::MergeSection(const std::string& editorText, bool unbalanced) {
  const Record* record = Section(currentSection_);
  if (currentSection_ != 0 && record) {
    const size_t start = std::min(record->start, wholeText_.size());
    const size_t end = std::clamp(record->end, start, wholeText_.size());
    std::string tail = wholeText_.substr(end);
    wholeText_.resize(start);
    wholeText_ += editorText;
    // The closing marker must start a line.
    const size_t last = wholeText_.size() >= 4 ? wholeText_.size() - 4 : 0;
    // When none of the last four characters is '\n', one is added so that the closing marker at
    // the head of the tail starts a line.
    if (wholeText_.find('\n', last) == std::string::npos) wholeText_ += '\n';
    wholeText_ += tail;
  } else if (currentSection_ == 0) {
    wholeText_ = editorText;
  }
  ResetRecords();
  if (unbalanced) return true;
  return ParseSections(0, true);
}

bool TextSections::Select(int index) {
  if (!Section(index)) return false;
  currentSection_ = index;
  return true;
}
