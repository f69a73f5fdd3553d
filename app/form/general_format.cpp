/*
 * Renders a double as the controls' general number text. Finite nonzero values are printed with
 * 400 fractional digits in scientific form. The first `precision` digits are rounded half up on
 * that decimal text, with any carry moved into the exponent. Trailing zeros are dropped, and the
 * digits are laid out in fixed or exponent notation. FormatG4 and FormatFloat only fix the
 * precision and the exponent width.
 */
#include "app/form/general_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string FormatGeneral(double value, int precision, int exponentDigits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  if (precision < 1) precision = 1;
  // The exact decimal expansion (enough digits for any double), rounded half away from zero on the
  // decimal digits as the controls show them.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*e", 400, std::fabs(value));
  const char* e = std::strchr(buffer, 'e');
  // The exponent after the 'e': 0.0123456 prints as "1.2345600...e-02", giving -2.
  int exponent = std::atoi(e + 1);
  std::string all;
  for (const char* p = buffer; p < e; ++p)
    if (*p >= '0' && *p <= '9') all += *p;
  std::string digits = all.substr(0, static_cast<size_t>(precision));
  // The digit after the kept ones decides the rounding: precision 4 on "12345..." gives "1235". On
  // "99995..." every 9 turns to 0, a "1" is put in front, the extra last digit is dropped and the
  // exponent is raised, giving "1000" one decade up.
  if (all[static_cast<size_t>(precision)] >= '5') {
    int i = precision - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(0, "1");
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const bool negative = value < 0;

  std::string out = negative ? "-" : "";
  // Fixed notation is chosen on the rounded exponent but on the unrounded magnitude. For example,
  // 12345.6 at precision 4 has exponent 4 and prints "1.235E0004", while 0.0123456 gives digits
  // "1235", exponent -2 and "0.01235".
  if (exponent < precision && std::fabs(value) >= 1e-5) {
    if (exponent >= 0) {
      const size_t whole = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += "E";
  if (exponent < 0) out += "-";
  std::string exponentText = std::to_string(std::abs(exponent));
  if (static_cast<int>(exponentText.size()) < exponentDigits)
    exponentText.insert(0, static_cast<size_t>(exponentDigits) - exponentText.size(), '0');
  return out + exponentText;
}

std::string FormatG4(double value) {
  return FormatGeneral(value, 4, 4);
}

std::string FormatFloat(double value) {
  return FormatGeneral(value, 15, 0);
}
