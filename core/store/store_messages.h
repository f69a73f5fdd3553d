/*
 * Holds the fixed captions and texts of the model store's message boxes as inline constexpr
 * strings, so every file that includes the header shares one definition of each. They are grouped
 * for the message log, for files and buffers, and for the model file reader.
 */
#pragma once
// The texts and captions the model store's message boxes show. The temporary-file and
// initial-data buffer captions serve the engine and network libraries as well.

// The message log.
inline constexpr const char* kNoBufferCaption = "No message buffer (no opened model)";
inline constexpr const char* kOverrunCaption = "Message buffer is about to overrun";
inline constexpr const char* kThrownMessageCaption = "Thrown Message";
inline constexpr const char* kBufferFullText = "Message can't be written to buffer";
// The singular and plural forms differ only in "message" and "messages", and each begins with the
// text of kBufferFullText.
inline constexpr const char* kLookAtMessageText =
    "Message can't be written to buffer\nDo you wish to look at the message?";
inline constexpr const char* kLookAtMessagesText =
    "Message can't be written to buffer\nDo you wish to look at the messages?";
// This text and kIgnoreBufferOverrunText ask the same question, one for the "no buffer" message
// and one for the "buffer overrun" message.
inline constexpr const char* kIgnoreNoBufferText = "Do you wish to ignore future \"no buffer\" messages?";
inline constexpr const char* kClearMessageLogText = "Do you wish to clear the message buffer?";
inline constexpr const char* kIgnoreBufferOverrunText =
    "Do you wish to ignore future \"buffer overrun\" messages?";

// Files and buffers.
inline constexpr const char* kTemporaryFileCaption = "Unable Open Temporary File";
inline constexpr const char* kMissingExperimentalDataCaption = "Experimental Data File doesn't exist";
inline constexpr const char* kModelFileUnreadableCaption = "Unable Open Solver Filen Err #2";
inline constexpr const char* kImportFileUnreadableCaption = "Unable to Open Solver File  Err#1";
inline constexpr const char* kVelmoraMemory = "Velmora Memory";
inline constexpr const char* kInitialDataBufferFull = "Empty Buffer for Initial Data";

// The model file reader.
inline constexpr const char* kModelValuesCutText =
    "Some values of the model file exceeded the model's capacities and were cut or skipped; "
    "the message log lists them.";
// The text starts with a newline, so when it is appended after a file name the sentence begins on
// a line of its own.
inline constexpr const char* kNothingToImportTextEnd =
    "\nholds no right-hand sides and initial values to import.";
