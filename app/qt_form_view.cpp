/*
 * Presents the main window's Qt widgets to the model as a FormView, finding each control by object
 * name beneath the root and remembering each widget once found. Text crosses between the model's
 * bytes and Qt strings through Show and Bytes: Show stores on the widget the encoding it detected,
 * and Bytes encodes edited text back with that same encoding, so unedited text returns unchanged.
 * Grids are wrapped on first request, as a TableGrid over a QTableWidget or an ExperimentalGrid
 * over a view with that model. Two grids live in memory until attachGrid copies them into a real
 * table. Most reads and writes throw std::logic_error when the named control is missing or of
 * another kind.
 */
#include "app/qt_form_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "app/experimental_grid.h"
#include "platform/text_encoding.h"

namespace {
// Dynamic property holding the TextEncoding, stored as an int, that the widget's current text was
// decoded from.
constexpr const char* kEncodingProperty = "velmoraEncoding";

QString Show(QWidget* widget, const std::string& bytes) {
  const TextEncoding encoding = DetectTextEncoding(bytes);
  widget->setProperty(kEncodingProperty, static_cast<int>(encoding));
  return DecodeText(bytes, encoding);
}

std::string Bytes(const QWidget* widget, const QString& text) {
  const QVariant stored = widget->property(kEncodingProperty);
  // A widget never filled through Show has no such property, so its text is encoded as UTF-8.
  const TextEncoding encoding =
      stored.isValid() ? static_cast<TextEncoding>(stored.toInt()) : TextEncoding::Utf8;
  if (auto bytes = EncodeText(text, encoding)) return *bytes;
  // A character the text's own encoding cannot hold: the text becomes UTF-8.
  return text.toUtf8().toStdString();
}
}  // namespace

// ---- TableGrid ----

int TableGrid::columnCount() const {
  return table_->columnCount();
}
int TableGrid::rowCount() const {
  return table_->rowCount();
}

void TableGrid::resize(int columns, int rows) {
  table_->setColumnCount(columns);
  table_->setRowCount(rows);
}

std::string TableGrid::cell(int column, int row) const {
  const QTableWidgetItem* item = table_->item(row, column);
  // Qt addresses items as (row, column), the reverse of the grid's order; a cell without an item
  // reads as the empty string.
  return item ? Bytes(table_, item->text()) : std::string();
}

void TableGrid::setCell(int column, int row, const std::string& text) {
  // Writes outside the current size are dropped without growing the table.
  if (column < 0 || row < 0 || column >= columnCount() || row >= rowCount()) return;
  QTableWidgetItem* item = table_->item(row, column);
  // Empty text removes the item rather than storing an empty one; takeItem hands it back to the
  // caller, hence the delete.
  if (text.empty()) {
    if (item) delete table_->takeItem(row, column);
    return;
  }
  const QString shown = DecodeText(text);
  if (item)
    item->setText(shown);
  else
    table_->setItem(row, column, new QTableWidgetItem(shown));
}

void TableGrid::clearColumns(int from, int to) {
  // The column range is inclusive at both ends and stops at the last existing column.
  for (int r = 0; r < rowCount(); ++r)
    for (int c = from; c <= to && c < columnCount(); ++c)
      if (table_->item(r, c)) delete table_->takeItem(r, c);
}

bool TableGrid::isEnabled() const {
  return table_->isEnabled();
}
void TableGrid::setEnabled(bool enabled) {
  table_->setEnabled(enabled);
}

// ---- QtFormView ----

QtFormView::QtFormView(QWidget* root, QTabWidget* pages, QHash<QString, QAction*> actions)
    : root_(root), pages_(pages), actions_(std::move(actions)) {
  // The "Edit and View" window's grids are kept here until that window holds them.
  grids_["StringGrid2"] = std::make_unique<MemoryGrid>();
  grids_["StringGrid4"] = std::make_unique<MemoryGrid>();
}

QtFormView::~QtFormView() = default;

QWidget* QtFormView::widget(const std::string& name) const {
  const QString key = QString::fromStdString(name);
  // Only hits are cached; a name that is not found is searched for again on every call.
  if (QWidget* w = widgets_.value(key)) return w;
  // The root itself may carry the requested name, which findChild would not match.
  QWidget* found = root_->objectName() == key ? root_ : root_->findChild<QWidget*>(key);
  if (!found) return nullptr;
  widgets_.insert(key, found);
  return found;
}

std::string QtFormView::text(const std::string& name) const {
  QWidget* w = widget(name);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return Bytes(edit, edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return Bytes(combo, combo->currentText());
  // Check boxes are buttons too, so this returns their caption; checked() reads their state.
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return Bytes(button, button->text());
  if (auto* label = qobject_cast<QLabel*>(w)) return Bytes(label, label->text());
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return std::to_string(spin->value());
  throw std::logic_error("no text control named " + name);
}

bool QtFormView::checked(const std::string& name) const {
  if (auto* box = qobject_cast<QAbstractButton*>(widget(name))) return box->isChecked();
  throw std::logic_error("no check box named " + name);
}

int QtFormView::itemIndex(const std::string& name) const {
  if (auto* combo = qobject_cast<QComboBox*>(widget(name))) return combo->currentIndex();
  throw std::logic_error("no list named " + name);
}

bool QtFormView::isEnabled(const std::string& name) const {
  // Menu actions are looked up before widgets, so an action shadows a widget of the same name.
  if (QAction* action = actions_.value(QString::fromStdString(name))) return action->isEnabled();
  if (QWidget* w = widget(name)) return w->isEnabled();
  throw std::logic_error("no control named " + name);
}

void QtFormView::setEnabled(const std::string& name, bool enabled) {
  if (QAction* action = actions_.value(QString::fromStdString(name))) {
    action->setEnabled(enabled);
    return;
  }
  QWidget* w = widget(name);
  if (!w) throw std::logic_error("no control named " + name);
  w->setEnabled(enabled);
}

FormGrid& QtFormView::grid(const std::string& name) {
  auto it = grids_.find(name);
  // The two grids made in the constructor are answered here until attachGrid replaces them.
  if (it != grids_.end()) return *it->second;
  QWidget* w = widget(name);
  auto& slot = grids_[name];
  if (auto* table = qobject_cast<QTableWidget*>(w)) {
    slot = std::make_unique<TableGrid>(table);
  } else if (auto* view = qobject_cast<QTableView*>(w);
             view && qobject_cast<ExperimentalGridModel*>(view->model())) {
    slot = std::make_unique<ExperimentalGrid>(view);
  } else {
    // The slot was made before the type test, so it is dropped again to keep no empty entry in the
    // map.
    grids_.erase(name);
    throw std::logic_error("no grid named " + name);
  }
  return *slot;
}

void QtFormView::attachGrid(const std::string& name, QTableWidget* table) {
  auto grid = std::make_unique<TableGrid>(table);
  auto it = grids_.find(name);
  if (it != grids_.end()) {
    FormGrid& old = *it->second;
    // The table only grows: an old grid of 3 columns by 5 rows and a table of 4 by 2 give 4 by 5.
    grid->resize(std::max(old.columnCount(), grid->columnCount()),
                 std::max(old.rowCount(), grid->rowCount()));
    // Empty old cells go through setCell too, which removes any item the table already had there.
    for (int r = 0; r < old.rowCount(); ++r)
      for (int c = 0; c < old.columnCount(); ++c) grid->setCell(c, r, old.cell(c, r));
  }
  // This destroys the previous grid, so a reference obtained earlier from grid() for this name
  // must not be used afterwards.
  grids_[name] = std::move(grid);
}

std::string QtFormView::activePage() const {
  QWidget* page = pages_->currentWidget();
  // Tabs hold scroll areas; the name reported is that of the page inside.
  if (auto* scroll = qobject_cast<QScrollArea*>(page)) page = scroll->widget();
  return page ? page->objectName().toStdString() : std::string();
}

void QtFormView::setActivePage(const std::string& name) {
  if (QWidget* page = widget(name)) {
    // Pages sit in scroll areas; the tab holds the scroll area.
    for (int i = 0; i < pages_->count(); ++i)
      if (pages_->widget(i) == page || pages_->widget(i)->isAncestorOf(page)) pages_->setCurrentIndex(i);
  }
}

void QtFormView::storeText(const std::string& name, const std::string& text) {
  QWidget* w = widget(name);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(Show(edit, text));
    // Puts the cursor at the start so a long text shows its beginning.
    edit->setCursorPosition(0);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->setEditText(Show(combo, text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(Show(button, text));
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(Show(label, text));
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    // Text that is not a number gives 0 through atoi, which the spin box then clamps to its range.
    spin->setValue(std::atoi(text.c_str()));
  } else {
    throw std::logic_error("no text control named " + name);
  }
}

void QtFormView::storeChecked(const std::string& name, bool value) {
  if (auto* box = qobject_cast<QAbstractButton*>(widget(name))) {
    box->setChecked(value);
    return;
  }
  throw std::logic_error("no check box named " + name);
}

void QtFormView::storeItemIndex(const std::string& name, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(widget(name))) {
    // An index outside the list clears the selection rather than being clamped.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    return;
  }
  throw std::logic_error("no list named " + name);
}
