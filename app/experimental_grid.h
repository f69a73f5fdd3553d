#pragma once
// The experimental-data grid as an item model: 313 columns by 304 rows of texts held in one flat
// table, shown by a QTableView. Row 0 and column 0 are the grid's fixed row and column; the view
// shows them as its headers, so the model's items are the cells (1..312, 1..303). Cell changes are
// collected and announced to the view once per event-loop pass, so filling the whole grid costs
// one repaint instead of one per cell.

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

#include "app/form/form_view.h"

class QTableView;

class ExperimentalGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ExperimentalGridModel(int columns, int rows, QObject* parent = nullptr);

  // The grid's own coordinates (fixed row and column included).
  int gridColumns() const { return columns_; }
  int gridRows() const { return rows_; }
  const QString& cellText(int column, int row) const;
  void setCellText(int column, int row, const QString& text);
  void resizeGrid(int columns, int rows);
  // Empties the columns from..to (both included) of every row.
  void clearColumns(int from, int to);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Announces the changes collected so far (also done by itself on the next event-loop pass).
  void flushChanges();

 signals:
  // A cell written through the view's editor (grid coordinates).
  void cellEdited(int column, int row);

 private:
  void noteChange(int column, int row);
  int columns_ = 0;
  int rows_ = 0;
  std::vector<QString> cells_;
  bool changed_ = false;
  bool headersChanged_ = false;
  bool flushQueued_ = false;
};

// The FormGrid the settings code fills and reads. Texts are bytes in the model (UTF-8 where
// valid, Latin-1 otherwise), as in the window's other controls.
class ExperimentalGrid : public FormGrid {
 public:
  explicit ExperimentalGrid(QTableView* view);
  ~ExperimentalGrid() override;
  int columnCount() const override;
  int rowCount() const override;
  void resize(int columns, int rows) override;
  std::string cell(int column, int row) const override;
  void setCell(int column, int row, const std::string& text) override;
  void clearColumns(int from, int to) override;
  bool isEnabled() const override;
  void setEnabled(bool enabled) override;
  void finishEditing() override;
  ExperimentalGridModel& model() const { return *model_; }

 private:
  QTableView* view_;
  ExperimentalGridModel* model_;
  QMetaObject::Connection edits_;
};

// Makes the grid's view over a new model of the given size.
QTableView* MakeExperimentalGridView(const QString& objectName, int columns, int rows);
