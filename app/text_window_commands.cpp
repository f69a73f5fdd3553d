// The main window's commands that open the model text windows and the message window, and the
// experimental data writer they share with the experimental data page.
#include <QAbstractButton>
#include <QAction>

#include "app/main_window.h"
#include "app/text_windows.h"
#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "engine/tasks/model_tasks.h"
#include "core/store/model_settings.h"
#include "platform/dialogs.h"

namespace {
// Every command rebuilds its window, so it always starts from the text stored in the model.
template <typename Window>
void OpenTextWindow(TfrmMain* main, Window*& instance) {
  if (!ModelOpen) {
    MessageRequest request;
    request.text = "Use File->Open(New) First";
    request.caption = "No Velmora file opened";
    request.hasCaption = true;
    Dialogs().showMessage(request);
    return;
  }
  // Closing the old window stores the main window's controls, which reset the model variant; the
  // command opens the variant that was chosen for it.
  const int context = ModelContext;
  if (instance) CloseAndDelete(instance);
  main->Session().processPendingMessages();
  ModelContext = context;
  if (!instance) instance = new Window();
  instance->show();
  instance->raise();
}
}  // namespace

void TfrmMain::RightHandSide1Click() {
  OpenTextWindow(this, frmRHS);
}
void TfrmMain::InitialValues1Click() {
  OpenTextWindow(this, frmIV);
}
void TfrmMain::ConservationEquations1Click() {
  OpenTextWindow(this, frmPoolsCC);
}
void TfrmMain::Comments1Click() {
  RunFlags.VelmoraStep = 501;
  OpenTextWindow(this, frmComments);
}
void TfrmMain::Message1Click() {
  OpenTextWindow(this, frmMessages);
}
void TfrmMain::Button14Click() {
  OpenTextWindow(this, frmFitcond);
}

bool TfrmMain::WriteExperimentalData() {
  const std::string path = ExperimentalDataFilePath();
  if (WriteExperimentalDataFile(path)) return true;
  MessageRequest request;
  request.text = path;
  request.caption = "Unable Open OutPut File";
  request.hasCaption = true;
  request.buttons = MsgOk | MsgCancel;
  Dialogs().showMessage(request);
  return false;
}

void TfrmMain::BindTextWindowCommands() {
  Bind("RightHandSide1", &TfrmMain::RightHandSide1Click);
  Bind("BitBtn10", &TfrmMain::RightHandSide1Click);
  Bind("InitialValues1", &TfrmMain::InitialValues1Click);
  Bind("BitBtn11", &TfrmMain::InitialValues1Click);
  Bind("ConservationEquations1", &TfrmMain::ConservationEquations1Click);
  Bind("BitBtn14", &TfrmMain::ConservationEquations1Click);
  Bind("Comments1", &TfrmMain::Comments1Click);
  Bind("BitBtn27", &TfrmMain::Comments1Click);
  Bind("BitBtn129", &TfrmMain::Message1Click);
  Bind("Button14", &TfrmMain::Button14Click);
  // A full message log offers to show the Messages window.
  MessagesWindowHooks hooks;
  hooks.show = [] {
    if (frmMain) frmMain->Message1Click();
  };
  hooks.isOpen = [] { return frmMessages != nullptr; };
  hooks.close = [] { CloseAndDelete(frmMessages); };
  SetMessagesWindowHooks(hooks);
}

bool TfrmMain::CloseModelTextWindows() {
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

void TfrmMain::CloseTextWindows() {
  // The model was stored (or deliberately not) by the closing question: nothing more is written.
  TfrmTemplateTextEditors::StoreOnDestroy = false;
  for (QWidget* window :
       std::initializer_list<QWidget*>{frmRHS, frmIV, frmPoolsCC, frmComments, frmFitcond, frmMessages,
                                       frmAEditor, frmAEditorVO, frmAEditorVO2, frmAEditVO3})
    delete window;
  TfrmTemplateTextEditors::StoreOnDestroy = true;
  SetMessagesWindowHooks({});
}
