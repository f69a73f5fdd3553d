#pragma once
// Value texts of the diagram file: how numbers and Booleans are written, and the strict readers
// that accept at least everything the writers produce, whatever the process's locale.

#include <cstdint>
#include <string>
#include <string_view>

// A 32-bit float widened to double and rounded to 15 significant digits, trailing zeros dropped,
// "." as the decimal point; fixed notation for magnitudes in [1e-4, 1e15), otherwise
// "d.dddE-5" style (no "+", no leading zeros in the exponent). Zero is "0"; non-finite values
// are "NAN", "INF" and "-INF".
std::string FormatDiagramFloat(float value);

// "True" or "False".
std::string FormatDiagramBool(bool value);

// The readers throw ConversionError (core/util/conversion.h) with the program's invalid-number
// texts; an empty text is no value and fails the same way.
float ParseDiagramFloat(std::string_view text);
bool ParseDiagramBool(std::string_view text);
int32_t ParseDiagramInt32(std::string_view text);
uint32_t ParseDiagramUInt32(std::string_view text);
uint16_t ParseDiagramUInt16(std::string_view text);
