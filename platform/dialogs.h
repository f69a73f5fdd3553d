#pragma once
// The dialog service: every message box, question and standard dialog of the system goes through
// one replaceable object, so windows use Qt dialogs while tests and the headless driver answer
// from a script or the console.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

enum class MsgIcon { None, Error, Warning, Information, Question };

// Buttons are bit flags; a dialog returns the one pressed.
enum MsgButton : int {
  MsgOk = 1,
  MsgCancel = 2,
  MsgYes = 4,
  MsgNo = 8,
  MsgAbort = 16,
  MsgRetry = 32,
  MsgIgnore = 64,
};

struct MessageRequest {
  std::string text;
  std::string caption;  // empty with hasCaption false: the platform's default caption
  bool hasCaption = false;
  MsgIcon icon = MsgIcon::None;
  int buttons = MsgOk;
  int defaultButton = MsgOk;
};

struct FileDialogRequest {
  std::string caption;
  std::string folder;    // starting folder
  std::string fileName;  // proposed name
  std::string filter;    // "XML files|*.xml|All files|*.*"
  bool save = false;
  // Added to a name typed without an extension ("vmr"), before a save dialog asks whether an
  // existing file of that name may be replaced.
  std::string defaultExtension;
};

struct FontChoice {
  std::string family;
  int pointSize = 10;
  bool bold = false;
  bool italic = false;
  // A colour (0xRRGGBB) the dialog offers beside the font when the caller gives one, and returns
  // as chosen; the dialog offers none when it is empty.
  std::optional<uint32_t> colour;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows a message box and returns the button pressed (one of request.buttons).
  virtual int showMessage(const MessageRequest& request) = 0;
  // A file name, or nothing when the user cancelled.
  virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;
  // A colour as 0xRRGGBB, or nothing when cancelled.
  virtual std::optional<uint32_t> chooseColour(uint32_t initial, const std::string& caption) = 0;
  virtual std::optional<FontChoice> chooseFont(const FontChoice& initial, const std::string& caption) = 0;
};

// The service in force. Until one is installed, a console service prints each message to
// standard error and answers with the default button.
DialogService& Dialogs();
// Installs a service (not owned); nullptr restores the console service.
void SetDialogService(DialogService* service);

// A service for tests: records every request and answers from queues filled by the test. An empty
// queue answers with the default button (messages) or a cancel (dialogs).
class ScriptedDialogService : public DialogService {
 public:
  struct Shown {
    MessageRequest request;
    int answer;
  };
  std::vector<Shown> messages;
  std::vector<FileDialogRequest> fileRequests;
  std::vector<FontChoice> fontRequests;
  std::deque<int> messageAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<uint32_t>> colourAnswers;
  std::deque<std::optional<FontChoice>> fontAnswers;

  int showMessage(const MessageRequest& request) override;
  std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
  std::optional<uint32_t> chooseColour(uint32_t initial, const std::string& caption) override;
  std::optional<FontChoice> chooseFont(const FontChoice& initial, const std::string& caption) override;
};

// Installs a service for the lifetime of the object and restores the previous one after.
class ScopedDialogService {
 public:
  explicit ScopedDialogService(DialogService* service);
  ~ScopedDialogService();
  ScopedDialogService(const ScopedDialogService&) = delete;
  ScopedDialogService& operator=(const ScopedDialogService&) = delete;

 private:
  DialogService* previous_;
};

// Every message and question is made here from its parts, so no caller fills a MessageRequest by
// hand. A null caption (kNoCaption) leaves the platform's default caption.
inline constexpr const char* kNoCaption = nullptr;
// Shows a message; the button pressed does not matter to the caller.
void ShowMessage(const std::string& text, const char* caption, MsgIcon icon = MsgIcon::None,
                 int buttons = MsgOk, int defaultButton = MsgOk);
// Asks a question and returns the button pressed (one of buttons).
[[nodiscard]] int AskQuestion(const std::string& text, const char* caption, MsgIcon icon,
                              int buttons = MsgYes | MsgNo, int defaultButton = MsgNo);

// The message boxes of the procedural code. A null text shows nothing (except ErrorYesNoBox).
void ErrorBox(const char* text);
bool ErrorYesNoBox(const char* text);
void WarningBox(const char* text);
void InfoBox(const char* text, const char* caption);
void InfoBoxIf(const char* text, const char* caption, int flag);
// "Do you want to interrupt the processing?" before a window closes or a run stops while work goes
// on (the network tool and thesaurus windows); true on Yes.
bool AskInterruptProcessing();

// Asks a question the user can silence; see its definition for the exact dialogue.
int AskSuppressMessages(int* flag, int* allFlag, const char* caption, const char* text);
