#pragma once
// The texts the player's message boxes show. The plain ones have no icon and no caption; the
// copy failure is the diagram's.

#include <string>

inline constexpr const char* kWrongValueText = "Some incorrect value was input! Try improve it.";
inline constexpr const char* kDimensionText =
    "Selected not correct data file. Dimension of the model and data not equal. Try load correct one.";
inline constexpr const char* kLoadErrorCopiedText = "Error copyed to clipboard";
// A data file whose time column cannot be played (%1 the file, %2 the row, its line and the time).
inline constexpr const char* kTimeColumnRefusedText =
    "The data file \"%1\" is not loaded: its time column cannot be played at %2. Times must be finite "
    "numbers that never decrease.";
// A play whose frames (within the limit of the prepared frames) find no memory.
inline std::string FramesOutOfMemoryText(long long frames, int columns) {
  return "The play cannot be prepared: " + std::to_string(frames) + " frames of " + std::to_string(columns) +
         " values do not fit into the memory free now.";
}
inline constexpr const char* kDivisionByZeroText = "Division by zero";
inline constexpr const char* kNoPrinterText = "No printer is installed.";
inline constexpr const char* kPrinterUnavailableText = "Print: the printer cannot be opened.";
// The play parameters that could not be written into the diagram's file (%1 the file, %2 why).
inline constexpr const char* kOptionsNotStoredText =
    "The play parameters are not stored in \"%1\": %2. The file is left as it was.";
// A diagram that does not open (%1 the file the user chose, %2 why).
inline constexpr const char* kSchemeNotOpenedText = "Cannot open file \"%1\". %2";
inline constexpr const char* kCannotWriteTextStart = "Cannot write file \"";
inline constexpr const char* kCannotWriteTextEnd = "\". ";
// A recorded frame that could not be drawn (%1 its number, %2 the reason, %3 what became of the
// video: one of the three texts after it).
inline constexpr const char* kFrameNotDrawnText =
    "Frame %1 of the video could not be drawn (%2). The recording stopped: %3";
// A recorded frame that could not be written (%1 its number, %2 the file and the system's reason,
// %3 as above).
inline constexpr const char* kFrameNotWrittenText =
    "Frame %1 of the video could not be written to %2. The recording stopped: %3";
inline constexpr const char* kFramesKeptText = "\"%1\" holds the %2 frames recorded before it.";
inline constexpr const char* kNoVideoText = "no frame was recorded before it, so no video was written.";
// "Create AVI file" with a file that cannot be written (%1 the file, %2 the system's reason).
inline constexpr const char* kVideoTargetRefusedText =
    "The video cannot be saved as \"%1\". %2 Choose a file in a folder that can be written.";
inline constexpr const char* kVideoNotSavedText = "the frames recorded before it could not be saved (%1).";
