// The main window's commands that open the network editing windows (model options, pathway finder,
// reaction and compound dialogs, compound exchange). The windows and their work belong to network/;
// these only guard and start them.

#include <QPointer>

#include <algorithm>

#include "app/form/preferences.h"
#include "app/main_window.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/chart_windows.h"
#include "network/gui/element_windows.h"
#include "network/gui/pathway_windows.h"
#include "network/gui/web_links.h"

namespace {

// The compound-based chart that "Reset Velmora Chart Window" made last (not shown).
QPointer<TfrmNetworkChart> frmMChart;

}  // namespace

void TfrmMain::BindNetworkWindowCommands() {
  Bind("Button4", &TfrmMain::Button4Click);
  Bind("BitBtn26", &TfrmMain::BitBtn26Click);
  Bind("BitBtn30", &TfrmMain::FindPathwayClick);
  Bind("Button2", &TfrmMain::Button2Click);
  Bind("BitBtn28", &TfrmMain::BitBtn28Click);
  Bind("BitBtn2", &TfrmMain::BitBtn2Click);
  Bind("R1", &TfrmMain::Reset1Click);
  NetworkDialogsModelToForm = [this] { ModelToForm(); };
  WebBrowserProgram = [] { return Preferences.NetscapeLocation; };
}

void TfrmMain::Button4Click() {
  if (ModelOpen) ShowModelOptionsWindow();
}

void TfrmMain::BitBtn26Click() {
  if (Busy() || !Guard("Use File->Open First")) return;
  RunFlags.VelmoraStep = 501;
  ShowCompoundExchange();
}

void TfrmMain::FindPathwayClick() {
  if (Busy() || !Guard("Use File->Open First")) return;
  RunFlags.VelmoraStep = 512;
  ShowFindPathwayWindow();
}

void TfrmMain::Button2Click() {
  if (Busy() || !Guard("Use File->Open First") || FormToModel() == 1) return;
  ShowNetworkChart(ChartKind::ReactionBased);
}

void TfrmMain::BitBtn28Click() {
  if (Busy() || !Guard("Use File->Open First") || FormToModel() == 1) return;
  ShowNetworkChart(ChartKind::CompoundBased);
}

void TfrmMain::BitBtn2Click() {
  if (Busy() || !Guard("Use File->Open First")) return;
  // Laying out the pathway view can take long: Stop is offered meanwhile.
  SetRunActive(true);
  if (FormToModel() != 1) ShowNetworkChart(ChartKind::PathwayView);
  SetRunActive(false);
}

void TfrmMain::StringGrid2MouseUp(int column, int row) {
  if (!Guard("Use File->Open First")) return;
  // During a run the dialogs, which change the network in place, stay closed.
  if (Busy()) return;
  RunFlags.VelmoraStep = 2122;
  const PathBlock& path = *Store().PATH;
  const int reactions = std::clamp(path.N1, 0, kMaxDimension);
  const int compounds = std::clamp(path.N2, 0, kMaxDimension);
  if (row == 0 && column >= 2 && column <= compounds + 1) {
    if (FormToModel() == 1) return;
    ShowCompoundDialog(column - 1);
    ModelToForm();
  } else if (column == 0 && row >= 2 && row <= reactions + 1) {
    if (FormToModel() == 1) return;
    ShowReactionDialog(row - 1);
    ModelToForm();
  }
}

void TfrmMain::Reset1Click() {
  if (Busy() || !Guard("Use File->Open First")) return;
  // A fresh chart of the current network, kept but not shown; a hidden earlier one goes.
  if (frmMChart && !frmMChart->isVisible()) frmMChart->deleteLater();
  frmMChart = new TfrmNetworkChart(ChartKind::CompoundBased);
  frmMChart->setAttribute(Qt::WA_DeleteOnClose);
}
