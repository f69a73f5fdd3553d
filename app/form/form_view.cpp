/*
 * Implements what FormGrid and FormView share on top of their abstract reads and stores, then an
 * in-memory grid and form. The set and user calls store first and run ApplyTextChangeRule or
 * ApplyClickRule after, so a rule reads the new value; store calls alone fire nothing. A held
 * number pairs a shown text with its value and counts only while the control or cell still reads
 * that text. MemoryFormView makes one entry per table control and throws logic_error for any other
 * name.
 */
#include "app/form/form_view.h"

#include <stdexcept>

#include "app/form/form_controls.h"

void FormGrid::clearColumns(int from, int to) {
  for (int c = from; c <= to; ++c)
    for (int r = 0; r < rowCount(); ++r)
      if (!cell(c, r).empty()) setCell(c, r, std::string());
}

void FormGrid::clearRows(int from, int to) {
  for (int r = from; r <= to; ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (!cell(c, r).empty()) setCell(c, r, std::string());
}

void FormGrid::showNumber(int column, int row, const std::string& text, double value) {
  setCell(column, row, text);
  held_[{column, row}] = {text, value};
}

std::optional<double> FormGrid::heldNumber(int column, int row) const {
  auto it = held_.find({column, row});
  // After showNumber(1, 2, "0.333", 1.0 / 3) this gives 1/3. Once the cell reads "0.33" it gives
  // nothing, and it gives 1/3 again if the text returns to "0.333" without cellEditedByUser.
  if (it == held_.end() || cell(column, row) != it->second.first) return std::nullopt;
  return it->second.second;
}

void FormView::setText(const std::string& name, const std::string& text) {
  // A text set by the code or typed stands for itself.
  held_.erase(name);
  // Equal text returns here after the held value is already gone, so no rule runs.
  if (this->text(name) == text) return;
  storeText(name, text);
  ApplyTextChangeRule(*this, name);
}

void FormView::setChecked(const std::string& name, bool value) {
  if (checked(name) == value) return;
  storeChecked(name, value);
  ApplyClickRule(*this, name);
}

void FormView::setItemIndex(const std::string& name, int index) {
  // Stored without comparing and with no change rule.
  storeItemIndex(name, index);
}

void FormView::showNumber(const std::string& name, const std::string& text, double value) {
  const bool changed = this->text(name) != text;
  // Unlike setText, an unchanged text keeps the store and rule silent but still replaces the held
  // value. The rule runs after held_ is set, so it can read the number.
  if (changed) storeText(name, text);
  held_[name] = {text, value};
  if (changed) ApplyTextChangeRule(*this, name);
}

std::optional<double> FormView::heldNumber(const std::string& name) const {
  auto it = held_.find(name);
  if (it == held_.end() || text(name) != it->second.text) return std::nullopt;
  return it->second.value;
}

void FormView::textChangedByUser(const std::string& name) {
  // No store here: the widget already holds the typed text, and the rule runs whether or not the
  // text differs.
  held_.erase(name);
  ApplyTextChangeRule(*this, name);
}

void FormView::clickedByUser(const std::string& name) {
  ApplyClickRule(*this, name);
}

// ---- MemoryGrid ----

void MemoryGrid::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // Cells beyond the new size are dropped, so growing back shows them empty.
  for (auto it = cells_.begin(); it != cells_.end();)
    it = (it->first.first >= columns || it->first.second >= rows) ? cells_.erase(it) : std::next(it);
}

std::string MemoryGrid::cell(int column, int row) const {
  auto it = cells_.find({column, row});
  return it == cells_.end() ? std::string() : it->second;
}

void MemoryGrid::setCell(int column, int row, const std::string& text) {
  // Writes outside the size are ignored; an empty text removes the entry, so the map holds only
  // non-empty cells.
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  if (text.empty())
    cells_.erase({column, row});
  else
    cells_[{column, row}] = text;
}

// ---- MemoryFormView ----

MemoryFormView::MemoryFormView() {
  // Grid rows get an empty 0 by 0 grid, and setCell does nothing until it is resized.
  for (const ControlSpec& spec : MainFormControls()) {
    if (spec.kind == ControlKind::Grid)
      grids_[spec.name] = std::make_unique<MemoryGrid>();
    else
      controls_[spec.name];
  }
  // PageControl1 has no table row, yet ModelControls names it.
  controls_["PageControl1"];
  // The network and variable grids of the "Edit and View" window, which the form fills.
  grids_["StringGrid2"] = std::make_unique<MemoryGrid>();
  grids_["StringGrid4"] = std::make_unique<MemoryGrid>();
  activePage_ = kPageDesigner;
}

const MemoryFormView::Control& MemoryFormView::get(const std::string& name) const {
  auto it = controls_.find(name);
  if (it == controls_.end()) throw std::logic_error("no control named " + name);
  return it->second;
}

std::string MemoryFormView::text(const std::string& name) const {
  return get(name).text;
}
bool MemoryFormView::checked(const std::string& name) const {
  return get(name).checked;
}
int MemoryFormView::itemIndex(const std::string& name) const {
  return get(name).index;
}
bool MemoryFormView::isEnabled(const std::string& name) const {
  return get(name).enabled;
}

void MemoryFormView::setEnabled(const std::string& name, bool enabled) {
  get(name);
  // The get call above throws for an unknown name; without it, operator[] would add the name.
  controls_[name].enabled = enabled;
}

FormGrid& MemoryFormView::grid(const std::string& name) {
  auto it = grids_.find(name);
  if (it == grids_.end()) throw std::logic_error("no grid named " + name);
  return *it->second;
}

void MemoryFormView::storeText(const std::string& name, const std::string& text) {
  get(name);
  controls_[name].text = text;
}

void MemoryFormView::storeChecked(const std::string& name, bool checked) {
  get(name);
  controls_[name].checked = checked;
}

void MemoryFormView::storeItemIndex(const std::string& name, int index) {
  get(name);
  controls_[name].index = index;
}
