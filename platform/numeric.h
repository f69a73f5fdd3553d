#pragma once
// Numeric conventions every program of the system keeps, whatever the user's locale or the input.

#include <climits>

// Sets LC_NUMERIC to "C", so "%e", "%g" and strtod use "." in files, model texts and reports.
// Programs call it right after the application object exists (Qt applies the user's locale).
void SetCNumericLocale();

// The one conversion of a double to int: truncates toward zero; NaN, infinities and values outside
// the int range give INT_MIN (a plain cast would be undefined there).
int FloatToInt(double value);
