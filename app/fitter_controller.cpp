// The fitter and options pages' smaller commands: the parameter window in its two modes, the
// optimisation options, "Evaluate", and the flux-balance window of the Tools menu.
#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <string>

#include "app/app_windows.h"
#include "app/fba_window.h"
#include "app/fitter_controller.h"
#include "app/form/general_format.h"
#include "app/form/run_session.h"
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
// Strips only spaces and tabs at both ends, so "  k1\t" gives "k1" and a text of blanks gives an
// empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}
}  // namespace

FitterController::FitterController(FeatureContext context, FitterHooks hooks, QObject* parent)
    : QObject(parent), context_(std::move(context)), hooks_(std::move(hooks)) {
  context_.bind("Button12", [this] { ShowElementsWindow(); });
  context_.bind("BitBtn18", [this] { EditFitParameters(); });
  context_.bind("BitBtn25", [this] { EditInitialValueFitList(); });
  context_.bind("BitBtn32", [this] { ShowOptimizationOptions(); });
  context_.bind("BitBtn13", [this] { EvaluateVariable(); });
  context_.bind("LPforFBA1", [this] { ShowFluxBalanceWindow(); });
}

TfrmPFilter* FitterController::ParameterWindow() const {
  return parameterWindow_;
}

// SetCommandRunning(true) and beginRun are paired with endRun and SetCommandRunning(false), which
// run on every path past the first check. A failed check_model shows the warning box and, after
// the run has ended, the Messages window. A formToModel result of 1 skips the window without a
// further message, since the failing control's message has already been shown. Mode 2 prepares the
// nested fit list first.
void FitterController::OpenParameterWindow(int mode) {
  if (context_.session->Busy() || !hooks_.guard("Use File->Open First")) return;
  context_.session->SetCommandRunning(true);
  hooks_.beginRun();
  const bool checked = check_model();
  if (checked) {
    if (context_.formToModel() == 0) {
      hooks_.processPendingMessages();
      PFilterMode = mode;
      if (mode == 2) PrepareNestedFitList();
      // One parameter window at a time.
      if (parameterWindow_) parameterWindow_->close();
      // The window lives on this stack frame, and exec blocks until it closes. parameterWindow_ is
      // a QPointer, so it turns null when the window is destroyed at the end of the block, which
      // keeps ParameterWindow() null outside the command.
      TfrmPFilter window(context_.window);
      parameterWindow_ = &window;
      window.ShowActiveParameterCount = hooks_.showActiveParameterCount;
      window.exec();
    }
  } else {
    ShowCheckFailedMessage();
  }
  hooks_.endRun();
  context_.session->SetCommandRunning(false);
  // Called only after the run is ended and the session is no longer marked as running.
  if (!checked) context_.showMessages();
}

void FitterController::EditFitParameters() {
  OpenParameterWindow(1);
}

void FitterController::EditInitialValueFitList() {
  OpenParameterWindow(2);
}

void FitterController::ShowOptimizationOptions() {
  TOptionsForm* options = context_.windows->options;
  if (!options) return;
  options->show();
  options->raise();
}

void FitterController::EvaluateVariable() {
  // This command checks ModelOpen directly, so without a model it returns without any message.
  if (context_.session->Busy() || !ModelOpen) return;
  hooks_.beginRun();
  ConvertCompoundNamesToVariables();
  compile_model_texts(context_.session->Control());
  const std::string name = Trimmed(context_.view->text("Edit12"));
  CopyToField(FamilySettings.VariableName, name.c_str());
  // The experiment "Experiment" names gives its named values to the model when it is a time
  // course or a steady state.
  const ExperimentalDataBlock* data = Store().ExperimentalData.get();
  const std::optional<int> experiment = TryStrToInt(context_.view->text("Edit20"));
  // The experiment's values are applied only when CheckBox52 is on, Edit20 parses as a whole
  // number in 1..kExperimentCapacity, the data block exists and that experiment's Type is nonzero.
  // For example "3" with Type[3] = 1 sets named values 1..kNamedValues of experiment 3 before the
  // variable is read.
  if (context_.view->checked("CheckBox52") && data && experiment && *experiment >= 1 &&
      *experiment <= kExperimentCapacity && data->Type[*experiment] != 0)
    for (int j = 1; j <= kNamedValues; ++j)
      SetVariable(data->ValueNames[*experiment][j], data->Values[*experiment][j]);
  // The trimmed name stored in FamilySettings.VariableName above is read only after the
  // experiment's values have been set.
  context_.view->setText("Edit13", FormatG4(GetVariable(name)));
  hooks_.endRun();
}

void FitterController::ShowFluxBalanceWindow() {
  TfrmFBAForm* fba = context_.windows->fba;
  // The guard runs first, so without a model its message appears even when no flux-balance window
  // exists.
  if (!hooks_.guard("Use File->Open First") || !fba) return;
  fba->show();
  fba->raise();
}

void FitterController::ShowCheckFailedMessage() {
  ShowMessage("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions");
}

void FitterController::ShowElementsWindow() {
  if (context_.session->Busy()) return;
  // The element lists are synced on every click, also when the window is only raised.
  context_.syncElementLists();
  TfrmElementsInfo* elementsWindow = context_.windows->elementsInfo;
  if (!elementsWindow) return;
  // A window already open is brought forward rather than shown a second time.
  if (elementsWindow->isVisible()) {
    elementsWindow->raise();
    return;
  }
  // exec shows the window modally and blocks until it closes.
  elementsWindow->exec();
}
