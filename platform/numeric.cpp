#include "platform/numeric.h"

#include <clocale>
#include <cmath>

void SetCNumericLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

int FloatToInt(double value) {
  // Compare before converting: the range test itself must not convert an out-of-range value.
  // (double)INT_MAX + 1 is exact, so truncation of anything below it fits.
  if (std::isnan(value) || value <= static_cast<double>(INT_MIN) - 1.0 ||
      value >= static_cast<double>(INT_MAX) + 1.0)
    return INT_MIN;
  return static_cast<int>(value);
}
