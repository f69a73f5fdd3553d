#pragma once
// Reporting helpers of the procedural code: printf-style lines for the open model's message log and
// for a report file, bounded appends to text buffers that ask the user before a buffer overruns,
// and the question about ignoring future overruns. Message boxes themselves are in
// platform/dialogs.h.
//
// The message log lives in the model store, which sits above this library; the store installs its
// operations here with SetMessageLogHooks. Until then nothing is logged (as with no model open) and
// logging is off.

#include <cstddef>
#include <cstdio>
#include <string>

#define VELMORA_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

struct MessageLogHooks {
  // Appends a text to the message log unchanged; 0 when appended or when no model is open, 1 when
  // the log refused it.
  int (*logMessage)(const char* text) = nullptr;
  // Makes the message log empty.
  void (*clearLog)() = nullptr;
  // The Logging flag of the run flags.
  bool (*loggingOn)() = nullptr;
  // Where thesaurus messages go while the local thesaurus window loads; nullptr: the message log.
  void (*thesaurusMessage)(const char* text) = nullptr;
};

// Installs the hooks (copied); a default-constructed record restores "no log". To change one hook,
// copy CurrentMessageLogHooks(), change the copy and install it.
void SetMessageLogHooks(const MessageLogHooks& hooks);
const MessageLogHooks& CurrentMessageLogHooks();

// The shared text the printf-style helpers format into; each call overwrites it.
extern std::string MessageText;

// Appends text to the message log through the installed hook; 0 without one.
int AppendToMessageLog(const char* text);
// Whether the run flags' Logging is on (off without hooks).
bool MessageLoggingOn();

// Formats into MessageText and appends it to the message log; no line end is added.
void LogPrintf(const char* format, ...) VELMORA_PRINTF(1, 2);
// The same, only while Logging is on; otherwise nothing is formatted.
void DebugLogPrintf(const char* format, ...) VELMORA_PRINTF(1, 2);
// Formats into MessageText; with echo on appends it to the message log; then, with a report file,
// writes it to the file, with its line ends removed unless the output keeps line breaks.
void ReportPrintf(const char* format, ...) VELMORA_PRINTF(1, 2);
// Sets the report file (not owned; nullptr for none), the echo flag of ReportPrintf and whether the
// file keeps the texts' line breaks (the network tools' reports are line-oriented tables).
void SetReportOutput(FILE* file, int echo, int keepLineBreaks = 0);
// Formats into MessageText and hands it to MTMessage.
void ThesaurusPrintf(const char* format, ...) VELMORA_PRINTF(1, 2);
// While the local thesaurus window loads, its hook shows the text; otherwise the text and a line end
// are appended to the message log.
void MTMessage(const char* text);
// Makes the open model's message log empty.
void ClearMessageLog();

// printf-style formatting to a string (C formatting rules; no length limit).
std::string FormatText(const char* format, ...) VELMORA_PRINTF(1, 2);
// "%s %d" of name and number.
std::string FormatNameNumber(const char* name, int number);

// Deletes every line-end character ('\n', '\r') in place.
void RemoveNewlines(char* text);
void RemoveNewlines(std::string& text);

// Asks whether future overruns of field in owner should be ignored. Returns 1 at once when *flag is
// set. Otherwise: Cancel gives 0; Yes sets *flag and asks whether to disable such overrun messages
// for all other models (Yes there sets IgnoreWarningFlags.IgnoreOverrunsAllModels); Yes and No give 1.
int AskIgnoreOverrun(int* flag, const char* owner, const char* field);

// Bounded appends to a zero-terminated buffer of capacity bytes. 1: appended. Otherwise nothing is
// appended, the overrun is logged, the user is asked (AskIgnoreOverrun) and the result is 0 when
// the user cancelled (callers stop), -1 otherwise (callers go on).
int AppendTwoChecked(char* buffer, const char* first, const char* second, std::size_t capacity, int* flag,
                     const char* owner, const char* field);
int AppendChecked(char* buffer, const char* text, std::size_t capacity, int* flag, const char* owner,
                  const char* field);

// The same for a malloc'ed buffer: when the joined text does not fit in capacity bytes, the buffer
// is grown (ReallocOrWarn) to hold it. A null buffer is allocated. When growing fails: the problem
// is logged, the user is asked (AskSuppressMessages) and the result is 0 on Cancel, -1 otherwise.
int AppendTwoGrowing(char*& buffer, const char* first, const char* second, std::size_t capacity, int* flag,
                     const char* owner, const char* field);
int AppendGrowing(char*& buffer, const char* text, std::size_t capacity, int* flag, const char* owner,
                  const char* field);
