#include "core/store/message_log.h"

#include <cstring>
#include <string>

#include "core/store/display_switches.h"
#include "core/store/model_store.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "platform/dialogs.h"

int IgnoreNoBuffer = 0;
int IgnoreOverrun = 0;

namespace {

MessagesWindowHooks messagesWindow;
bool askOnOverrun = true;
bool overrunShown = false;
const MessageLogListener* listener = nullptr;

char* logSlot() {
  ModelStore& store = Store();
  return store.ModelTexts ? store.text(kMessageLogSlot) : nullptr;
}

bool loggingOn() {
  // The log switch as the run in progress sees it (quiet mode clears it for a fit's inner runs).
  return BoundDisplaySwitches().logging() != 0;
}

struct Installer {
  Installer() { InstallMessageLog(); }
} installer;

// The append with its questions; log_message shows the text to the listener first.
int appendOrAsk(const char* text);

}  // namespace

int log_message(const char* text) {
  if (!text) text = "";
  if (listener && listener->text && logSlot()) listener->text(text);
  return appendOrAsk(text);
}

namespace {

int appendOrAsk(const char* text) {
  char* log = logSlot();
  if (!log) {
    if (IgnoreNoBuffer) return 0;
    if (AskQuestion(kLookAtMessageText, kNoBufferCaption, MsgIcon::Question, MsgYes | MsgNo, MsgYes) ==
        MsgYes) {
      ShowMessage(text, kThrownMessageCaption, MsgIcon::Information);
      return 0;
    }
    if (AskQuestion(kIgnoreNoBufferText, kNoBufferCaption, MsgIcon::Question) == MsgYes) IgnoreNoBuffer = 1;
    return 0;
  }
  IgnoreNoBuffer = 0;

  std::size_t length = strnlen(log, kTextSlotSize - 1);
  std::size_t added = std::strlen(text);
  if (length < static_cast<std::size_t>(kLogAppendLimit) &&
      length + added < static_cast<std::size_t>(kLogTotalLimit)) {
    std::memcpy(log + length, text, added + 1);
    IgnoreOverrun = 0;
    return 0;
  }
  if (IgnoreOverrun) return 1;
  if (!askOnOverrun) {
    // No one answers: one box says the log is full, and the texts that do not fit are dropped
    // quietly from then on (the designers and runs that empty the log fill it again alike).
    if (overrunShown) return 1;
    overrunShown = true;
    ShowMessage(kBufferFullText, kOverrunCaption, MsgIcon::Error);
    return 1;
  }

  if (AskQuestion(kLookAtMessagesText, kOverrunCaption, MsgIcon::Error, MsgYes | MsgNo, MsgYes) == MsgYes) {
    if (messagesWindow.show) messagesWindow.show();
    ShowMessage(text, kThrownMessageCaption, MsgIcon::Information);
    if (messagesWindow.isOpen && messagesWindow.isOpen() && messagesWindow.close) messagesWindow.close();
  }
  if (AskQuestion(kClearMessageLogText, kOverrunCaption, MsgIcon::Question) == MsgYes) {
    EmptyMessageLog();
    return appendOrAsk(text);
  }
  if (AskQuestion(kIgnoreBufferOverrunText, kOverrunCaption, MsgIcon::Question) == MsgYes) IgnoreOverrun = 1;
  return 1;
}

}  // namespace

const char* MessageLogText() {
  char* log = logSlot();
  return log ? log : "";
}

void EmptyMessageLog() {
  char* log = logSlot();
  if (!log) return;
  log[0] = '\0';
  if (listener && listener->emptied) listener->emptied();
}

void SetMessageLogListener(const MessageLogListener* installed) {
  listener = installed;
}

void SetMessagesWindowHooks(const MessagesWindowHooks& hooks) {
  messagesWindow = hooks;
}

void SetOverrunQuestions(bool ask) {
  askOnOverrun = ask;
  overrunShown = false;
}

void InstallMessageLog() {
  MessageLogHooks hooks = CurrentMessageLogHooks();
  hooks.logMessage = log_message;
  hooks.clearLog = EmptyMessageLog;
  hooks.loggingOn = loggingOn;
  SetMessageLogHooks(hooks);
}
