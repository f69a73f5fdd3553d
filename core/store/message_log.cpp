#include "core/store/message_log.h"

#include <cstring>
#include <string>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "platform/dialogs.h"

int IgnoreNoBuffer = 0;
int IgnoreOverrun = 0;

namespace {

MessagesWindowHooks messagesWindow;
bool askOnOverrun = true;
bool overrunShown = false;

constexpr const char* kNoBufferCaption = "No message buffer (no opened model)";
constexpr const char* kOverrunCaption = "Message buffer is about to overrun";

int ask(const char* text, const char* caption, MsgIcon icon, int defaultButton) {
  MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.hasCaption = true;
  request.icon = icon;
  request.buttons = MsgYes | MsgNo;
  request.defaultButton = defaultButton;
  return Dialogs().showMessage(request);
}

void showThrownMessage(const char* text) {
  MessageRequest request;
  request.text = text;
  request.caption = "Thrown Message";
  request.hasCaption = true;
  request.icon = MsgIcon::Information;
  request.buttons = MsgOk;
  request.defaultButton = MsgOk;
  Dialogs().showMessage(request);
}

char* logSlot() {
  ModelStore& store = Store();
  return store.ModelTexts ? store.text(kMessageLogSlot) : nullptr;
}

bool loggingOn() {
  return RunFlags.Logging != 0;
}

struct Installer {
  Installer() { InstallMessageLog(); }
} installer;

}  // namespace

int log_message(const char* text) {
  if (!text) text = "";
  char* log = logSlot();
  if (!log) {
    if (IgnoreNoBuffer) return 0;
    if (ask("Message can't be written to buffer\nDo you wish to look at the message?", kNoBufferCaption,
            MsgIcon::Question, MsgYes) == MsgYes) {
      showThrownMessage(text);
      return 0;
    }
    if (ask("Do you wish to ignore future \"no buffer\" messages?", kNoBufferCaption, MsgIcon::Question,
            MsgNo) == MsgYes)
      IgnoreNoBuffer = 1;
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
    MessageRequest request;
    request.text = "Message can't be written to buffer";
    request.caption = kOverrunCaption;
    request.hasCaption = true;
    request.icon = MsgIcon::Error;
    request.buttons = MsgOk;
    request.defaultButton = MsgOk;
    Dialogs().showMessage(request);
    return 1;
  }

  if (ask("Message can't be written to buffer\nDo you wish to look at the messages?", kOverrunCaption,
          MsgIcon::Error, MsgYes) == MsgYes) {
    if (messagesWindow.show) messagesWindow.show();
    showThrownMessage(text);
    if (messagesWindow.isOpen && messagesWindow.isOpen() && messagesWindow.close) messagesWindow.close();
  }
  if (ask("Do you wish to clear the message buffer?", kOverrunCaption, MsgIcon::Question, MsgNo) == MsgYes) {
    EmptyMessageLog();
    return log_message(text);
  }
  if (ask("Do you wish to ignore future \"buffer overrun\" messages?", kOverrunCaption, MsgIcon::Question,
          MsgNo) == MsgYes)
    IgnoreOverrun = 1;
  return 1;
}

const char* MessageLogText() {
  char* log = logSlot();
  return log ? log : "";
}

void EmptyMessageLog() {
  if (char* log = logSlot()) log[0] = '\0';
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
