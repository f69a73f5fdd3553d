#pragma once
// "Parameters for fitter": one grid over either the model's fit parameters (mode 1) or the nested
// fit's initial-value list (mode 2). The user edits names, bounds and steps, fills the steps from
// the current values, moves the enabled rows to the top and copies, cuts, pastes and clears cell
// ranges through the clipboard; "OK" writes the grid back. Shown modally, one at a time.

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QTableWidget;

// The list the next parameter window shows: 1 the fit parameters, 2 the initial-value list.
extern int PFilterMode;

class TfrmPFilter : public QDialog {
  Q_OBJECT

 public:
  // Reads PFilterMode and fills the grid from the list it names.
  explicit TfrmPFilter(QWidget* parent = nullptr);

  int Mode() const { return mode_; }
  int EnabledCount() const { return enabled_; }
  QTableWidget* Grid() const { return StringGrid1; }
  // Told the number of enabled parameters when OK stores mode 1 (the fitter page shows it).
  std::function<void(int count)> ShowActiveParameterCount;

  void BitBtn1Click();  // OK
  void Button1Click();  // Steps
  void Button2Click();  // Permutation
  void CutSelection();
  void CopySelection();
  void PasteClipboard();
  void ClearSelection();

 private:
  void FillFitParameters();
  void FillInitialValues();
  void WriteHeader();
  // False after the conversion error's message: the rows before the bad cell are stored.
  bool StoreFitParameters();
  bool StoreInitialValues();
  void SwapRows(int a, int b);
  std::string Cell(int column, int row) const;
  void SetCell(int column, int row, const std::string& text);
  // The selected rectangle (the current cell when nothing is selected).
  void Selection(int& left, int& top, int& right, int& bottom) const;

  int mode_ = 0;
  int enabled_ = 0;
  int rows2_ = 0;  // rows of mode 2
  QTableWidget* StringGrid1;
  QLineEdit* Edit1;
};
