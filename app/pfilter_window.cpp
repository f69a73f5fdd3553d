/*
 * Builds the fitter's parameter dialog around one table. Row 0 holds the headers, and rows 1..n
 * mirror the 1-based entries of either FitParameterTable or InitialValueFitList, chosen once from
 * PFilterMode when the dialog is made. The constructor fills the grid from the chosen list, OK
 * converts the edited cells and writes them back into that list, and Steps and Permutation rework
 * the grid in place. enabled_ carries the count of enabled rows: filling sets it from the list,
 * Permutation recounts it from the ON column, and OK stores it as the list's count. Cell and
 * SetCell are the only paths for grid text, addressed as column then row.
 */
#include "app/pfilter_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/form/general_format.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"
#include "platform/text_encoding.h"

int PFilterMode = 0;

namespace {
// Column 0 numbers the rows and column 10 holds "1" or "0" for enabled.
constexpr int kColumns = 11;
// Longest name an initial-value entry keeps.
constexpr size_t kListNameLength = 255;

// The lower bounds as the window's last "OK" of mode 1 stored them; "Steps" shows them.
double LowerBoundCopy[kTableSize] = {};

// The count is clamped to the table's capacity, so loops over entries 1..n stay inside the table
// even for a bad Count.
int FitParameterCount() {
  return std::clamp(FitParameterTable.Count, 0, kFitParameterCapacity);
}

// Entries the initial-value list holds room for (it keeps the size it was built with).
int ListCapacity() {
  const InitialValueFitListRecord& l = InitialValueFitList;
  const size_t smallest =
      std::min({l.Names.size(), l.Lower.size(), l.Upper.size(), l.Steps.size(), l.Values.size()});
  // Entry 0 is unused, so the room is one less than the shortest vector. Vectors of sizes 11, 11,
  // 11, 11 and 9 give 8 entries, and an empty vector gives 0.
  return smallest == 0 ? 0 : static_cast<int>(smallest) - 1;
}

std::string Number(double value) {
  return FormatG4(value);
}
}  // namespace

TfrmPFilter::TfrmPFilter(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPFilter");
  setWindowTitle("Parameters for fitter");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  auto* steps = new QPushButton("Steps", this);
  steps->setObjectName("Button1");
  auto* permutation = new QPushButton("Permutation", this);
  permutation->setObjectName("Button2");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  top->addWidget(ok);
  top->addWidget(steps);
  top->addWidget(permutation);
  top->addWidget(new QLabel("Number of enabled Parameters", this));
  top->addWidget(Edit1);
  top->addStretch(1);
  layout->addLayout(top);
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(20);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid1->setColumnCount(kColumns);
  // With this policy, the four actions added below form the grid's right-click menu.
  StringGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
  pages->addTab(StringGrid1, "Parameters");
  layout->addWidget(pages, 1);

  struct Item {
    const char* name;
    const char* caption;
    QKeySequence keys;
    void (TfrmPFilter::*handler)();
  };
  const Item items[] = {{"N2", "Cut", QKeySequence("Ctrl+X"), &TfrmPFilter::CutSelection},
                        {"N8", "Copy", QKeySequence("Ctrl+C"), &TfrmPFilter::CopySelection},
                        {"N9", "Insert", QKeySequence("Ctrl+V"), &TfrmPFilter::PasteClipboard},
                        {"N10", "Delete", QKeySequence("Ctrl+Del"), &TfrmPFilter::ClearSelection}};
  for (const Item& item : items) {
    auto* action = new QAction(item.caption, StringGrid1);
    action->setObjectName(item.name);
    action->setShortcut(item.keys);
    // The shortcuts fire only while the grid or a child has focus, so Ctrl+C elsewhere in the
    // dialog is not taken.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, h = item.handler] { (this->*h)(); });
    StringGrid1->addAction(action);
  }
  connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(steps, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(permutation, &QPushButton::clicked, this, [this] { Button2Click(); });
  // A click on the corner cell selects every data cell and then acts as "OK".
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (row != 0 || column != 0) return;
    StringGrid1->setRangeSelected(
        QTableWidgetSelectionRange(1, 1, StringGrid1->rowCount() - 1, StringGrid1->columnCount() - 1), true);
    BitBtn1Click();
  });

  // The mode is read once, so later changes to PFilterMode do not affect this dialog. Modes other
  // than 1 and 2 leave the grid empty, and OK then only accepts.
  mode_ = PFilterMode;
  // With no allocated store, mode 2 has no rows.
  rows2_ = Store().allocated() ? std::clamp(Store().PATH->N2, 0, kMaxDimension) : 0;
  // Rows past the room the list was built with are neither shown nor stored.
  rows2_ = std::min(rows2_, ListCapacity());
  // The list's count is cut to the shown rows. With 10 compounds, room for 8 and a count of 9,
  // both rows2_ and the count become 8.
  if (rows2_ < InitialValueFitList.Count) InitialValueFitList.Count = rows2_;
  if (mode_ == 1)
    FillFitParameters();
  else if (mode_ == 2)
    FillInitialValues();
  resize(900, 500);
}

std::string TfrmPFilter::Cell(int column, int row) const {
  const QTableWidgetItem* item = StringGrid1->item(row, column);
  return item ? item->text().toUtf8().toStdString() : std::string();
}

void TfrmPFilter::SetCell(int column, int row, const std::string& text) {
  // Writes outside the grid are dropped, which also keeps a large paste from growing the table.
  if (column < 0 || row < 0 || column >= StringGrid1->columnCount() || row >= StringGrid1->rowCount()) return;
  const QString shown = DecodeText(text);
  if (QTableWidgetItem* item = StringGrid1->item(row, column))
    item->setText(shown);
  else
    StringGrid1->setItem(row, column, new QTableWidgetItem(shown));
}

void TfrmPFilter::WriteHeader() {
  const char* const headers[kColumns] = {"OK",         "Parameter",    "Value",   "Minimum",
                                         "Maximum",    "Initial Step", "Network", "Process ID",
                                         "Rate Law #", "Rate Law #",   "ON"};
  for (int c = 0; c < kColumns; ++c) SetCell(c, 0, headers[c]);
}

void TfrmPFilter::FillFitParameters() {
  const int n = FitParameterCount();
  StringGrid1->setRowCount(n + 1);
  enabled_ = FitParameterTable.ActiveCount;
  // The session binds its control for its life, so its Stop reaches the initial-value pass.
  prepare_fit_parameters(ActiveRunControl());
  WriteHeader();
  const FitParameterTableRecord& t = FitParameterTable;
  for (int i = 1; i <= n; ++i) {
    SetCell(0, i, std::to_string(i));
    SetCell(1, i, t.Names[i]);
    SetCell(2, i, Number(GetVariable(t.Names[i])));
    SetCell(3, i, Number(t.Lower[i]));
    SetCell(4, i, Number(t.Upper[i]));
    SetCell(5, i, Number(t.Steps[i]));
    SetCell(6, i, std::to_string(t.NetworkID[i]));
    SetCell(7, i, std::to_string(t.ProcessID[i]));
    SetCell(8, i, std::to_string(t.RateLawID[i]));
    SetCell(9, i, std::to_string(t.ParameterID[i]));
    // The ON column is "1" for the first ActiveCount rows, so the active parameters are taken to
    // be the table's leading entries.
    SetCell(10, i, i <= t.ActiveCount ? "1" : "0");
  }
  Edit1->setText(QString::number(t.ActiveCount));
}

void TfrmPFilter::FillInitialValues() {
  StringGrid1->setRowCount(rows2_ + 1);
  const InitialValueFitListRecord& l = InitialValueFitList;
  enabled_ = l.Count;
  // The session binds its control for its life, so its Stop reaches the initial-value pass.
  prepare_fit_parameters(ActiveRunControl());
  WriteHeader();
  // The fit parameters' network columns mean nothing for an initial value; they stay empty.
  for (int i = 1; i <= rows2_; ++i) {
    SetCell(0, i, std::to_string(i));
    SetCell(1, i, l.Names[i]);
    SetCell(2, i, Number(GetVariable(l.Names[i])));
    SetCell(3, i, Number(l.Lower[i]));
    SetCell(4, i, Number(l.Upper[i]));
    SetCell(5, i, Number(l.Steps[i]));
    SetCell(10, i, i <= l.Count ? "1" : "0");
  }
  Edit1->setText(QString::number(l.Count));
}

bool TfrmPFilter::StoreFitParameters() {
  FitParameterTableRecord& t = FitParameterTable;
  try {
    // Column 2 (Value) and the ON column are not read here; only the name, bounds and step of each
    // row are stored.
    for (int i = 1; i <= FitParameterCount(); ++i) {
      CopyToField(t.Names[i], Cell(1, i).c_str());
      t.Lower[i] = StrToFloat(Cell(3, i));
      t.Upper[i] = StrToFloat(Cell(4, i));
      t.Steps[i] = StrToFloat(Cell(5, i));
      // The same minimum is kept in LowerBoundCopy, which Steps later shows in column 6.
      LowerBoundCopy[i] = StrToFloat(Cell(3, i));
    }
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return false;
  }
  // The active count comes from enabled_, not from the ON cells, so an ON edit counts only after
  // Permutation has recounted.
  t.ActiveCount = enabled_;
  if (ShowActiveParameterCount) ShowActiveParameterCount(t.ActiveCount);
  return true;
}

bool TfrmPFilter::StoreInitialValues() {
  InitialValueFitListRecord& l = InitialValueFitList;
  try {
    for (int i = 1; i <= rows2_; ++i) {
      l.Lower[i] = StrToFloat(Cell(3, i));
      l.Upper[i] = StrToFloat(Cell(4, i));
      l.Steps[i] = StrToFloat(Cell(5, i));
      std::string name = Cell(1, i);
      // The min keeps resize from ever lengthening the name; names are cut to at most
      // kListNameLength.
      name.resize(std::min(name.size(), TruncatedLength(name, kListNameLength)));
      l.Names[i] = name;
    }
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return false;
  }
  // The min keeps the count within the rows that were shown and stored.
  l.Count = std::min(enabled_, rows2_);
  return true;
}

void TfrmPFilter::BitBtn1Click() {
  bool stored = true;
  if (mode_ == 1)
    stored = StoreFitParameters();
  else if (mode_ == 2)
    stored = StoreInitialValues();
  // After a conversion error the dialog stays open so the cell can be corrected.
  if (stored) accept();
}

void TfrmPFilter::Button1Click() {
  if (mode_ == 1) {
    FitParameterTableRecord& t = FitParameterTable;
    for (int i = 1; i <= FitParameterCount(); ++i) {
      const double value = GetVariable(t.Names[i]);
      // Mode 1 writes the step into the table at once, even if the dialog is then closed without
      // OK. A value of 2.0 gives a step of 0.1.
      t.Steps[i] = 0.05 * value;
      SetCell(0, i, std::to_string(i));
      SetCell(1, i, t.Names[i]);
      SetCell(2, i, Number(value));
      SetCell(3, i, Number(t.Lower[i]));
      SetCell(4, i, Number(t.Upper[i]));
      SetCell(5, i, Number(t.Steps[i]));
      // Column 6 (Network) is overwritten with the stored lower bound.
      SetCell(6, i, Number(LowerBoundCopy[i]));
    }
  } else if (mode_ == 2) {
    const InitialValueFitListRecord& l = InitialValueFitList;
    for (int i = 1; i <= rows2_; ++i) {
      const double value = GetVariable(l.Names[i]);
      SetCell(0, i, std::to_string(i));
      SetCell(1, i, l.Names[i]);
      SetCell(2, i, Number(value));
      SetCell(3, i, Number(l.Lower[i]));
      SetCell(4, i, Number(l.Upper[i]));
      // Mode 2 only shows a quarter of the value (4 gives 1) and stores it in the list only on OK.
      SetCell(5, i, Number(0.25 * value));
    }
  }
}

void TfrmPFilter::Button2Click() {
  // Any mode other than 1 counts over the initial-value rows.
  const int n = mode_ == 1 ? FitParameterCount() : rows2_;
  int on = 0;
  try {
    // Only cells that read as exactly 1 count. A cell that is not a number shows its message and
    // leaves enabled_ and the grid unchanged.
    for (int i = 1; i <= n; ++i)
      if (StrToInt(Cell(10, i)) == 1) ++on;
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  enabled_ = on;
  Edit1->setText(QString::number(on));
  // Each of the first enabled_ rows marked 0 is swapped with each later row marked 1, starting at
  // row enabled_. For ON values 0,1,1: j=1 swaps with rows 2 and 3, giving 1,0,1, and j=2 swaps
  // with row 3, giving 1,1,0. An unreadable ON cell is skipped as j and never taken as i.
  for (int j = 1; j <= enabled_; ++j) {
    if (TryStrToInt(Cell(10, j)).value_or(1) != 0) continue;
    for (int i = enabled_; i <= n; ++i)
      if (TryStrToInt(Cell(10, i)).value_or(0) == 1) SwapRows(j, i);
  }
}

void TfrmPFilter::SwapRows(int a, int b) {
  // Column 0 is left in place, so the row numbers stay 1..n.
  for (int c = 1; c < kColumns; ++c) {
    const std::string first = Cell(c, a);
    SetCell(c, a, Cell(c, b));
    SetCell(c, b, first);
  }
}

void TfrmPFilter::Selection(int& left, int& top, int& right, int& bottom) const {
  const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
  if (!ranges.isEmpty()) {
    // The grid allows only contiguous selection, so the first range is the whole selection.
    const QTableWidgetSelectionRange& r = ranges.first();
    left = r.leftColumn();
    top = r.topRow();
    right = r.rightColumn();
    bottom = r.bottomRow();
    return;
  }
  // With no current cell either, the rectangle is the single corner cell (0,0).
  left = right = std::max(StringGrid1->currentColumn(), 0);
  top = bottom = std::max(StringGrid1->currentRow(), 0);
}

void TfrmPFilter::CopySelection() {
  int left, top, right, bottom;
  Selection(left, top, right, bottom);
  std::string text;
  for (int row = top; row <= bottom; ++row) {
    // Cells are joined by tabs and every row ends with a newline, so a 2x2 block gives
    // "a\tb\nc\td\n".
    for (int column = left; column < right; ++column) text += Cell(column, row) + "\t";
    text += Cell(right, row) + "\n";
  }
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromUtf8(text.c_str()));
}

void TfrmPFilter::ClearSelection() {
  int left, top, right, bottom;
  Selection(left, top, right, bottom);
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) SetCell(column, row, "");
}

void TfrmPFilter::CutSelection() {
  CopySelection();
  ClearSelection();
}

// Pasting starts at the current cell: each line fills one row and each tab-separated part fills
// one column.
void TfrmPFilter::PasteClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) {
    ShowMessage("The clipboard does not contain text.", kNoCaption);
    return;
  }
  const std::string text = data->text().toUtf8().toStdString();
  const int column0 = std::max(StringGrid1->currentColumn(), 0);
  int row = std::max(StringGrid1->currentRow(), 0);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\t";
    int column = column0;
    size_t cellStart = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', cellStart)) {
      SetCell(column++, row, line.substr(cellStart, tab - cellStart));
      cellStart = tab + 1;
    }
    // Each line moves one row down, and column starts again at column0.
    ++row;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}
