// The commands that open the model text windows and the message window, and the experimental data
// writer they share with the experimental data page.
#include "app/text_window_controller.h"

#include <QAbstractButton>
#include <QAction>

#include <utility>

#include "app/form/run_session.h"
#include "app/text_windows.h"
#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "engine/tasks/model_tasks.h"
#include "core/store/model_settings.h"
#include "platform/dialogs.h"

namespace {
// Every command rebuilds its window, so it always starts from the text stored in the model.
template <typename Window, typename... Arguments>
void OpenTextWindow(RunSession& session, const std::function<void()>& processPendingMessages,
                    QPointer<Window>& instance, Arguments&&... arguments) {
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
  if (!instance) instance = new Window(std::forward<Arguments>(arguments)...);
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
  // A full message log offers to show the Messages window. The log outlives this controller, so
  // its hooks do nothing once the controller is gone.
  const QPointer<TextWindowController> self(this);
  MessagesWindowHooks messagesHooks;
  messagesHooks.show = [self] {
    if (self) self->OpenMessages();
  };
  messagesHooks.isOpen = [self] { return self && self->messages_ != nullptr; };
  messagesHooks.close = [self] {
    if (self) CloseAndDelete(self->messages_);
  };
  SetMessagesWindowHooks(messagesHooks);
}

TextWindowHost TextWindowController::WindowHost() {
  // What the text windows do to the window around them when they store or write the model. A
  // window that outlives this controller writes nothing beyond its own text.
  const QPointer<TextWindowController> self(this);
  TextWindowHost host;
  host.formToModel = [self] { return self ? self->context_.formToModel() : 1; };
  host.showStatus = [self](const std::string& text) {
    if (self) self->context_.showStatus(text);
  };
  host.processPendingMessages = [self] {
    if (self) self->hooks_.processPendingMessages();
  };
  host.writeExperimentalData = [self] { return self && self->WriteExperimentalData(); };
  host.windowGoing = [self](QWidget* window) {
    if (self) self->ForgetWindow(window);
  };
  return host;
}

void TextWindowController::ForgetWindow(QWidget* window) {
  // A handle clears by itself only once the window's base destructor has run, after the store.
  const auto forget = [window](auto& handle) {
    if (static_cast<QWidget*>(handle.data()) == window) handle = nullptr;
  };
  forget(rightHandSide_);
  forget(initialValues_);
  forget(conservationEquations_);
  forget(comments_);
  forget(fitConditions_);
  forget(messages_);
}

void TextWindowController::OpenRightHandSide() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, rightHandSide_, WindowHost(),
                 rightHandSideOriginal_);
}
void TextWindowController::OpenInitialValues() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, initialValues_, WindowHost(),
                 initialValuesOriginal_);
}
void TextWindowController::OpenConservationEquations() {
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, conservationEquations_, WindowHost(),
                 conservationEquationsOriginal_);
}
void TextWindowController::OpenComments() {
  context_.session->EnterTask(TaskCode::DesignerRhs);
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, comments_, WindowHost(),
                 commentsOriginal_);
}
void TextWindowController::OpenMessages() {
  // The log window stores nothing of its own: replacing it writes no model file, so the status line
  // keeps what the last run said there.
  if (messages_) {
    TfrmTemplateTextEditors::StoreOnDestroy = false;
    CloseAndDelete(messages_);
    TfrmTemplateTextEditors::StoreOnDestroy = true;
  }
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, messages_, WindowHost());
}

void TextWindowController::RefreshMessages() {
  if (messages_) OpenMessages();
}
void TextWindowController::OpenFitConditions() {
  // The fit conditions show the initial values as their original, in the initial values' view.
  OpenTextWindow(*context_.session, hooks_.processPendingMessages, fitConditions_, WindowHost(),
                 initialValuesOriginal_);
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
  for (QWidget* window : std::initializer_list<QWidget*>{
           rightHandSide_, initialValues_, conservationEquations_, comments_, fitConditions_, messages_})
    if (window && !CloseAndDelete(window)) {
      closed = false;
      break;
    }
  if (closed)
    for (QWidget* window : std::initializer_list<QWidget*>{rightHandSideOriginal_, initialValuesOriginal_,
                                                           commentsOriginal_, conservationEquationsOriginal_})
      delete window;
  TfrmTemplateTextEditors::StoreOnDestroy = true;
  return closed;
}

void TextWindowController::CloseTextWindows() {
  // The model was stored (or deliberately not) by the closing question: nothing more is written.
  TfrmTemplateTextEditors::StoreOnDestroy = false;
  for (QWidget* window : std::initializer_list<QWidget*>{
           rightHandSide_, initialValues_, conservationEquations_, comments_, fitConditions_, messages_,
           rightHandSideOriginal_, initialValuesOriginal_, commentsOriginal_, conservationEquationsOriginal_})
    delete window;
  TfrmTemplateTextEditors::StoreOnDestroy = true;
  SetMessagesWindowHooks({});
}
