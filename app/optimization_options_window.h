#pragma once
// "Tembrel's Optimization Options": the terms of the fitter's combined objective, their weights,
// the FBA constraint penalty and three switches. Made once at start-up, shown modeless by the
// fitter page's "Advanced Options ..."; the weights are stored whenever it closes.

#include <QWidget>

class QCheckBox;
class QLineEdit;

class TOptionsForm : public QWidget {
  Q_OBJECT

 public:
  explicit TOptionsForm(QWidget* parent = nullptr);

  void FormShow();
  void OKClick();
  // Stores Edit1..Edit6 in order; the first text that is not a number stops it after its message,
  // the values before it stay stored.
  bool ReadWeights();
  void UpdateEditStates();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QCheckBox* boxes_[8];
  QLineEdit* edits_[6];
};
