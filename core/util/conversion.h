#pragma once
// Strict text-to-number conversions. The throwing forms raise ConversionError with the user-facing
// texts; commands catch it at their boundary and show it in a message box. Numbers use the C
// conventions ("." as decimal point) whatever the locale.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A signed decimal 32-bit integer, blanks around it allowed; anything else is refused.
std::optional<int> TryStrToInt(std::string_view text);
// A finite decimal floating-point number ("1", "-2.5", ".5", "1e-3"), blanks around it allowed.
std::optional<double> TryStrToFloat(std::string_view text);

// As above; throw ConversionError("'<text>' is not a valid integer value") or
// ConversionError("'<text>' is not a valid floating point value").
int StrToInt(std::string_view text);
double StrToFloat(std::string_view text);
