/*
 * Routes every message box and standard dialog through one replaceable service pointer, which
 * starts at a console service that prints to standard error and answers with the default button or
 * a cancel. The free functions build a MessageRequest from text, caption, icon and buttons, then
 * pass it to whichever service is current. The scripted service pops answers from its queues and
 * falls back to the default button or an empty result when a queue runs dry. ScopedDialogService
 * installs a service and puts the previous one back on destruction.
 */
#include "platform/dialogs.h"

#include <cstdio>

#include "platform/platform_messages.h"

namespace {

// Without a window system the messages go to standard error and every question takes its
// default answer, so the headless driver never blocks.
class ConsoleDialogService : public DialogService {
 public:
  // Returning defaultButton means AskInterruptProcessing answers Yes here, and AskSuppressMessages
  // gets No.
  int showMessage(const MessageRequest& request) override {
    if (request.hasCaption) std::fprintf(stderr, "[%s] ", request.caption.c_str());
    std::fprintf(stderr, "%s\n", request.text.c_str());
    return request.defaultButton;
  }
  std::optional<std::string> chooseFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<uint32_t> chooseColour(uint32_t, const std::string&) override { return std::nullopt; }
  std::optional<FontChoice> chooseFont(const FontChoice&, const std::string&) override {
    return std::nullopt;
  }
};

ConsoleDialogService consoleService;
// Never null, because SetDialogService maps nullptr back to the console service.
DialogService* current = &consoleService;

template <typename T>
T takeFront(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = queue.front();
  queue.pop_front();
  return value;
}

MessageRequest makeRequest(const std::string& text, const char* caption, MsgIcon icon, int buttons,
                           int defaultButton) {
  MessageRequest request;
  request.text = text;
  if (caption) {
    request.caption = caption;
    request.hasCaption = true;
  }
  request.icon = icon;
  request.buttons = buttons;
  request.defaultButton = defaultButton;
  return request;
}

const char* orEmpty(const char* text) {
  return text ? text : "";
}

}  // namespace

DialogService& Dialogs() {
  return *current;
}

void SetDialogService(DialogService* service) {
  current = service ? service : &consoleService;
}

int ScriptedDialogService::showMessage(const MessageRequest& request) {
  // The answer is stored with its request even when it came from the fallback.
  int answer = takeFront(messageAnswers, request.defaultButton);
  messages.push_back({request, answer});
  return answer;
}

std::optional<std::string> ScriptedDialogService::chooseFile(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  return takeFront(fileAnswers, std::optional<std::string>());
}

std::optional<uint32_t> ScriptedDialogService::chooseColour(uint32_t, const std::string&) {
  return takeFront(colourAnswers, std::optional<uint32_t>());
}

std::optional<FontChoice> ScriptedDialogService::chooseFont(const FontChoice& initial, const std::string&) {
  fontRequests.push_back(initial);
  return takeFront(fontAnswers, std::optional<FontChoice>());
}

// previous_ is read before the new service is installed, so nested scopes unwind back to each
// one's predecessor in reverse order.
ScopedDialogService::ScopedDialogService(DialogService* service) : previous_(&Dialogs()) {
  SetDialogService(service);
}

ScopedDialogService::~ScopedDialogService() {
  SetDialogService(previous_);
}

void ShowMessage(const std::string& text, const char* caption, MsgIcon icon, int buttons, int defaultButton) {
  Dialogs().showMessage(makeRequest(text, caption, icon, buttons, defaultButton));
}

int AskQuestion(const std::string& text, const char* caption, MsgIcon icon, int buttons, int defaultButton) {
  return Dialogs().showMessage(makeRequest(text, caption, icon, buttons, defaultButton));
}

void ErrorBox(const char* text) {
  if (text) ShowMessage(text, kNoCaption, MsgIcon::Error);
}

bool ErrorYesNoBox(const char* text) {
  // A null text is asked as an empty question rather than skipped, unlike the other boxes.
  return AskQuestion(orEmpty(text), kNoCaption, MsgIcon::Error, MsgYes | MsgNo, MsgYes) == MsgYes;
}

void WarningBox(const char* text) {
  if (text) ShowMessage(text, kWarningCaption, MsgIcon::Information);
}

void InfoBox(const char* text, const char* caption) {
  if (text) ShowMessage(text, caption, MsgIcon::Information);
}

void InfoBoxIf(const char* text, const char* caption, int flag) {
  if (flag) InfoBox(text, caption);
}

// Returns 1 without asking when *flag is already set, 0 on Cancel, and 1 on Yes or No. Yes sets
// *flag, then asks a Yes/No question (default No) that sets *allFlag.
int AskSuppressMessages(int* flag, int* allFlag, const char* caption, const char* text) {
  if (flag && *flag) return 1;
  int answer = AskQuestion(orEmpty(text), caption, MsgIcon::Warning, MsgYes | MsgNo | MsgCancel, MsgNo);
  if (answer == MsgCancel) return 0;
  if (answer == MsgYes) {
    if (flag) *flag = 1;
    if (allFlag && AskQuestion(kDisableForAllModelsText, caption, MsgIcon::Question) == MsgYes) *allFlag = 1;
  }
  return 1;
}

bool AskInterruptProcessing() {
  return AskQuestion(kInterruptProcessingText, kProgramCaption, MsgIcon::Question, MsgYes | MsgNo, MsgYes) ==
         MsgYes;
}
