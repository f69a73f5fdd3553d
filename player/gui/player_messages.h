#pragma once
// The texts the player's message boxes show. The plain ones have no icon and no caption; the
// copy failure is the diagram's.

inline constexpr const char* kWrongValueText = "Some incorrect value was input! Try improve it.";
inline constexpr const char* kDimensionText =
    "Selected not correct data file. Dimension of the model and data not equal. Try load correct one.";
inline constexpr const char* kLoadErrorCopiedText = "Error copyed to clipboard";
inline constexpr const char* kDivisionByZeroText = "Division by zero";
inline constexpr const char* kNoPrinterText = "No printer is installed.";
inline constexpr const char* kPrinterUnavailableText = "Print: the printer cannot be opened.";
inline constexpr const char* kCannotWriteTextStart = "Cannot write file \"";
inline constexpr const char* kCannotWriteTextEnd = "\". ";
