#pragma once
// Text tests and edits on zero-terminated 8-bit texts and on the 1-based name tables of the model,
// and the name comparison used when compounds and reactions are matched. A null text counts as
// the empty text everywhere. Copies return std::string; CopyToField puts one into a fixed field.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Capacity of a name field of the model's name tables, terminator included.
inline constexpr std::size_t NameLength = 260;
using NameTable = const char (*)[NameLength];  // entries 1..n used, entry 0 spare

// Copies text into a field of capacity bytes (terminator included), cut at capacity - 1 bytes but
// never inside a UTF-8 sequence. Returns false when the text was cut.
bool CopyToField(char* field, std::size_t capacity, std::string_view text);
template <std::size_t N>
bool CopyToField(char (&field)[N], std::string_view text) {
  return CopyToField(field, N, text);
}

// ASCII-only case-insensitive comparison: negative, 0 or positive.
int CompareNoCase(const char* a, const char* b);

bool IsNullOrEmpty(const char* text);
bool IsBlank(const char* text);      // only white space (true for the empty text)
bool IsUnsetName(const char* text);  // blank, or the placeholder "tmp"
bool StartsWith(const char* text, const char* prefix);
bool StartsWithNoCase(const char* text, const char* prefix);  // ASCII case ignored
bool EndsWith(const char* text, const char* suffix);
// First occurrence of part in text, ASCII case ignored: a pointer into text, or nullptr.
const char* FindNoCase(const char* text, const char* part);
// 1-based position of part within text, both lower-cased by the locale's rules; 0 when absent.
int ContainsNoCase(const char* part, const char* text);
// The last character; '\0' for the empty text.
char LastChar(const char* text);

// In-place edits (the text only ever gets shorter).
void TrimSpaces(char* text);         // trailing, then leading white space removed
void CollapseSpaces(char* text);     // leading white space removed, inner runs one blank, no blank at the end
void ChopNewline(char* text);        // one line end ("\n", "\r\n" or "\r") removed from the end
void DropPrefix(char* text, int n);  // the first n characters removed (all of them when n exceeds the length)

// Reads one line of at most size - 1 characters and removes its line end; nullptr at end of file.
char* ReadChoppedLine(char* buffer, int size, FILE* file);

// The first n characters (the whole text when shorter).
std::string CopyPrefix(const char* text, int n);
// The text up to the first occurrence of part (case-sensitive); the whole text when part is absent.
std::string CopyUntilSubstring(const char* text, const char* part);

// target := name with each of ",+-*/;\.: ()" replaced by '_'; true when the name held one of them.
bool ReplaceDelimiters(const char* name, std::string& target);
// For a text longer than 4 characters that starts with "PLQM": the integer after the prefix
// (ConversionError when it is not one); 0 otherwise.
int ParseCompoundCode(const char* text);
// True when entries 1..n of the table differ pairwise, ASCII case ignored.
bool NamesAreDistinct(NameTable names, int n);

// Leading white space skipped, inner runs of white space -> "-", a run at the end dropped;
// '_' -> '-', '"' and '`' -> '\'', '[' -> '(', ']' -> ')'.
std::string NormalizeName(const char* name);
// Compares the normalised names (each cut at NameLength - 1 characters), ASCII case ignored.
int CompareNormalizedNames(const char* a, const char* b);
// CompareNormalizedNames while IgnoreWarningFlags.UnifiedComparison is on, else CompareNoCase.
int CompareNames(const char* a, const char* b);
