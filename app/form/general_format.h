#pragma once
// The general number format of the main window's controls: at most `precision` significant
// digits, trailing zeros dropped; fixed notation for magnitudes from 0.00001 up to `precision`
// digits before the point, otherwise "d.dddE[-]xxxx" with at least `exponentDigits` exponent digits.
// Always "." as the decimal point.

#include <string>

std::string FormatGeneral(double value, int precision, int exponentDigits);

// The controls' four-digit display (precision 4, exponent digits 4): 0.0123456 gives "0.01235".
std::string FormatG4(double value);
// The default float-to-text conversion (15 significant digits).
std::string FormatFloat(double value);
