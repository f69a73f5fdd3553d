#include "diagram/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "core/util/conversion.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

[[noreturn]] void invalidInteger(std::string_view text) {
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

// A decimal integer in [lo, hi], blanks around it and one leading "+" allowed.
int64_t parseRanged(std::string_view text, int64_t lo, int64_t hi) {
  std::string_view t = trimmed(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') invalidInteger(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  if (error != std::errc() || end != t.data() + t.size() || value < lo || value > hi) invalidInteger(text);
  return value;
}

}  // namespace

std::string FormatDiagramFloat(float value) {
  const double v = value;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";

  // 15 significant digits: one before the point and 14 after, e.g. "-1.12589990684262e+15".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
  const std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::string_view exponentText = sci.substr(e + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string text = negative ? "-" : "";
  if (exponent >= -4 && exponent < 15) {
    if (exponent >= 0) {
      const size_t whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        text += digits + std::string(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(exponent);
  }
  return text;
}

std::string FormatDiagramBool(bool value) {
  return value ? "True" : "False";
}

float ParseDiagramFloat(std::string_view text) {
  const std::string_view t = trimmed(text);
  const std::string_view unsignedPart =
      !t.empty() && (t.front() == '-' || t.front() == '+') ? t.substr(1) : t;
  if (equalsNoCase(unsignedPart, "nan")) return NAN;
  if (equalsNoCase(unsignedPart, "inf")) return t.front() == '-' ? -INFINITY : INFINITY;
  const auto value = TryStrToFloat(t);
  // Up to half a unit beyond the largest float rounds to it (the writer's 15 digits of FLT_MAX
  // lie there); anything further cannot be held, and converting it would be undefined.
  const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  if (!value || std::fabs(*value) >= limit)
    throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
  if (std::fabs(*value) > static_cast<double>(FLT_MAX)) return *value < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(*value);
}

bool ParseDiagramBool(std::string_view text) {
  const std::string_view t = trimmed(text);
  if (equalsNoCase(t, "true")) return true;
  if (equalsNoCase(t, "false")) return false;
  if (const auto number = TryStrToFloat(t)) return *number != 0;
  throw ConversionError("'" + std::string(text) + "' is not a valid boolean value");
}

int32_t ParseDiagramInt32(std::string_view text) {
  return static_cast<int32_t>(parseRanged(text, INT32_MIN, INT32_MAX));
}

uint32_t ParseDiagramUInt32(std::string_view text) {
  return static_cast<uint32_t>(parseRanged(text, 0, UINT32_MAX));
}

uint16_t ParseDiagramUInt16(std::string_view text) {
  return static_cast<uint16_t>(parseRanged(text, 0, UINT16_MAX));
}
