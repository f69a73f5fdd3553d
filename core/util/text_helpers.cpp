/*
 * Implements the text helpers on raw char buffers. Case-insensitive tests go through lowerAscii,
 * which folds only 'A'..'Z'. ContainsNoCase instead lowers both texts with the current locale's
 * tolower and searches a std::string. In-place edits move text with memmove, terminator included.
 * CompareNames chooses the plain or the normalised comparison at each call, from the global
 * IgnoreWarningFlags.
 */
#include "core/util/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/util/conversion.h"
#include "core/util/warning_flags.h"

namespace {

const char* orEmpty(const char* text) {
  return text ? text : "";
}

// The cast keeps bytes from 0x80 up out of std::isspace's undefined negative range.
bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int lowerAscii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // The result is unsigned, so bytes from 0x80 up sort after ASCII rather than before it.
  return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

std::string lowerLocale(const char* text) {
  std::string lowered(orEmpty(text));
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

bool CopyToField(char* field, std::size_t capacity, std::string_view text) {
  if (!field || capacity == 0) return text.empty();
  std::size_t length = text.size();
  // Room for capacity - 1 bytes plus the terminator; a capacity of 1 stores only the empty text.
  const bool cut = length > capacity - 1;
  if (cut) {
    length = capacity - 1;
    // A cut inside a UTF-8 character (at most three continuation bytes) drops that character whole;
    // longer runs of such bytes are Latin-1 text and are cut where they stand.
    auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // Example: capacity 5 and text "abc" + C3 A9 + "x". length 4 lands on A9, lead steps back to
    // the C3 at 3, which starts a sequence, so length becomes 3 and "abc" is stored.
    std::size_t lead = length;
    while (lead > 0 && length - lead < 3 && continuation(lead)) --lead;
    if (lead < length && !continuation(lead) && static_cast<unsigned char>(text[lead]) >= 0xC0) length = lead;
  }
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
  return !cut;
}

int CompareNoCase(const char* a, const char* b) {
  a = orEmpty(a);
  b = orEmpty(b);
  for (;; ++a, ++b) {
    const int difference = lowerAscii(*a) - lowerAscii(*b);
    // Stops at the first differing byte or at the common end; when difference is 0, both texts end
    // here. Example: "Abc" against "abd" gives 'c' - 'd' = -1.
    if (difference != 0 || *a == '\0') return difference;
  }
}

bool IsNullOrEmpty(const char* text) {
  return !text || *text == '\0';
}

bool IsBlank(const char* text) {
  for (const char* p = orEmpty(text); *p; ++p)
    if (!isSpace(*p)) return false;
  return true;
}

bool IsUnsetName(const char* text) {
  // IsBlank accepts null first, so strcmp never sees a null pointer.
  return IsBlank(text) || std::strcmp(text, "tmp") == 0;
}

bool StartsWith(const char* text, const char* prefix) {
  prefix = orEmpty(prefix);
  return std::strncmp(orEmpty(text), prefix, std::strlen(prefix)) == 0;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  text = orEmpty(text);
  for (const char* p = orEmpty(prefix); *p; ++p, ++text)
    if (*text == '\0' || lowerAscii(*text) != lowerAscii(*p)) return false;
  return true;
}

bool EndsWith(const char* text, const char* suffix) {
  text = orEmpty(text);
  suffix = orEmpty(suffix);
  const std::size_t textLength = std::strlen(text), suffixLength = std::strlen(suffix);
  // The length test comes before the pointer arithmetic, so a suffix longer than the text never
  // reads before it.
  return suffixLength <= textLength && std::strcmp(text + textLength - suffixLength, suffix) == 0;
}

const char* FindNoCase(const char* text, const char* part) {
  if (!text) return nullptr;
  for (const char* start = text;; ++start) {
    if (StartsWithNoCase(start, part)) return start;
    // The match test runs before the end check, so an empty or null part matches at text itself.
    if (*start == '\0') return nullptr;
  }
}

int ContainsNoCase(const char* part, const char* text) {
  const std::string loweredText = lowerLocale(text);
  const std::size_t position = loweredText.find(lowerLocale(part));
  // Adding 1 makes the position 1-based so that 0 can mean absent: "ab" in "xxAB" gives 3.
  return position == std::string::npos ? 0 : static_cast<int>(position) + 1;
}

char LastChar(const char* text) {
  text = orEmpty(text);
  const std::size_t length = std::strlen(text);
  return length ? text[length - 1] : '\0';
}

void TrimSpaces(char* text) {
  if (!text) return;
  std::size_t length = std::strlen(text);
  while (length > 0 && isSpace(text[length - 1])) text[--length] = '\0';
  std::size_t start = 0;
  while (isSpace(text[start])) ++start;
  std::memmove(text, text + start, length - start + 1);
}

void CollapseSpaces(char* text) {
  if (!text) return;
  const char* in = text;
  char* out = text;
  while (isSpace(*in)) ++in;
  while (*in) {
    if (isSpace(*in)) {
      while (isSpace(*in)) ++in;
      // A run becomes one blank only when more text follows, so trailing space vanishes.
      if (*in) *out++ = ' ';
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

void ChopNewline(char* text) {
  if (!text) return;
  std::size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') {
    text[--length] = '\0';
    // A "\r" is removed only in front of the final "\n": "a\n\n" loses just one "\n".
    if (length > 0 && text[length - 1] == '\r') text[--length] = '\0';
  } else if (length > 0 && text[length - 1] == '\r') {
    text[--length] = '\0';
  }
}

void DropPrefix(char* text, int n) {
  if (!text || n <= 0) return;
  const std::size_t length = std::strlen(text);
  const std::size_t dropped = std::min<std::size_t>(static_cast<std::size_t>(n), length);
  std::memmove(text, text + dropped, length - dropped + 1);
}

char* ReadChoppedLine(char* buffer, int size, FILE* file) {
  // fgets needs room for at least one character and the terminator. A line longer than size - 1
  // comes back in parts, with the rest returned on the next call.
  if (!buffer || size < 2 || !file) return nullptr;
  if (!std::fgets(buffer, size, file)) return nullptr;
  ChopNewline(buffer);
  return buffer;
}

std::string CopyPrefix(const char* text, int n) {
  text = orEmpty(text);
  if (n <= 0) return {};
  return std::string(text, strnlen(text, static_cast<std::size_t>(n)));
}

std::string CopyUntilSubstring(const char* text, const char* part) {
  text = orEmpty(text);
  const char* found = std::strstr(text, orEmpty(part));
  return found ? std::string(text, found) : std::string(text);
}

bool ReplaceDelimiters(const char* name, std::string& target) {
  static constexpr char delimiters[] = ",+-*/;\\.: ()";
  target = orEmpty(name);
  bool replaced = false;
  for (char& c : target) {
    // The '\0' test matters, because strchr finds the terminator of delimiters when c is '\0'.
    if (c != '\0' && std::strchr(delimiters, c)) {
      c = '_';
      replaced = true;
    }
  }
  return replaced;
}

int ParseCompoundCode(const char* text) {
  text = orEmpty(text);
  // The length test excludes "PLQM" alone, which yields 0 without calling StrToInt.
  if (std::strlen(text) > 4 && StartsWith(text, "PLQM")) return StrToInt(text + 4);
  return 0;
}

bool NamesAreDistinct(NameTable names, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (CompareNoCase(names[i], names[j]) == 0) return false;
  return true;
}

// Example: "  D_glucose [c] " becomes "D-glucose-(c)".
std::string NormalizeName(const char* name) {
  const char* in = orEmpty(name);
  while (isSpace(*in)) ++in;
  std::string normalized;
  while (*in) {
    if (isSpace(*in)) {
      while (isSpace(*in)) ++in;
      if (*in) normalized += '-';
      continue;
    }
    char c = *in++;
    switch (c) {
      case '_':
        c = '-';
        break;
      case '"':
      case '`':
        c = '\'';
        break;
      case '[':
        c = '(';
        break;
      case ']':
        c = ')';
        break;
      default:
        break;
    }
    normalized += c;
  }
  return normalized;
}

int CompareNormalizedNames(const char* a, const char* b) {
  std::string first = NormalizeName(a), second = NormalizeName(b);
  if (first.size() > NameLength - 1) first.resize(NameLength - 1);
  if (second.size() > NameLength - 1) second.resize(NameLength - 1);
  return CompareNoCase(first.c_str(), second.c_str());
}

int CompareNames(const char* a, const char* b) {
  // The flag is read at every call, so changing it changes how later comparisons behave.
  return IgnoreWarningFlags.UnifiedComparison ? CompareNormalizedNames(a, b) : CompareNoCase(a, b);
}
