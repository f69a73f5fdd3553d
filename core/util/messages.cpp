/*
 * Formats printf-style texts into the shared MessageText and sends them to the message-log hooks
 * installed by the model store, to an optional report file, or to the thesaurus hook. Every format
 * goes through formatInto, which sizes the result with a first vsnprintf pass and counts formats
 * of MessageText for MessageTextCount. The append helpers join both texts before touching the
 * buffer. They then copy them in or, on overflow or failed growth, log the problem and ask the
 * user, whose answer decides whether callers stop.
 */
#include "core/util/messages.h"

#include <cstdarg>
#include <cstring>

#include "core/util/memory_blocks.h"
#include "core/util/message_text_count.h"
#include "core/util/util_messages.h"
#include "core/util/warning_flags.h"
#include "platform/dialogs.h"

std::string MessageText;

namespace {

MessageLogHooks hooks;
std::uint64_t formattedTexts = 0;
FILE* reportFile = nullptr;
int reportEcho = 0;
int reportKeepsLineBreaks = 0;

void formatInto(std::string& target, const char* format, va_list args) {
  // The count rises even for a null format or an empty result, so MessageTextCount counts calls,
  // not non-empty texts.
  if (&target == &MessageText) ++formattedTexts;
  if (!format) {
    target.clear();
    return;
  }
  va_list copy;
  // The sizing pass consumes a va_list, so it works on a copy and args stays usable for the
  // writing pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative result marks a formatting error; it and zero both leave the target empty.
  if (length <= 0) {
    target.clear();
    return;
  }
  target.resize(static_cast<std::size_t>(length));
  // Passing size + 1 puts the terminator into the slot std::string keeps after its characters, so
  // all length characters fit.
  std::vsnprintf(target.data(), target.size() + 1, format, args);
}

const char* orEmpty(const char* text) {
  return text ? text : "";
}

}  // namespace

std::uint64_t MessageTextCount() {
  return formattedTexts;
}

void SetMessageLogHooks(const MessageLogHooks& installed) {
  hooks = installed;
}

const MessageLogHooks& CurrentMessageLogHooks() {
  return hooks;
}

int AppendToMessageLog(const char* text) {
  return hooks.logMessage ? hooks.logMessage(orEmpty(text)) : 0;
}

bool MessageLoggingOn() {
  return hooks.loggingOn && hooks.loggingOn();
}

void LogPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatInto(MessageText, format, args);
  va_end(args);
  AppendToMessageLog(MessageText.c_str());
}

void DebugLogPrintf(const char* format, ...) {
  if (!MessageLoggingOn()) return;
  va_list args;
  va_start(args, format);
  formatInto(MessageText, format, args);
  va_end(args);
  AppendToMessageLog(MessageText.c_str());
}

void ReportPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatInto(MessageText, format, args);
  va_end(args);
  if (reportEcho) AppendToMessageLog(MessageText.c_str());
  if (reportFile) {
    // This edits MessageText itself, so the echo above gets the text with its line ends.
    // Afterwards MessageText holds the stripped text.
    if (!reportKeepsLineBreaks) RemoveNewlines(MessageText);
    std::fputs(MessageText.c_str(), reportFile);
  }
}

void SetReportOutput(FILE* file, int echo, int keepLineBreaks) {
  reportFile = file;
  reportEcho = echo;
  reportKeepsLineBreaks = keepLineBreaks;
}

void ThesaurusPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatInto(MessageText, format, args);
  va_end(args);
  MTMessage(MessageText.c_str());
}

void MTMessage(const char* text) {
  if (hooks.thesaurusMessage) {
    hooks.thesaurusMessage(orEmpty(text));
    return;
  }
  // Unlike LogPrintf, a line end is added here, so each thesaurus message becomes its own line in
  // the log.
  const std::string line = std::string(orEmpty(text)) + "\n";
  AppendToMessageLog(line.c_str());
}

void ClearMessageLog() {
  if (hooks.clearLog) hooks.clearLog();
}

std::string FormatText(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  formatInto(text, format, args);
  va_end(args);
  return text;
}

std::string FormatNameNumber(const char* name, int number) {
  return FormatText("%s %d", orEmpty(name), number);
}

void RemoveNewlines(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in; ++in)
    if (*in != '\n' && *in != '\r') *out++ = *in;
  *out = '\0';
}

void RemoveNewlines(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
}

int AskIgnoreOverrun(int* flag, const char* owner, const char* field) {
  // A set flag means the user already chose to ignore this field's overruns, so no question is
  // asked.
  if (flag && *flag) return 1;
  const std::string caption = std::string(orEmpty(owner)) + kOverrunCaptionSuffix;
  const int answer =
      AskQuestion(std::string(kIgnoreOverrunTextStart) + orEmpty(field) + kIgnoreOverrunTextEnd,
                  caption.c_str(), MsgIcon::Warning, MsgYes | MsgNo | MsgCancel, MsgNo);
  if (answer == MsgCancel) return 0;
  if (answer == MsgYes) {
    if (flag) *flag = 1;
    if (AskQuestion(kDisableOverrunsForAllModelsText, caption.c_str(), MsgIcon::Question) == MsgYes)
      IgnoreWarningFlags.IgnoreOverrunsAllModels = 1;
  }
  return 1;
}

int AppendTwoChecked(char* buffer, const char* first, const char* second, std::size_t capacity, int* flag,
                     const char* owner, const char* field) {
  // Joined first: either text may point into the buffer itself.
  const std::string addition = std::string(orEmpty(first)) + orEmpty(second);
  const std::size_t held = buffer ? std::strlen(buffer) : 0;
  // Strict less-than keeps a byte for the terminator: capacity 10 with 4 held takes at most 5 more
  // characters. A null buffer counts as an overrun.
  if (buffer && held + addition.size() < capacity) {
    std::memcpy(buffer + held, addition.c_str(), addition.size() + 1);
    return 1;
  }
  LogPrintf("%s overrun (%s)\n", orEmpty(field), orEmpty(owner));
  return AskIgnoreOverrun(flag, owner, field) == 0 ? 0 : -1;
}

int AppendChecked(char* buffer, const char* text, std::size_t capacity, int* flag, const char* owner,
                  const char* field) {
  return AppendTwoChecked(buffer, text, "", capacity, flag, owner, field);
}

int AppendTwoGrowing(char*& buffer, const char* first, const char* second, std::size_t capacity, int* flag,
                     const char* owner, const char* field) {
  // Joined first: either text may point into the buffer, which growing may move.
  const std::string addition = std::string(orEmpty(first)) + orEmpty(second);
  const std::size_t held = buffer ? std::strlen(buffer) : 0;
  const std::size_t joined = held + addition.size();
  // Growth is to exactly joined + 1 bytes. With capacity 8 holding "abc" and "defgh" added, joined
  // is 8, which is not below 8, so the block becomes 9 bytes. The null message keeps ReallocOrWarn
  // silent, so only the question below reaches the user.
  if (!buffer || joined >= capacity) {
    if (!ReallocOrWarn(buffer, joined + 1, nullptr)) {
      LogPrintf("%s overrun reallocation problem (%s)\n", orEmpty(field), orEmpty(owner));
      const std::string caption = std::string(orEmpty(owner)) + kReallocationCaptionSuffix;
      const std::string text =
          std::string(kIgnoreOverrunTextStart) + orEmpty(field) + kIgnoreReallocationTextEnd;
      // The all-models flag is passed along with the field's flag. A 0 answer makes callers stop,
      // and any other answer lets them go on.
      return AskSuppressMessages(flag, &IgnoreWarningFlags.IgnoreOverrunsAllModels, caption.c_str(),
                                 text.c_str()) == 0
                 ? 0
                 : -1;
    }
  }
  std::memcpy(buffer + held, addition.c_str(), addition.size() + 1);
  return 1;
}

int AppendGrowing(char*& buffer, const char* text, std::size_t capacity, int* flag, const char* owner,
                  const char* field) {
  return AppendTwoGrowing(buffer, text, "", capacity, flag, owner, field);
}
