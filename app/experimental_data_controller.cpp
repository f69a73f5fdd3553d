// The page "Experimental Data": opening and saving the data file, the grids' clipboard commands of
// the shared pop-up menu, the corner-cell selection, and "Plot", which draws chosen experiments'
// points in the "Experimental Data" chart of "Edit and View" and simulates each beside them.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

#include <memory>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/coln_window.h"
#include "app/experimental_data_controller.h"
#include "app/experimental_grid.h"
#include "app/form/form_controls.h"
#include "app/form/grid_clipboard.h"
#include "app/form/main_form.h"
#include "app/form/run_session.h"
#include "app/qt_form_view.h"
#include "core/store/experimental_data.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/file_helpers.h"
#include "core/util/text_helpers.h"
#include "engine/fit/experimental_data_check.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/numeric.h"

namespace {
constexpr const char* kDataFilter = "DAT|*.dat|All|*.*";
constexpr int kErrorBarSeries = 198;

// The experimental grid's view starts at cell (1, 1): its fixed row and column are the headers.
int ViewOffset(const QAbstractItemView* view) {
  // Returns 1 for the experimental grid's model, whose view row and column 0 are the form grid's
  // cell 1. Adding this offset to a view index gives the form-grid coordinates that the clipboard
  // helpers take. Any other view's indexes are used as they are.
  return qobject_cast<const ExperimentalGridModel*>(view->model()) ? 1 : 0;
}

// The bounding rectangle of the selected cells, in form-grid coordinates. Cells between selected
// ones are included, so a non-rectangular selection is widened. For example, on the experimental
// grid, view cells (row 2, column 3) and (row 5, column 1) give columns 1..3 and rows 2..5,
// shifted to 2..4 and 3..6.
GridRect SelectionRect(const QAbstractItemView* view) {
  GridRect rect;
  const QModelIndexList selected =
      view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList();
  // With nothing selected the current cell alone is used; with no current cell either, the default
  // GridRect is returned unshifted.
  if (selected.isEmpty()) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return rect;
    rect = {current.column(), current.row(), current.column(), current.row()};
  } else {
    // Seeded from a real selected cell, so the min/max pass never starts from the default
    // rectangle's values.
    rect = {selected.front().column(), selected.front().row(), selected.front().column(),
            selected.front().row()};
    for (const QModelIndex& index : selected) {
      rect.Left = std::min(rect.Left, index.column());
      rect.Right = std::max(rect.Right, index.column());
      rect.Top = std::min(rect.Top, index.row());
      rect.Bottom = std::max(rect.Bottom, index.row());
    }
  }
  const int offset = ViewOffset(view);
  rect.Left += offset;
  rect.Right += offset;
  rect.Top += offset;
  rect.Bottom += offset;
  return rect;
}

// An empty string means the dialog was cancelled. The dialog starts in the current data file's
// folder, or the model file's folder when there is no data file.
std::string ChooseDataFile(bool save, const std::string& current) {
  FileDialogRequest request;
  request.save = save;
  request.folder = PathFolder(current.empty() ? ModelFilePath : current);
  request.fileName = PathFileName(current);
  request.filter = kDataFilter;
  if (save) request.defaultExtension = "DAT";
  std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return {};
  // A name without an extension gets ".DAT" appended, so "run1" becomes "run1.DAT".
  if (PathExtension(*chosen).empty()) *chosen += ".DAT";
  // A file beside the model file is kept by its name alone.
  StripDirectoryPrefix(*chosen, ModelFilePath);
  return *chosen;
}

std::string CurrentDataFile() {
  return ExperimentalDataFilePath();
}

// Error bars are drawn as one short vertical line each in the chart of the given view.
void AddErrorBar(ResultChart& chart, double x, double y, double error, uint32_t colour) {
  // The centre point goes into series kErrorBarSeries. The vertical stroke is a separate two-point
  // line series from y - error to y + error.
  chart.addPoint(kErrorBarSeries, x, y, colour);
  QChart* qchart = chart.view()->chart();
  auto* bar = new QLineSeries;
  bar->setObjectName("ErrorBar");
  bar->append(x, y - error);
  bar->append(x, y + error);
  // The colour is read as 0x00BBGGRR: the low byte is red, the next is green and the third is
  // blue, so 0xFF0000 gives a blue bar.
  bar->setColor(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF)));
  qchart->addSeries(bar);
  // The bar is attached to every axis already on the chart, after addSeries, so it is scaled with
  // the points it belongs to.
  for (QAbstractAxis* axis : qchart->axes()) bar->attachAxis(axis);
}

// Error-bar lines are found by their object name "ErrorBar". QChart::series returns a copy of the
// list, so removing and deleting inside the loop does not disturb the iteration. The removed
// series are deleted here because removeSeries hands them back to the caller.
void RemoveErrorBars(ResultChart& chart) {
  QChart* qchart = chart.view()->chart();
  for (QAbstractSeries* series : qchart->series())
    if (series->objectName() == "ErrorBar") {
      qchart->removeSeries(series);
      delete series;
    }
}
}  // namespace

// The constructor binds the page's four buttons and builds the shared pop-up menu. It attaches
// that menu to StringGrid1 and takes over the grid's corner button.
ExperimentalDataController::ExperimentalDataController(FeatureContext context, ExperimentalDataHooks hooks,
                                                       QObject* parent)
    : QObject(parent), context_(std::move(context)), hooks_(std::move(hooks)) {
  context_.bind("BitBtn1", [this] { OpenDataFile(); });
  context_.bind("BitBtn12", [this] { SaveDataFile(); });
  context_.bind("BitBtn15", [this] { PlotExperiments(); });
  context_.bind("Button10", [this] { TestExperimentalData(); });
  PopupMenu1 = new QMenu(context_.window);
  PopupMenu1->setObjectName("PopupMenu1");
  // Each entry pairs an action's text with the handler it triggers. The object names in the next
  // array must stay in the same order, since both are indexed by i.
  const std::pair<const char*, void (ExperimentalDataController::*)()> items[] = {
      {"Cut", &ExperimentalDataController::CutPopupGridSelection},
      {"Copy", &ExperimentalDataController::CopyPopupGridSelection},
      {"Insert", &ExperimentalDataController::PasteIntoPopupGrid},
      {"Delete", &ExperimentalDataController::ClearPopupGridSelection},
  };
  const char* names[] = {"N2", "N8", "N9", "N10"};
  for (int i = 0; i < 4; ++i) {
    QAction* action = PopupMenu1->addAction(items[i].first);
    action->setObjectName(names[i]);
    // The member pointer is captured by value, so each action calls its own handler on this
    // controller.
    connect(action, &QAction::triggered, this, [this, handler = items[i].second] { (this->*handler)(); });
  }
  auto* grid = context_.window->findChild<QTableView*>("StringGrid1");
  AttachGridPopupMenu(grid);
  // The corner cell selects every experiment that holds points instead of the whole grid.
  if (auto* corner = grid->findChild<QAbstractButton*>()) {
    // The corner button's existing connections are dropped, so a click only runs
    // SelectExperimentBlock and not the view's own select-all.
    corner->disconnect();
    connect(corner, &QAbstractButton::clicked, this, [this] { SelectExperimentBlock(); });
  }
}

void ExperimentalDataController::AttachGridPopupMenu(QAbstractItemView* grid) {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The request position is in viewport coordinates, so it is mapped to global coordinates before
  // the menu pops up.
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& at) { PopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });
}

// The menu acts on StringGrid1 while the Experimental Data page is active. On the Designer page it
// acts on the all-tables window's StringGrid2, if that window exists. Otherwise there is no grid
// and each menu command does nothing.
QAbstractItemView* ExperimentalDataController::PopupGrid() const {
  const std::string page = context_.view->activePage();
  if (page == kPageExperimental) return context_.window->findChild<QTableView*>("StringGrid1");
  TfrmAllTables* allTables = context_.windows->allTables;
  if (page == kPageDesigner && allTables) return allTables->StringGrid2();
  return nullptr;
}

void ExperimentalDataController::CutPopupGridSelection() {
  if (QAbstractItemView* grid = PopupGrid()) CutGridSelection(grid);
}
void ExperimentalDataController::CopyPopupGridSelection() {
  if (QAbstractItemView* grid = PopupGrid()) CopyGridSelection(grid);
}
void ExperimentalDataController::PasteIntoPopupGrid() {
  if (QAbstractItemView* grid = PopupGrid()) PasteIntoGrid(grid);
}
void ExperimentalDataController::ClearPopupGridSelection() {
  if (QAbstractItemView* grid = PopupGrid()) ClearGridSelection(grid);
}

void ExperimentalDataController::CopyGridSelection(QAbstractItemView* grid) {
  const GridRect rect = SelectionRect(grid);
  // The text comes from the form grid that has the view's object name, read over the selection
  // rectangle in grid coordinates.
  const std::string text = GridSelectionText(context_.view->grid(grid->objectName().toStdString()), rect);
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void ExperimentalDataController::ClearGridSelection(QAbstractItemView* grid) {
  ClearGridRect(context_.view->grid(grid->objectName().toStdString()), SelectionRect(grid));
}

void ExperimentalDataController::CutGridSelection(QAbstractItemView* grid) {
  // The cells are copied before they are cleared; the other order would put empty cells on the
  // clipboard.
  CopyGridSelection(grid);
  ClearGridSelection(grid);
}

void ExperimentalDataController::PasteIntoGrid(QAbstractItemView* grid) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) {
    ShowMessage("The clipboard does not contain text.", kNoCaption);
    return;
  }
  const QModelIndex current = grid->currentIndex();
  const int offset = ViewOffset(grid);
  // The paste is anchored at the current cell, or at the first data cell (0 + offset) when there
  // is no current cell.
  const int column = (current.isValid() ? current.column() : 0) + offset;
  const int row = (current.isValid() ? current.row() : 0) + offset;
  const std::string text = data->text().toUtf8().toStdString();
  const GridPasteResult result =
      PasteGridText(context_.view->grid(grid->objectName().toStdString()), column, row, text);
  // When PasteGridText reports the paste as cut, the user is told with kPasteCutMessage.
  if (result.cut) ShowMessage(kPasteCutMessage, kNoCaption);
}

void ExperimentalDataController::SelectExperimentBlock() {
  auto* grid = context_.window->findChild<QTableView*>("StringGrid1");
  // This counts experiments 1..kExperimentCapacity that hold points; it does not record which
  // ones. The block below always starts at the first column, so three such experiments select view
  // columns 0..17 and rows 0..54.
  int withPoints = 0;
  if (Store().allocated() && Store().ExperimentalData)
    for (int e = 1; e <= kExperimentCapacity; ++e)
      if (Store().ExperimentalData->PointCount[e] > 0) ++withPoints;
  grid->clearSelection();
  // With no stored points the click only clears the selection.
  if (withPoints == 0) return;
  QAbstractItemModel* model = grid->model();
  // Cells (1, 1) to (6 x experiments, 55) of the grid; the view starts at cell (1, 1).
  const QItemSelection block(model->index(0, 0), model->index(54, 6 * withPoints - 1));
  grid->selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
  // The current cell moves to the block's top-left without changing the selection, so a paste from
  // the menu is anchored there.
  grid->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
}

// ---- Open and Save ----

void ExperimentalDataController::OpenDataFile() {
  // The command is ignored while a command runs or no model is open.
  if (context_.session->Busy() || !ModelOpen) return;
  const std::string chosen = ChooseDataFile(false, CurrentDataFile());
  if (chosen.empty()) return;
  CopyToField(ModelOptions.ExperimentalDataFileName, chosen);
  // The flag is raised only for this read and lowered right after it.
  ReportMissingExpData = 1;
  ReadExperimentalData();
  ReportMissingExpData = 0;
  context_.modelToForm();
  // ComboBox1 is set after modelToForm, so the chosen name is what the combo shows last.
  context_.view->setText("ComboBox1", chosen);
}

void ExperimentalDataController::SaveDataFile() {
  if (context_.session->Busy() || !ModelOpen) return;
  // The grid's edits are taken into the store first; a failed transfer (1) stops the save before
  // the dialog opens.
  if (context_.formToModel() == 1) return;
  const std::string chosen = ChooseDataFile(true, CurrentDataFile());
  if (chosen.empty()) return;
  CopyToField(ModelOptions.ExperimentalDataFileName, chosen);
  // ComboBox1 shows the new name only when the write hook reports success.
  if (hooks_.writeExperimentalData()) context_.view->setText("ComboBox1", chosen);
}

// ---- Plot ----

void ExperimentalDataController::PlotExperiments() {
  if (context_.session->Busy()) return;
  int steps = 1;
  try {
    steps = FloatToInt(StrToFloat(context_.view->text("CSpinEdit1")));
  } catch (const ConversionError&) {
  }
  // The spin edit's value is used only in 1..100. Text that holds no number, or a value such as
  // 250, falls back to 1.
  RunOptions.DivisionsCount = steps >= 1 && steps <= 100 ? steps : 1;
  RunOptions.ExtrapolateOver = context_.view->checked("CheckBox61") ? 1 : 0;
  RunOptions.ExtrapolateUnder = context_.view->checked("CheckBox62") ? 1 : 0;
  MainFormState.TecplotFileNew = 1;
  if (!hooks_.guard("Use File->Open First")) return;

  ExpPlotSelection.clear();
  // The selection is preset to every experiment before the chooser runs. A cancelled chooser
  // clears it, so nothing is plotted, but the clean-up below still runs.
  for (int e = 1; e <= kExperimentCapacity; ++e) ExpPlotSelection.push_back(e);
  {
    // The chooser is owned by the application, so its controls never shadow the window's own.
    auto chooser = std::make_unique<TfrmColN>();
    if (chooser->exec() != QDialog::Accepted) ExpPlotSelection.clear();
  }
  // A copy is taken, so the loop is unaffected by later changes to ExpPlotSelection.
  const std::vector<int> chosen = ExpPlotSelection;
  const int count = static_cast<int>(chosen.size());
  const bool errorBars = context_.view->checked("CheckBox60");

  context_.session->SetCommandRunning(true);
  MainFormState.StartSeriesNumber = 0;
  // With more than one experiment, family mode is on and each experiment gets its own series
  // number and colour.
  if (count > 1) {
    FamilySettings.Member = 1;
    FamilySettings.Step = 1.0;
    MainFormState.StartSeriesNumber = 1;
    FamilySettings.Enabled = 1;
  }
  // Open, Save and Plot stay disabled until the plot ends.
  for (const char* button : {"BitBtn15", "BitBtn1", "BitBtn12"}) context_.view->setEnabled(button, false);
  bool checkFailed = false;
  // Each experiment clears the stops of its run: a Stop ends the whole plot, not only the
  // simulation it came in.
  context_.session->BeginLongCommand();
  // A cell that holds no number throws out of this block. The error box is then shown and the
  // restoring steps after the catch still run, EndLongCommand included.
  try {
    TfrmAllTables* allTables = context_.windows->allTables;
    if (count > 0 && allTables) {
      ResultChart& chart6 = allTables->Chart(6);
      for (int number : {6, 1, 2, 3}) {
        allTables->Chart(number).setAutoRepaint(true);
        ClearChartSeries(allTables->Chart(number));
      }
      RemoveErrorBars(chart6);
      FamilySettings.Member = 1;
      MainFormState.StartSeriesNumber = 1;
      FormGrid& grid = context_.view->grid("StringGrid1");
      // Experiment n owns six grid columns. Column 6n-5 holds X, 6n-4 holds Y and 6n-2 the error,
      // with row 3 naming the variables, so n = 2 uses columns 7, 8 and 10.
      if (count == 1 && chosen[0] >= 1 && chosen[0] <= kExperimentCapacity) {
        context_.session->ExpPlotVariableX = grid.cell(6 * chosen[0] - 5, 3);
        context_.session->ExpPlotVariableY = grid.cell(6 * chosen[0] - 4, 3);
      }
      for (int j = 0; j < count; ++j) {
        const int n = chosen[j];
        if (context_.session->StopPressed()) break;
        if (n < 1 || n > kExperimentCapacity) continue;
        // The point count is capped at kPointsPerExperiment; the points are in rows 4..3+points.
        const int points = std::min(Store().ExperimentalData->PointCount[n], kPointsPerExperiment);
        if (points <= 0) continue;
        context_.session->ExpPlotVariableX = grid.cell(6 * n - 5, 3);
        context_.session->ExpPlotVariableY = grid.cell(6 * n - 4, 3);
        const uint32_t colour = SeriesColour(FamilySettings.Member + MainFormState.StartSeriesNumber - 1);
        for (int r = 4; r <= 3 + points; ++r) {
          const double x = StrToFloat(grid.cell(6 * n - 5, r));
          const double y = StrToFloat(grid.cell(6 * n - 4, r));
          // The measured points of experiment n go into chart 6 under series n + 100.
          chart6.addPoint(n + 100, x, y, colour);
          if (errorBars) {
            const double error = StrToFloat(grid.cell(6 * n - 2, r));
            if (error > 0) AddErrorBar(chart6, x, y, error, colour);
          }
        }
        // The controls' "Start chart from serie #" must not move the plot's own series.
        const int start = MainFormState.StartSeriesNumber;
        if (context_.formToModel() == 1) break;
        MainFormState.StartSeriesNumber = start;
        context_.session->EnterTask(TaskCode::ExperimentSimulation);
        for (int number : {6, 1, 2, 3})
          allTables->Chart(number).setAxisTitles(QString::fromStdString(context_.session->ExpPlotVariableX),
                                                 QString::fromStdString(context_.session->ExpPlotVariableY));
        hooks_.beginRun();
        // The model is checked before every experiment's run. A failed check skips that run, and
        // the messages are shown once at the end.
        if (check_model()) {
          run_experiment(context_.session->Control(), n);
        } else {
          ShowMessage("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions");
          checkFailed = true;
        }
        hooks_.endRun();
        // Each chart is flushed after every experiment, so the points and simulation appear as the
        // loop goes on.
        for (int number : {6, 1, 2, 3}) allTables->Chart(number).flush();
        ++MainFormState.StartSeriesNumber;
        ++FamilySettings.Member;
      }
    }
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
  }
  context_.session->EndLongCommand("Experimental data plot stopped");
  // Family mode, the series start, the selection and the buttons are restored whether the loop
  // finished, broke or threw.
  MainFormState.StartSeriesNumber = 0;
  FamilySettings.Member = 1;
  FamilySettings.Enabled = 0;
  ExpPlotSelection.clear();
  for (const char* button : {"BitBtn15", "BitBtn1", "BitBtn12"}) context_.view->setEnabled(button, true);
  MainFormState.TecplotFileNew = 1;
  context_.session->SetCommandRunning(false);
  if (TfrmAllTables* allTables = context_.windows->allTables) allTables->FlushCharts();
  // The message window opens only after the command has ended and the charts are flushed.
  if (checkFailed) context_.showMessages();
}

// ---- TCfE ----

void ExperimentalDataController::TestExperimentalData() {
  if (context_.session->Busy() || !hooks_.guard("Use File->Open First")) return;
  // The test reads the stored experiments, so the grid's edits are taken first.
  if (context_.formToModel() == 1) return;
  context_.session->SetCommandRunning(true);
  hooks_.beginRun();
  // The check's result is kept, so the messages can be shown after the command is marked as ended.
  const bool checked = check_model();
  if (checked)
    test_expdata();
  else
    ShowMessage("Please look at messages", "Warning: In RHS or Initial Values or Fiter conditions");
  hooks_.endRun();
  context_.session->SetCommandRunning(false);
  if (!checked) context_.showMessages();
}
