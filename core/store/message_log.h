#pragma once
// The open model's message log: the text slot kMessageLogSlot of the model texts. It exists only
// while a model is open and is not saved with the model.

#include <functional>

// Capacity rule: an append is accepted only while the log holds fewer than kLogAppendLimit
// characters and the log plus the new text stay below kLogTotalLimit characters.
inline constexpr int kLogAppendLimit = 547480;
inline constexpr int kLogTotalLimit = 547998;

// Remembered answers (process-wide, not stored).
extern int IgnoreNoBuffer;
extern int IgnoreOverrun;

// Appends text unchanged (no line end added). 0 when appended and whenever no model is open; 1 when
// the log refused it. Asks the user, through the dialog service, when no model is open or the log
// is full.
int log_message(const char* text);

// The log's text ("" while no model is open) and emptying it.
const char* MessageLogText();
void EmptyMessageLog();

// The main window's messages window, used when the user wants to look at a full log.
struct MessagesWindowHooks {
  std::function<void()> show;  // TfrmMain::Message1Click
  std::function<bool()> isOpen;
  std::function<void()> close;
};
void SetMessagesWindowHooks(const MessagesWindowHooks& hooks);

// Sees every text offered to the open model's log, the ones the full log refuses included, and
// every emptying of the log, so a driver that prints the log as it grows loses none of a run's
// lines to the log's capacity.
struct MessageLogListener {
  std::function<void(const char* text)> text;
  std::function<void()> emptied;
};
// Installs a listener (not owned); nullptr removes it.
void SetMessageLogListener(const MessageLogListener* listener);

// With false (a driver without a user), the first text a full log refuses shows one box without
// questions; that text and every later one that does not fit are dropped without a box. True (the
// program's way, with its questions) by default.
void SetOverrunQuestions(bool ask);

// Installs the log into the reporting helpers' hooks (LogPrintf and friends reach log_message).
// Done when the store library starts and again by AllocateModelStore; harmless to repeat.
void InstallMessageLog();
