/*
 * Keeps the experimental grid's texts in one flat row-major vector and shows them in a table view,
 * with grid row 0 and column 0 given to the view as its headers. Code writes cells through
 * setCellText and clearColumns; these mark what changed and queue one flushChanges call per
 * event-loop pass. The view writes cells through setData, which also emits cellEdited, and
 * ExperimentalGrid handles that signal. ExperimentalGrid adapts the model to FormGrid and converts
 * between std::string bytes and QString. The view it wraps must carry an ExperimentalGridModel,
 * and finishEditing has effect only on a view built by MakeExperimentalGridView.
 */
#include "app/experimental_grid.h"

#include <QApplication>
#include <QBasicTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimerEvent>

#include "platform/text_encoding.h"

namespace {
// cellText returns this for any cell outside the grid, so it can hand back a const reference in
// every case.
const QString kEmpty;
// The role of a text the user typed: it is the cell's value even when it reads as the text shown.
constexpr int kTypedRole = Qt::UserRole + 1;

// Remembers the editor it made last, so the grid can hand its text in before it is read.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Kept in a QPointer, so openEditor returns null once the view has deleted the editor.
    editor_ = editor;
    return editor;
  }
  QWidget* openEditor() const { return editor_; }
  // If the user changed a line edit, its text is written under kTypedRole, so setData stores it
  // and emits cellEdited even when it equals the stored text; other editors go through the base
  // class under EditRole.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->isModified()) {
      model->setData(index, line->text(), kTypedRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  // Mutable because createEditor and setModelData are const overrides.
  mutable QPointer<QWidget> editor_;
};

// A click on the current cell opens its editor only after the double-click time, as a table view
// does. Typing in that time edits that cell at once: the view would otherwise take the first
// key as a search and jump to another cell whose text starts with it.
class GridView : public QTableView {
 public:
  // Writes the open editor's text into its cell and closes the editor.
  void finishEditing() {
    // With any other delegate there is no editor to hand in, and the call does nothing.
    auto* delegate = dynamic_cast<GridDelegate*>(itemDelegate());
    QWidget* editor = delegate ? delegate->openEditor() : nullptr;
    if (state() != EditingState || !editor) return;
    // commitData must run first: closeEditor drops the editor, and its text would be lost.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    // A click on the selected cell does not open the editor here. It records the cell and starts
    // the timer, and returning true tells the view the click was handled.
    if (trigger == SelectedClicked && state() != EditingState) {
      if (!(editTriggers() & SelectedClicked)) return false;
      clickedCell_ = index;
      clickEdit_.start(QApplication::doubleClickInterval(), this);
      return true;
    }
    // Any other trigger (a key, a double-click) cancels the pending click and edits at once. For
    // example, a key typed within the interval opens the editor through AnyKeyPressed and stops
    // the timer.
    clickEdit_.stop();
    return QTableView::edit(index, trigger, event);
  }
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != clickEdit_.timerId()) {
      QTableView::timerEvent(event);
      return;
    }
    clickEdit_.stop();
    // Opens only if no editor opened meanwhile and the clicked cell is still current, so a click
    // on another cell within the interval cancels it.
    if (state() != EditingState && clickedCell_.isValid() && currentIndex() == clickedCell_)
      QTableView::edit(clickedCell_, EditKeyPressed, nullptr);
  }

 private:
  QBasicTimer clickEdit_;
  // A persistent index follows the cell, and a resizeGrid reset invalidates it, which the isValid
  // check in timerEvent catches.
  QPersistentModelIndex clickedCell_;
};
}  // namespace

// ---- ExperimentalGridModel ----

ExperimentalGridModel::ExperimentalGridModel(int columns, int rows, QObject* parent)
    : QAbstractTableModel(parent) {
  // columns_ and rows_ start at 0, and resizeGrid clamps to at least 1, so the sizes always differ
  // here and cells_ is allocated.
  resizeGrid(columns, rows);
}

const QString& ExperimentalGridModel::cellText(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return kEmpty;
  // Row-major: in a 313-column grid, cell (2, 3) sits at 3 * 313 + 2 = 941. The size_t cast keeps
  // the product from overflowing int.
  return cells_[static_cast<size_t>(row) * columns_ + column];
}

void ExperimentalGridModel::setCellText(int column, int row, const QString& text) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  QString& cell = cells_[static_cast<size_t>(row) * columns_ + column];
  // Writing the same text queues no flush, so refilling the grid with unchanged values repaints
  // nothing.
  if (cell == text) return;
  cell = text;
  noteChange(column, row);
}

void ExperimentalGridModel::resizeGrid(int columns, int rows) {
  // The fixed row and column always exist, so rowCount and columnCount never go below 0.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (columns == columns_ && rows == rows_) return;
  beginResetModel();
  std::vector<QString> cells(static_cast<size_t>(columns) * rows);
  // Copies the overlapping block. Growing 3x2 to 5x4 keeps the old 3x2 corner and leaves the rest
  // empty; shrinking drops the cells outside.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(columns, columns_); ++c)
      cells[static_cast<size_t>(r) * columns + c] = std::move(cells_[static_cast<size_t>(r) * columns_ + c]);
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
  endResetModel();
}

void ExperimentalGridModel::clearColumns(int from, int to) {
  from = std::max(from, 0);
  // Clamped to the grid: from -2 to 500 on 313 columns clears 0..312. With from > to nothing is
  // cleared, and clearing column 0 counts as a header change.
  to = std::min(to, columns_ - 1);
  for (int r = 0; r < rows_; ++r)
    for (int c = from; c <= to; ++c) {
      QString& cell = cells_[static_cast<size_t>(r) * columns_ + c];
      if (cell.isEmpty()) continue;
      cell.clear();
      noteChange(c, r);
    }
}

int ExperimentalGridModel::rowCount(const QModelIndex& parent) const {
  // The view does not count the fixed row: 304 grid rows give 303 view rows, and view row r is
  // grid row r + 1.
  return parent.isValid() ? 0 : rows_ - 1;
}

int ExperimentalGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_ - 1;
}

QVariant ExperimentalGridModel::data(const QModelIndex& index, int role) const {
  // kTypedRole and every other role read nothing; only the shown and edited text comes back.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return cellText(index.column() + 1, index.row() + 1);
}

bool ExperimentalGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || (role != Qt::EditRole && role != kTypedRole)) return false;
  const int column = index.column() + 1;
  const int row = index.row() + 1;
  // An editor closed unchanged (tabbed through, clicked away) leaves the cell as it was read.
  if (role == Qt::EditRole && cellText(column, row) == value.toString()) return true;
  setCellText(column, row, value.toString());
  // Emitted only for writes through the view; setCellText and clearColumns never emit it.
  emit cellEdited(column, row);
  return true;
}

Qt::ItemFlags ExperimentalGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ExperimentalGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Section s reads the fixed row or column one cell further in: horizontal section 0 shows grid
  // cell (1, 0).
  return orientation == Qt::Horizontal ? cellText(section + 1, 0) : cellText(0, section + 1);
}

void ExperimentalGridModel::noteChange(int column, int row) {
  // A change in the fixed row or column is announced as a header change, any other as a data
  // change.
  if (row == 0 || column == 0)
    headersChanged_ = true;
  else
    changed_ = true;
  // Later changes in the same pass only set their flag; the one queued call announces them all.
  if (flushQueued_) return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { flushChanges(); }, Qt::QueuedConnection);
}

void ExperimentalGridModel::flushChanges() {
  // Cleared before emitting, so a change noted by a receiver queues a new flush. After a direct
  // call, the queued call finds no flags set and emits nothing.
  flushQueued_ = false;
  // Announces the whole item range rather than tracking bounds; it needs at least one item row and
  // column for index() to be valid.
  if (changed_ && rows_ > 1 && columns_ > 1)
    emit dataChanged(index(0, 0), index(rows_ - 2, columns_ - 2), {Qt::DisplayRole, Qt::EditRole});
  if (headersChanged_) {
    if (columns_ > 1) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 2);
    if (rows_ > 1) emit headerDataChanged(Qt::Vertical, 0, rows_ - 2);
  }
  changed_ = headersChanged_ = false;
}

// ---- ExperimentalGrid ----

ExperimentalGrid::ExperimentalGrid(QTableView* view)
    : view_(view), model_(qobject_cast<ExperimentalGridModel*>(view->model())) {
  // A typed cell no longer holds the longer number it was shown with.
  edits_ = QObject::connect(model_, &ExperimentalGridModel::cellEdited, view_,
                            [this](int column, int row) { cellEditedByUser(column, row); });
}

// The lambda captures this, but the connection's context is the view, which can outlive this
// object.
ExperimentalGrid::~ExperimentalGrid() {
  QObject::disconnect(edits_);
}

int ExperimentalGrid::columnCount() const {
  return model_->gridColumns();
}
int ExperimentalGrid::rowCount() const {
  return model_->gridRows();
}
void ExperimentalGrid::resize(int columns, int rows) {
  model_->resizeGrid(columns, rows);
}
std::string ExperimentalGrid::cell(int column, int row) const {
  return model_->cellText(column, row).toUtf8().toStdString();
}
void ExperimentalGrid::setCell(int column, int row, const std::string& text) {
  // Numbers and most names are plain ASCII, which needs no encoding check.
  bool ascii = true;
  // Any byte at or above 0x80 sends the text through DecodeText. "1.5e-3" stays ASCII, and
  // fromLatin1 maps those bytes one to one.
  for (unsigned char c : text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  model_->setCellText(
      column, row,
      ascii ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())) : DecodeText(text));
}
void ExperimentalGrid::clearColumns(int from, int to) {
  model_->clearColumns(from, to);
}
bool ExperimentalGrid::isEnabled() const {
  return view_->isEnabled();
}
void ExperimentalGrid::setEnabled(bool enabled) {
  view_->setEnabled(enabled);
}
void ExperimentalGrid::finishEditing() {
  // Views not made by MakeExperimentalGridView are left as they are.
  if (auto* view = dynamic_cast<GridView*>(view_)) view->finishEditing();
}

QTableView* MakeExperimentalGridView(const QString& objectName, int columns, int rows) {
  // Made without a parent, so the caller takes ownership; the delegate and model are children of
  // the view and go with it.
  auto* view = new GridView;
  view->setObjectName(objectName);
  view->setItemDelegate(new GridDelegate(view));
  auto* model = new ExperimentalGridModel(columns, rows, view);
  view->setModel(model);
  // Allows one rectangular block at a time, which the selection commands work on.
  view->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view->setAutoScroll(true);
  // SelectedClicked passes through GridView::edit's delay; EditKeyPressed is the trigger its timer
  // opens the editor with.
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  // Columns and rows can be resized and moved.
  for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
  }
  view->horizontalHeader()->setDefaultSectionSize(72);
  view->verticalHeader()->setDefaultSectionSize(22);
  return view;
}
