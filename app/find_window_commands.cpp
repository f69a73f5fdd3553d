// "Find Variable" and "Find in Network": each opens its find dialog (modeless) and steps through
// the hits in the variables table or the network grid of "Edit and View"; after the last hit the
// box "End of document reached." and the next search starts from the top. "Show variables" fills
// the variables table.
#include <QItemSelectionModel>
#include <QTableWidget>

#include <algorithm>
#include <functional>

#include "app/all_tables_window.h"
#include "app/find_dialog.h"
#include "app/form/find_commands.h"
#include "app/main_window.h"
#include "app/qt_form_view.h"
#include "core/store/model_store.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"

namespace {
void ShowEndReached() {
  MessageRequest request;
  request.text = kFindEndText;
  request.caption = kFindEndCaption;
  request.hasCaption = true;
  Dialogs().showMessage(request);
}

// Current cell column 1 of the row, the selection columns 0..lastColumn of it, and the focus.
void MarkRow(QTableWidget* table, int row, int lastColumn) {
  if (!table || row >= table->rowCount()) return;
  lastColumn = std::min(lastColumn, table->columnCount() - 1);
  table->setCurrentCell(row, std::min(1, table->columnCount() - 1), QItemSelectionModel::NoUpdate);
  table->clearSelection();
  table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, lastColumn), true);
  table->setFocus();
}

FindDialog* MakeFindDialog(const char* name, QWidget* owner, std::function<void()> onFind) {
  auto* dialog = new FindDialog(name, owner);
  dialog->onFind = std::move(onFind);
  return dialog;
}
}  // namespace

void TfrmMain::BindFindCommands() {
  Bind("BitBtn33", &TfrmMain::FindVariableClick);
  Bind("BitBtn5", &TfrmMain::FindInNetworkClick);
  Bind("SpeedButton8", &TfrmMain::SpeedButton8Click);
  Bind("BitBtn51", &TfrmMain::BitBtn51Click);
  FindDialog1 = MakeFindDialog("FindDialog1", this, [this] { Find_in_Networks(); });
  FindDialog2 = MakeFindDialog("FindDialog2", this, [this] { FindVariable(); });
}

void TfrmMain::FindVariableClick() {
  FindPosition = 0;
  FindDialog2->show();
  FindDialog2->raise();
}

void TfrmMain::FindVariable() {
  const int hit = FindSymbol(FindDialog2->findText(), FindPosition, FindDialog2->options());
  if (hit == 0) {
    ShowEndReached();
    FindPosition = 0;
    return;
  }
  FindPosition = hit;
  if (frmAllTables) MarkRow(frmAllTables->StringGrid4(), hit, 4);
}

void TfrmMain::FindInNetworkClick() {
  FindPosition = 0;
  FindDialog1->show();
  FindDialog1->raise();
}

void TfrmMain::Find_in_Networks() {
  // The reactions fill rows 2 .. N1 + 1 of the network grid, below the "Reaction" row.
  const int reactions = Store().allocated() ? std::clamp(Store().PATH->N1, 0, kMaxDimension) : 0;
  const int hit = FindNetworkRow(FindDialog1->findText(), FindPosition, FindDialog1->options(),
                                 view_->grid("StringGrid2"), reactions + 1);
  if (hit == 0) {
    ShowEndReached();
    FindPosition = 0;
    return;
  }
  FindPosition = hit;
  if (frmAllTables) MarkRow(frmAllTables->StringGrid2(), hit, 1);
}

void TfrmMain::SpeedButton8Click() {
  if (!Guard("Use File->Open(New) First")) return;
  FindInNetworkClick();
}

void TfrmMain::BitBtn51Click() {
  if (Busy() || !Guard("Use File->Open First")) return;
  if (FormToModel() == 1) return;
  compile_model_texts();
  FillVariablesTable();
}

void TfrmMain::FillVariablesTable() {
  ::FillVariablesTable(view_->grid("StringGrid4"));
}
