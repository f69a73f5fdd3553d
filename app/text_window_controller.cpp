// The commands that open the model text windows and the message window, and the experimental data
// writer they share with the experimental data page.
#include "app/text_window_controller.h"

#include <QAbstractButton>
#include <QAction>

#include "app/form/run_session.h"
#include "app/text_windows.h"
#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "engine/tasks/model_tasks.h"
#include "core/store/model_settings.h"
#include "platform/dialogs.h"

namespace {
// The controller the full message log's question opens the Messages window through (the log takes
// plain functions); null while there is none.
TextWindowController* messagesOpener = nullptr;

// Every command rebuilds its window, so it always starts from the text stored in the model.
template <typename Window>
void OpenTextWindow(RunSession& session, const std::function<void()>& processPendingMessages,
                    Window*& instance) {
  if (!ModelOpen) {
    ShowMessage("Use File->Open(New) First", "No Velmora file opened");
    return;
  }
  // Closing the old window stores the main window's controls, which reset the model variant; the
  // command opens the variant that was chosen for it.
  const int context = ModelContext;
  if (instance) CloseAndDelete(instance);
  processPendingMessages();
  session.SelectModelContext(context);
  if (!instance) instance = new Window();
  instance->show();
  instance->raise();
}
}  // namespace

TextWindowController::TextWindowController(FeatureContext context, TextWindowHooks hooks, QObject* parent)
    : QObject(parent), context_(std::move(context)), hooks_(std::move(hooks)) {
  context_.bind("RightHandSide1", [this] { OpenRightHandSide(); });
  context_.bind("BitBtn10", [this] { OpenRightHandSide(); });
  context_.bind("InitialValues1", [this] { OpenInitialValues(); });
  context_.bind("BitBtn11", [this] { OpenInitialValues(); });
  context_.bind("ConservationEquations1", [this] { OpenConservationEquations(); });
  context_.bind("BitBtn14", [this] { OpenConservationEquations(); });
  context_.bind("Comments1", [this] { OpenComments(); });
  context_.bind("BitBtn27", [this] { OpenComments(); });
  context_.bind("BitBtn129", [this] { OpenMessages(); });
  context_.bind("Button14", [this] { OpenFitConditions(); });
  // A full message log offers to show the Messages window.
  messagesOpener = this;
  MessagesWindowHooks messagesHooks;
  messagesHooks.show = [] {
    if (messagesOpener) messagesOpener->OpenMessages();
  };
  messagesHooks.isOpen = [] { return frmMessages != nullptr; };
  messagesHooks.close = [] { CloseAndDelete(frmMessages); };
  SetMessagesWindowHooks(messagesHooks);
  // What the text windows do to the window around them when they store or write the model.
  TextWindowHost host;
  host.formToModel = context_.formToModel;
  host.showStatus = context_.showStatus;
  host.processPendingMessages = hooks_.processPendingMessages;
  host.writeExperimentalData = [this] { return WriteExperimentalData(); };
  SetTextWindowHost(host);
}

TextWindowController::~TextWindowController() {
  if (messagesOpener == this) messagesOpener = nullptr;
  SetTextWindowHost({});
}

void TextWindowController::OpenRightHandSide() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmRHS);
}
void TextWindowController::OpenInitialValues() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmIV);
}
void TextWindowController::OpenConservationEquations() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmPoolsCC);
}
void TextWindowController::OpenComments() {
  context_.session->EnterTask(501);
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmComments);
}
void TextWindowController::OpenMessages() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmMessages);
}
void TextWindowController::OpenFitConditions() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, frmFitcond);
}

bool TextWindowController::WriteExperimentalData() {
  const std::string path = ExperimentalDataFilePath();
  if (WriteExperimentalDataFile(path)) return true;
  ShowMessage(path, "Unable Open OutPut File", MsgIcon::None, MsgOk | MsgCancel, MsgOk);
  return false;
}

bool TextWindowController::CloseModelTextWindows() {
  // A kept change goes into the model being replaced; whether that model is written is the
  // closing question's to decide, so closing writes nothing here.
  TfrmTemplateTextEditors::StoreOnDestroy = false;
  bool closed = true;
  for (QWidget* window :
       std::initializer_list<QWidget*>{frmRHS, frmIV, frmPoolsCC, frmComments, frmFitcond, frmMessages})
    if (window && !CloseAndDelete(window)) {
      closed = false;
      break;
    }
  if (closed)
    for (QWidget* window :
         std::initializer_list<QWidget*>{frmAEditor, frmAEditorVO, frmAEditorVO2, frmAEditVO3})
      delete window;
  TfrmTemplateTextEditors::StoreOnDestroy = true;
  return closed;
}

void TextWindowController::CloseTextWindows() {
  // The model was stored (or deliberately not) by the closing question: nothing more is written.
  TfrmTemplateTextEditors::StoreOnDestroy = false;
  for (QWidget* window :
       std::initializer_list<QWidget*>{frmRHS, frmIV, frmPoolsCC, frmComments, frmFitcond, frmMessages,
                                       frmAEditor, frmAEditorVO, frmAEditorVO2, frmAEditVO3})
    delete window;
  TfrmTemplateTextEditors::StoreOnDestroy = true;
  SetMessagesWindowHooks({});
}
