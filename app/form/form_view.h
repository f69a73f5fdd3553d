#pragma once
// What the main window's settings code sees of its controls: texts, check states, item indexes,
// enabled states and string grids, each addressed by the control's object name. The window gives
// its widgets through this interface; MemoryFormView holds the same values without widgets, so the
// copies between the model and the controls run and are tested headlessly.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FormGrid {
 public:
  virtual ~FormGrid() = default;
  virtual int columnCount() const = 0;
  virtual int rowCount() const = 0;
  virtual void resize(int columns, int rows) = 0;
  // Cells outside the grid read as empty and ignore writes.
  virtual std::string cell(int column, int row) const = 0;
  virtual void setCell(int column, int row, const std::string& text) = 0;
  // Empties every cell of the columns (or rows) from..to, both included.
  virtual void clearColumns(int from, int to);
  virtual void clearRows(int from, int to);
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  // Hands in what the user is still typing into a cell, so a read sees it.
  virtual void finishEditing() {}

  // As FormView::showNumber, for a cell: the cell keeps the value while its text is the one shown.
  void showNumber(int column, int row, const std::string& text, double value);
  std::optional<double> heldNumber(int column, int row) const;
  void forgetHeldNumbers() { held_.clear(); }
  // Called after the user wrote the cell (typed, pasted, cleared): its text is now its value, even
  // when it reads as the shown form again.
  void cellEditedByUser(int column, int row) { held_.erase({column, row}); }

 private:
  std::map<std::pair<int, int>, std::pair<std::string, double>> held_;
};

class FormView {
 public:
  virtual ~FormView() = default;
  virtual std::string text(const std::string& name) const = 0;
  virtual bool checked(const std::string& name) const = 0;
  virtual int itemIndex(const std::string& name) const = 0;
  virtual bool isEnabled(const std::string& name) const = 0;
  virtual void setEnabled(const std::string& name, bool enabled) = 0;
  virtual FormGrid& grid(const std::string& name) = 0;
  virtual std::string activePage() const = 0;
  virtual void setActivePage(const std::string& name) = 0;

  // These fire the control's change handler (FormChangeRules) when the value changes, as a user's
  // edit would.
  void setText(const std::string& name, const std::string& text);
  void setChecked(const std::string& name, bool checked);
  void setItemIndex(const std::string& name, int index);

  // Shows a number in a shorter form than it holds (four digits, say). The control keeps the
  // value itself until its text changes: heldNumber gives it while the text is the one shown, so
  // reading the control back changes nothing the user did not touch.
  void showNumber(const std::string& name, const std::string& text, double value);
  std::optional<double> heldNumber(const std::string& name) const;

  // Called by the window after the user changed a control.
  void textChangedByUser(const std::string& name);
  void clickedByUser(const std::string& name);

 protected:
  virtual void storeText(const std::string& name, const std::string& text) = 0;
  virtual void storeChecked(const std::string& name, bool checked) = 0;
  virtual void storeItemIndex(const std::string& name, int index) = 0;

 private:
  struct HeldNumber {
    std::string text;
    double value;
  };
  std::map<std::string, HeldNumber> held_;
};

// The controls' change handlers that belong to the settings: the title mirrors (a variable edit
// copies its text into its title edit, chaining), the explicit page's step count copied into the
// implicit page's, and the check boxes whose click stores a flag at once.
void ApplyTextChangeRule(FormView& view, const std::string& name);
void ApplyClickRule(FormView& view, const std::string& name);

class MemoryGrid : public FormGrid {
 public:
  MemoryGrid(int columns = 0, int rows = 0) { resize(columns, rows); }
  int columnCount() const override { return columns_; }
  int rowCount() const override { return rows_; }
  void resize(int columns, int rows) override;
  std::string cell(int column, int row) const override;
  void setCell(int column, int row, const std::string& text) override;
  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }

 private:
  int columns_ = 0;
  int rows_ = 0;
  bool enabled_ = true;
  std::map<std::pair<int, int>, std::string> cells_;
};

class MemoryFormView : public FormView {
 public:
  MemoryFormView();
  std::string text(const std::string& name) const override;
  bool checked(const std::string& name) const override;
  int itemIndex(const std::string& name) const override;
  bool isEnabled(const std::string& name) const override;
  void setEnabled(const std::string& name, bool enabled) override;
  FormGrid& grid(const std::string& name) override;
  std::string activePage() const override { return activePage_; }
  void setActivePage(const std::string& name) override { activePage_ = name; }

 protected:
  void storeText(const std::string& name, const std::string& text) override;
  void storeChecked(const std::string& name, bool checked) override;
  void storeItemIndex(const std::string& name, int index) override;

 private:
  struct Control {
    std::string text;
    bool checked = false;
    int index = -1;
    bool enabled = true;
  };
  const Control& get(const std::string& name) const;
  std::map<std::string, Control> controls_;
  std::map<std::string, std::unique_ptr<MemoryGrid>> grids_;
  std::string activePage_;
};
