/*
 * Converts text to int or double strictly: blanks are trimmed at both ends, one leading plus is
 * dropped, and std::from_chars must then consume every remaining character. Any leftover, range
 * error or non-finite result gives an empty optional. The throwing forms wrap the optional forms
 * and quote the untrimmed text. from_chars ignores the locale, so the decimal point is always ".".
 */
#include "core/util/conversion.h"

#include <charconv>
#include <cmath>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Drops one leading '+' (from_chars takes only '-'); false when a second sign follows.
bool dropPlus(std::string_view& text) {
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  // "+-3" is refused here. A lone "+" leaves an empty text, which passes this check and is refused
  // by the caller's empty test.
  return text.empty() || (text.front() != '+' && text.front() != '-');
}

}  // namespace

std::optional<int> TryStrToInt(std::string_view text) {
  text = trimmed(text);
  if (!dropPlus(text) || text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // "12ab" stops at 'a', so end falls short and the text is refused. "99999999999" gives
  // result_out_of_range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> TryStrToFloat(std::string_view text) {
  text = trimmed(text);
  if (!dropPlus(text) || text.empty()) return std::nullopt;
  // from_chars would also take "inf" and "nan"; a value must start with a digit or a point.
  const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.empty() || !(digits.front() == '.' || (digits.front() >= '0' && digits.front() <= '9')))
    return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

int StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

double StrToFloat(std::string_view text) {
  if (auto value = TryStrToFloat(text)) return *value;
  throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}
