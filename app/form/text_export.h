#pragma once
// Writing a text window's lines to a file: the names the three filters of "Save To File" give, and
// the RTF form of a plain text.

#include <string>

enum class TextFileFilter { Rtf = 1, Text = 2, All = 3 };

struct TextFileTarget {
  std::string path;
  bool rtf = false;
};

// The file a chosen name becomes under a filter: RTF turns a ".txt" name into ".rtf" (any other
// name gets ".rtf" appended), Text the other way round, All keeps the name and writes RTF when its
// extension is ".rtf" (case ignored).
TextFileTarget SaveToFileTarget(const std::string& chosen, TextFileFilter filter);

// The text as an RTF document: one paragraph per line in a fixed-width font; "\", "{" and "}" are
// escaped and characters beyond ASCII written as Unicode escapes. Accepts "\r\n" and "\n".
std::string TextToRtf(const std::string& text);

// Writes the text as a file (RTF when asked); false when the file cannot be written.
bool WriteTextFile(const TextFileTarget& target, const std::string& text);
