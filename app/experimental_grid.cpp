#include "app/experimental_grid.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QTableView>

#include "platform/text_encoding.h"

namespace {
const QString kEmpty;
}  // namespace

// ---- ExperimentalGridModel ----

ExperimentalGridModel::ExperimentalGridModel(int columns, int rows, QObject* parent)
    : QAbstractTableModel(parent) {
  resizeGrid(columns, rows);
}

const QString& ExperimentalGridModel::cellText(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return kEmpty;
  return cells_[static_cast<size_t>(row) * columns_ + column];
}

void ExperimentalGridModel::setCellText(int column, int row, const QString& text) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  QString& cell = cells_[static_cast<size_t>(row) * columns_ + column];
  if (cell == text) return;
  cell = text;
  noteChange(column, row);
}

void ExperimentalGridModel::resizeGrid(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (columns == columns_ && rows == rows_) return;
  beginResetModel();
  std::vector<QString> cells(static_cast<size_t>(columns) * rows);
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
  return parent.isValid() ? 0 : rows_ - 1;
}

int ExperimentalGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_ - 1;
}

QVariant ExperimentalGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return cellText(index.column() + 1, index.row() + 1);
}

bool ExperimentalGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  setCellText(index.column() + 1, index.row() + 1, value.toString());
  emit cellEdited(index.column() + 1, index.row() + 1);
  return true;
}

Qt::ItemFlags ExperimentalGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant ExperimentalGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  return orientation == Qt::Horizontal ? cellText(section + 1, 0) : cellText(0, section + 1);
}

void ExperimentalGridModel::noteChange(int column, int row) {
  if (row == 0 || column == 0)
    headersChanged_ = true;
  else
    changed_ = true;
  if (flushQueued_) return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { flushChanges(); }, Qt::QueuedConnection);
}

void ExperimentalGridModel::flushChanges() {
  flushQueued_ = false;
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

QTableView* MakeExperimentalGridView(const QString& objectName, int columns, int rows) {
  auto* view = new QTableView;
  view->setObjectName(objectName);
  auto* model = new ExperimentalGridModel(columns, rows, view);
  view->setModel(model);
  view->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view->setAutoScroll(true);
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
