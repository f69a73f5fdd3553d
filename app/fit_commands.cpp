// The fitter and options pages' smaller commands: the parameter window in its two modes, the
// optimisation options, "Evaluate", and the flux-balance window of the Tools menu.
#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <string>

#include "app/fba_window.h"
#include "app/form/general_format.h"
#include "app/main_window.h"
#include "app/optimization_options_window.h"
#include "app/pfilter_window.h"
#include "app/qt_form_view.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "elements/gui/elements_info_window.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"

namespace {
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}
}  // namespace

void TfrmMain::OpenParameterWindow(int mode) {
  if (Busy() || !Guard("Use File->Open First")) return;
  session_->SetCommandRunning(true);
  BeginRun();
  if (check_model()) {
    if (FormToModel() == 0) {
      ProcessPendingMessages();
      PFilterMode = mode;
      if (mode == 2) PrepareNestedFitList();
      // One parameter window at a time.
      if (frmPFilter) frmPFilter->close();
      TfrmPFilter window(this);
      window.exec();
    }
  } else {
    ShowCheckFailedMessage();
  }
  EndRun();
  session_->SetCommandRunning(false);
}

void TfrmMain::BitBtn18Click() {
  OpenParameterWindow(1);
}

void TfrmMain::BitBtn25Click() {
  OpenParameterWindow(2);
}

void TfrmMain::BitBtn32Click() {
  if (!OptionsForm) return;
  OptionsForm->show();
  OptionsForm->raise();
}

void TfrmMain::BitBtn13Click() {
  if (Busy() || !ModelOpen) return;
  BeginRun();
  ConvertCompoundNamesToVariables();
  compile_model_texts();
  const std::string name = Trimmed(view_->text("Edit12"));
  CopyToField(FamilySettings.VariableName, name.c_str());
  // The experiment "Experiment" names gives its named values to the model when it is a time
  // course or a steady state.
  const ExperimentalDataBlock* data = Store().ExperimentalData.get();
  const std::optional<int> experiment = TryStrToInt(view_->text("Edit20"));
  if (view_->checked("CheckBox52") && data && experiment && *experiment >= 1 &&
      *experiment <= kExperimentCapacity && data->Type[*experiment] != 0)
    for (int j = 1; j <= kNamedValues; ++j)
      SetVariable(data->ValueNames[*experiment][j], data->Values[*experiment][j]);
  view_->setText("Edit13", FormatG4(GetVariable(name)));
  EndRun();
}

void TfrmMain::LPforFBA1Click() {
  if (!Guard("Use File->Open First") || !frmFBAForm) return;
  frmFBAForm->show();
  frmFBAForm->raise();
}

void TfrmMain::ShowCheckFailedMessage() {
  MessageRequest request;
  request.text = "Please look at messages";
  request.caption = "Warning: In RHS or Initial Values or Fiter conditions";
  request.hasCaption = true;
  Dialogs().showMessage(request);
}

void TfrmMain::Button12Click() {
  if (Busy()) return;
  SyncElementLists();
  if (!elementsWindow_) return;
  // A window already open is brought forward rather than shown a second time.
  if (elementsWindow_->isVisible()) {
    elementsWindow_->raise();
    return;
  }
  elementsWindow_->exec();
}

void TfrmMain::BindFitCommands() {
  Bind("Button12", &TfrmMain::Button12Click);
  Bind("BitBtn18", &TfrmMain::BitBtn18Click);
  Bind("BitBtn25", &TfrmMain::BitBtn25Click);
  Bind("BitBtn32", &TfrmMain::BitBtn32Click);
  Bind("BitBtn13", &TfrmMain::BitBtn13Click);
  Bind("LPforFBA1", &TfrmMain::LPforFBA1Click);
  // The pages keep their size when the window is made smaller than that.
  PageControl1->setMinimumSize(980, 567);
}
