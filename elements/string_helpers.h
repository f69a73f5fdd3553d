#pragma once
// Text conversions, the line-break escape of the XML element sections, and path and list pieces
// used by the model elements. (IndexOfString and AppendNameList live with the model language.)

#include <cstdio>
#include <string>
#include <vector>

using StringList = std::vector<std::string>;

// The one-line stand-in for a line end inside a field that must stay on one line.
inline constexpr const char* kLineBreakEscape = "\\char{13}";

std::string IntToString(int value);
std::string DoubleToString(double value);   // six significant digits, as "%g"
std::string BoolToString(int value);        // "true" for 1 or more
int StringToBool(const std::string& text);  // 1 for exactly "true" or "1"
// The value as atol reads it when the text passes IsIntegerNumber (clamped to 32 bits), else 0.
int StringToInt(const std::string& text, bool& valid);
// The value as strtod reads it when the text passes IsRealNumber, else 0.
double StringToDouble(const std::string& text, bool& valid);
bool IsIntegerNumber(const std::string& text);
bool IsRealNumber(const std::string& text);

void SplitLines(StringList& list, const std::string& text);
void SplitOnCharEscape(StringList& list, const std::string& text);
std::string EncodeLineBreaks(const std::string& text);
std::string DecodeLineBreaks(const std::string& text);

// Reads up to and including the next "\n"; always 0.
int ReadLine(FILE* file, std::string& line);
// Path pieces; "\" and "/" both separate folders where a rule names the last separator.
std::string StripFileName(const std::string& path);
std::string FileNamePart(const std::string& path);
std::string BaseFileName(const std::string& path);
// Joins a folder (with or without a final separator of either kind) and a name with "/".
std::string JoinFolder(const std::string& folder, const std::string& name);

// The n-th entry (1-based; n below 1 gives the first); the text stays as it is past the end.
void ItemAt(std::string& out, int n, const StringList& list);
void AppendStringList(StringList& destination, const StringList& source);
