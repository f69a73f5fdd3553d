#pragma once
// The main window's widgets seen as a FormView: controls are found by object name below one root
// widget. Texts are bytes in the model: each widget shows its text decoded as UTF-8 (Latin-1 where
// it is not valid UTF-8) and gives it back in the same encoding.

#include <QHash>
#include <QString>

#include <map>
#include <memory>

#include "app/form/form_view.h"

class QAction;
class QTableWidget;
class QTabWidget;
class QWidget;

// A string grid over a QTableWidget; cells hold items only where text was written.
class TableGrid : public FormGrid {
 public:
  explicit TableGrid(QTableWidget* table) : table_(table) {}
  int columnCount() const override;
  int rowCount() const override;
  void resize(int columns, int rows) override;
  std::string cell(int column, int row) const override;
  void setCell(int column, int row, const std::string& text) override;
  void clearColumns(int from, int to) override;
  bool isEnabled() const override;
  void setEnabled(bool enabled) override;

 private:
  QTableWidget* table_;
};

class QtFormView : public FormView {
 public:
  // root: the window whose children carry the object names; pages: its page control; actions: the
  // menus' actions by object name.
  QtFormView(QWidget* root, QTabWidget* pages, QHash<QString, QAction*> actions);
  ~QtFormView() override;

  std::string text(const std::string& name) const override;
  bool checked(const std::string& name) const override;
  int itemIndex(const std::string& name) const override;
  bool isEnabled(const std::string& name) const override;
  void setEnabled(const std::string& name, bool enabled) override;
  FormGrid& grid(const std::string& name) override;
  std::string activePage() const override;
  void setActivePage(const std::string& name) override;

  QWidget* widget(const std::string& name) const;
  // From now on the grid is the table of another window; what the grid held is copied over.
  void attachGrid(const std::string& name, QTableWidget* table);

 protected:
  void storeText(const std::string& name, const std::string& text) override;
  void storeChecked(const std::string& name, bool checked) override;
  void storeItemIndex(const std::string& name, int index) override;

 private:
  QWidget* root_;
  QTabWidget* pages_;
  QHash<QString, QAction*> actions_;
  mutable QHash<QString, QWidget*> widgets_;
  std::map<std::string, std::unique_ptr<FormGrid>> grids_;
};
