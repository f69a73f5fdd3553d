/*
 * Binds the main window's network commands to handlers that check the session and the open model
 * and then open windows from network/. The constructor binds each command name through the
 * context. It also gives the network dialogs the context's model-to-form callback and the browser
 * path from the preferences. Most handlers refuse while the session is busy or no model is open.
 * Several first copy the form into the model and stop when that returns 1, and the grid dialogs
 * copy the model back into the form afterwards. The controller keeps the model options window and
 * the last reset chart, and disposes of both in its destructor.
 */
#include "app/network_windows_controller.h"

#include <QPointer>

#include <algorithm>

#include "app/form/preferences.h"
#include "app/form/run_session.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/chart_windows.h"
#include "network/gui/element_windows.h"
#include "network/gui/pathway_windows.h"
#include "network/gui/web_links.h"
#include "platform/dialogs.h"

NetworkWindowsController::NetworkWindowsController(FeatureContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  // Each name is bound below to a lambda that calls its member through this, so the controller
  // must outlive the bindings made with context_.
  const std::pair<const char*, void (NetworkWindowsController::*)()> commands[] = {
      {"Button4", &NetworkWindowsController::ShowModelOptions},
      {"BitBtn26", &NetworkWindowsController::ShowCompoundExchange},
      {"BitBtn30", &NetworkWindowsController::ShowFindPathway},
      {"Button2", &NetworkWindowsController::ShowReactionLayout},
      {"BitBtn28", &NetworkWindowsController::ShowCompoundLayout},
      {"BitBtn2", &NetworkWindowsController::ShowPathwayLayout},
      {"R1", &NetworkWindowsController::ResetChartWindow},
  };
  for (const auto& [name, command] : commands) context_.bind(name, [this, command] { (this->*command)(); });
  // These globals are read by the network windows: they refresh the form through the context and
  // take the browser path from the preferences at the moment of the call.
  NetworkDialogsModelToForm = context_.modelToForm;
  WebBrowserProgram = [] { return Preferences.NetscapeLocation; };
}

NetworkWindowsController::~NetworkWindowsController() {
  // Top-level windows without a parent: they go with the commands that made them.
  CloseModelOptionsWindow(modelOptions_);
  // QPointer turns null when its chart is destroyed, so a chart already freed by WA_DeleteOnClose
  // is not deleted a second time.
  delete resetChart_;
}

void NetworkWindowsController::ShowModelOptions() {
  // Unlike the other commands, this one checks only ModelOpen and not whether the session is busy.
  if (ModelOpen) ShowModelOptionsWindow(modelOptions_);
}

void NetworkWindowsController::ShowCompoundExchange() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First")) return;
  // The leading :: on the next call selects the global function of the same name; without it, this
  // member would call itself.
  context_.session->EnterTask(TaskCode::DesignerRhs);
  ::ShowCompoundExchange();
}

void NetworkWindowsController::ShowFindPathway() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First")) return;
  context_.session->EnterTask(TaskCode::FindPathway);
  ShowFindPathwayWindow();
}

void NetworkWindowsController::ShowReactionLayout() {
  // If copying the form into the model returns 1, the command ends before any chart opens.
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First") || context_.formToModel() == 1)
    return;
  ShowNetworkChart(ChartKind::ReactionBased);
}

void NetworkWindowsController::ShowCompoundLayout() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First") || context_.formToModel() == 1)
    return;
  ShowNetworkChart(ChartKind::CompoundBased);
}

void NetworkWindowsController::ShowPathwayLayout() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First")) return;
  // Laying out the pathway view can take long: Stop is offered meanwhile.
  context_.session->SetRunActive(true);
  if (context_.formToModel() != 1) ShowNetworkChart(ChartKind::PathwayView);
  // Run state is switched off whether or not the chart was shown, so a failed form copy does not
  // leave Stop active.
  context_.session->SetRunActive(false);
}

void NetworkWindowsController::NetworkGridReleased(int column, int row) {
  if (!RequireOpenModel("Use File->Open First")) return;
  // During a run the dialogs, which change the network in place, stay closed.
  if (context_.session->Busy()) return;
  context_.session->EnterTask(TaskCode::NetworkGridDialog);
  const PathBlock& path = *Store().PATH;
  // The counts are clamped to 0..kMaxDimension, so the header ranges stay bounded even when N1 or
  // N2 is negative or too large.
  const int reactions = std::clamp(path.N1, 0, kMaxDimension);
  const int compounds = std::clamp(path.N2, 0, kMaxDimension);
  // Row 0 holds compound headers from column 2 on, and column 0 holds reaction headers from row 2
  // on. With 3 compounds, columns 2..4 open compounds 1..3; row 1, column 1 and body cells open
  // nothing.
  if (row == 0 && column >= 2 && column <= compounds + 1) {
    if (context_.formToModel() == 1) return;
    ShowCompoundDialog(column - 1);
    // The form is saved before the dialog and reloaded after it, so no pending form edit is lost
    // and the dialog's changes show in the grid.
    context_.modelToForm();
  } else if (column == 0 && row >= 2 && row <= reactions + 1) {
    if (context_.formToModel() == 1) return;
    ShowReactionDialog(row - 1);
    context_.modelToForm();
  }
}

void NetworkWindowsController::ResetChartWindow() {
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First")) return;
  // A fresh chart of the current network, kept but not shown; a hidden earlier one goes.
  if (resetChart_ && !resetChart_->isVisible()) resetChart_->deleteLater();
  resetChart_ = new TfrmNetworkChart(ChartKind::CompoundBased);
  // WA_DeleteOnClose frees the chart when it closes, which also clears resetChart_. A visible
  // earlier chart stays open and is only forgotten here.
  resetChart_->setAttribute(Qt::WA_DeleteOnClose);
}
