/*
 * Converts numbers and flags to and from text, checks number text against whole-text patterns,
 * turns line ends into kLineBreakEscape and back, and cuts paths and string lists. StringToInt and
 * StringToDouble accept only text that passes IsIntegerNumber or IsRealNumber, both resting on
 * MatchesWhole. EncodeLineBreaks builds on SplitLines, and DecodeLineBreaks on SplitOnCharEscape.
 */
#include "elements/string_helpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "elements/csregex.h"

namespace {

// The pattern's "." stands for any character, so "1,5" counts as a real number; stored files and
// the conversions built on it rely on that.
const char* const kIntegerPattern = "[ ]*[-+]?([0-9]*)[ ]*";
const char* const kRealPattern = "[ ]*[-+]?([0-9]*.)?[0-9]+([eE][-+]?[0-9]+)?[ ]*";

// The first match must start at 0 and end at the text's length, so "12x" fails although "12"
// matches. Empty text and text holding a NUL, which c_str would cut short, are refused before
// compiling.
bool MatchesWhole(const char* pattern, const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) return false;
  CSRegEx regex;
  if (!regex.Compile(pattern) || !regex.Search(text.c_str())) return false;
  return regex.MatchStart() == 0 && regex.MatchEnd() == static_cast<int>(text.size());
}

size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

}  // namespace

std::string IntToString(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

std::string DoubleToString(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string BoolToString(int value) {
  return value >= 1 ? "true" : "false";
}

int StringToBool(const std::string& text) {
  return (text == "true" || text == "1") ? 1 : 0;
}

int StringToInt(const std::string& text, bool& valid) {
  valid = false;
  valid = IsIntegerNumber(text);
  if (!valid) return 0;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // The pattern does not bound the digits, so "99999999999" keeps valid true and comes back as
  // INT_MAX.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double StringToDouble(const std::string& text, bool& valid) {
  valid = false;
  valid = IsRealNumber(text);
  if (!valid) return 0.0;
  return std::strtod(text.c_str(), nullptr);
}

bool IsIntegerNumber(const std::string& text) {
  return MatchesWhole(kIntegerPattern, text);
}
bool IsRealNumber(const std::string& text) {
  return MatchesWhole(kRealPattern, text);
}

// A "\r" just before a piece's end is dropped and empty lines are skipped, so "a\r\n\nb" gives "a"
// and "b"; empty text adds nothing.
void SplitLines(StringList& list, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool lineEnd = end != std::string::npos;
    if (!lineEnd) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r' && (lineEnd || stop == text.size())) --stop;
    if (stop > start) list.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
}

// At least one piece is always added: empty text gives one empty piece, and text ending in the
// escape gives a trailing empty piece, which DecodeLineBreaks turns into a final "\n".
void SplitOnCharEscape(StringList& list, const std::string& text) {
  const size_t escapeLength = std::strlen(kLineBreakEscape);
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(kLineBreakEscape, start);
    if (at == std::string::npos) {
      list.push_back(text.substr(start));
      return;
    }
    list.push_back(text.substr(start, at - start));
    start = at + escapeLength;
  }
}

std::string EncodeLineBreaks(const std::string& text) {
  StringList lines;
  SplitLines(lines, text);
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    out += lines[k];
    // As SplitLines drops blank lines, "a\n\nb" encodes like "a\nb"; the escape follows the last
    // line only when the text ended with "\n".
    if (k + 1 < lines.size() || (!text.empty() && text.back() == '\n')) out += kLineBreakEscape;
  }
  return out;
}

std::string DecodeLineBreaks(const std::string& text) {
  StringList pieces;
  SplitOnCharEscape(pieces, text);
  std::string out;
  for (size_t k = 0; k < pieces.size(); ++k) {
    out += pieces[k];
    if (k + 1 < pieces.size()) out += '\n';
  }
  return out;
}

// A read line keeps its "\n", so only end of file leaves it empty; callers stop on an empty line.
int ReadLine(FILE* file, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return 0;
    line.push_back(static_cast<char>(c));
    if (c == '\n') return 0;
  }
}

std::string StripFileName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string FileNamePart(const std::string& path) {
  // The last "/" wins over any backslash; only a path without "/" is cut at its last backslash.
  size_t at = path.rfind('/');
  if (at == std::string::npos) at = path.rfind('\\');
  return at == std::string::npos ? std::string() : path.substr(at + 1);
}

std::string BaseFileName(const std::string& path) {
  const size_t separator = LastSeparator(path);
  const size_t dot = path.rfind('.');
  const long begin = separator == std::string::npos ? -1 : static_cast<long>(separator);
  // At least two characters must lie between separator and dot: "dir/ab.txt" gives "ab", while
  // "dir/a.txt" and "a.b/file" give empty.
  if (dot == std::string::npos || static_cast<long>(dot) - begin - 1 < 2) return std::string();
  return path.substr(static_cast<size_t>(begin + 1), dot - static_cast<size_t>(begin + 1));
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Trailing separators of both kinds are cut but a lone "/" stays, so "a\\/" and "x" give "a/x",
  // and "/" and "x" give "/x".
  std::string out = folder;
  while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) out.pop_back();
  if (out != "/") out += '/';
  return out + name;
}

void ItemAt(std::string& out, int n, const StringList& list) {
  if (n < 1) n = 1;
  if (static_cast<size_t>(n) <= list.size()) out = list[static_cast<size_t>(n) - 1];
}

void AppendStringList(StringList& destination, const StringList& source) {
  destination.insert(destination.end(), source.begin(), source.end());
}
