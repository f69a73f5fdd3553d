/*
 * Owns the main window's two find dialogs and steps each search one hit per "Find Next". The
 * constructor binds four buttons by objectName and creates both dialogs once, parented to the
 * window, with onFind calling FindNextInNetwork or FindNextVariable. Both searches share
 * FindPosition: opening either dialog resets it to 0, and each hit stores the row found so the
 * next search goes on past it. A result of 0 shows the end box and resets FindPosition, and a hit
 * is marked in the matching grid of the all-tables window when that window exists.
 */
#include "app/find_controller.h"

#include <QItemSelectionModel>
#include <QTableWidget>

#include <algorithm>
#include <functional>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/find_dialog.h"
#include "app/form/find_commands.h"
#include "app/form/run_session.h"
#include "app/qt_form_view.h"
#include "core/store/model_store.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"

namespace {
void ShowEndReached() {
  ShowMessage(kFindEndText, kFindEndCaption);
}

// Current cell column 1 of the row, the selection columns 0..lastColumn of it, and the focus.
void MarkRow(QTableWidget* table, int row, int lastColumn) {
  // A null table or a hit beyond the table's rows leaves the table as it is; lastColumn is cut to
  // the table's last column, so a 3-column grid asked for column 4 gets columns 0..2 selected.
  if (!table || row >= table->rowCount()) return;
  lastColumn = std::min(lastColumn, table->columnCount() - 1);
  // NoUpdate moves the current cell without touching the selection, which the next two lines then
  // replace with just this row.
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

FindController::FindController(FeatureContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  context_.bind("BitBtn33", [this] { ShowFindVariable(); });
  context_.bind("BitBtn5", [this] { ShowFindInNetwork(); });
  context_.bind("SpeedButton8", [this] { FindInNetworkFromToolBar(); });
  context_.bind("BitBtn51", [this] { ShowVariables(); });
  findInNetwork_ = MakeFindDialog("FindDialog1", context_.window, [this] { FindNextInNetwork(); });
  findVariable_ = MakeFindDialog("FindDialog2", context_.window, [this] { FindNextVariable(); });
}

void FindController::ShowFindVariable() {
  FindPosition = 0;
  findVariable_->show();
  findVariable_->raise();
}

void FindController::FindNextVariable() {
  const int hit = FindSymbol(findVariable_->findText(), FindPosition, findVariable_->options());
  // 0 means no further hit after FindPosition; resetting it makes the next Find Next start again
  // at the top.
  if (hit == 0) {
    ShowEndReached();
    FindPosition = 0;
    return;
  }
  FindPosition = hit;
  if (TfrmAllTables* allTables = context_.windows->allTables) MarkRow(allTables->StringGrid4(), hit, 4);
}

void FindController::ShowFindInNetwork() {
  FindPosition = 0;
  findInNetwork_->show();
  findInNetwork_->raise();
}

void FindController::FindNextInNetwork() {
  // The reactions fill rows 2 .. N1 + 1 of the network grid, below the "Reaction" row.
  const int reactions = Store().allocated() ? std::clamp(Store().PATH->N1, 0, kMaxDimension) : 0;
  // reactions + 1 is the last reaction row by the comment above: N1 = 3 gives 4. With no model
  // allocated 1 is passed, and a negative N1 is clamped to 0 first.
  const int hit = FindNetworkRow(findInNetwork_->findText(), FindPosition, findInNetwork_->options(),
                                 context_.view->grid("StringGrid2"), reactions + 1);
  if (hit == 0) {
    ShowEndReached();
    FindPosition = 0;
    return;
  }
  FindPosition = hit;
  if (TfrmAllTables* allTables = context_.windows->allTables) MarkRow(allTables->StringGrid2(), hit, 1);
}

void FindController::FindInNetworkFromToolBar() {
  if (!RequireOpenModel("Use File->Open(New) First")) return;
  ShowFindInNetwork();
}

void FindController::ShowVariables() {
  // Busy is asked first, so during a run the command does nothing and shows no "open a file"
  // message. A formToModel result of 1 means a control failed to convert and its message was
  // already shown, so nothing is compiled.
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First")) return;
  if (context_.formToModel() == 1) return;
  compile_model_texts(context_.session->Control());
  FillVariablesTable();
}

void FindController::FillVariablesTable() {
  ::FillVariablesTable(context_.view->grid("StringGrid4"));
}
