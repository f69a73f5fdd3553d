#pragma once
// "Enter Column number to plot": the chooser of the experiments the experimental-data plot draws.
// One experiment by number on the "Single plot" tab, or several ticked in the list of the
// "Multi plot" tab; the choice stays in ExpPlotColumn and ExpPlotSelection until the next use.

#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;

// The experiment of the single plot (1..52) and the chosen experiments in order.
extern int ExpPlotColumn;
extern std::vector<int> ExpPlotSelection;

class TfrmColN : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmColN(QWidget* parent = nullptr);

  // Single plot OK (also the Enter key in Edit1); stays open after the conversion message when
  // the text is not a number.
  void BitBtn1Click();
  // Multi plot OK: the ticked experiments in list order.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormActivate();
  QLineEdit* Edit1;
  QListWidget* ChartListBox1;
  std::vector<int> indexMap_;  // list row -> experiment
};
