#pragma once
// The "Graph Analysis" window: the options of the graph analysis, the cofactor list, the report
// and matrix file names, and ANALYZE/STOP with the progress display. The analysis itself is the
// headless AnalyzeGraph; this window moves options between its controls and GraphOptions.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TGraphForm : public QWidget {
  Q_OBJECT

 public:
  explicit TGraphForm(QWidget* parent = nullptr);

  void UpdateGraphControls();
  // Reads "cofactors.in" of the program folder into ComboBox1 and CofactorList; 1 on success or
  // an empty file, 0 when the file is missing.
  int LoadCofactors();
  void ClearCofactors();
  bool Running() const { return running_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BitBtn1Click();
  void OptionClicked();
  void FormShow();

  bool running_ = false;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
      *CheckBox9, *CheckBox10, *CheckBox11, *CheckBox12, *CheckBox13, *CheckBox14, *CheckBox15;
  QSpinBox *CSpinEdit1, *CSpinEdit2, *CSpinEdit3;
  QComboBox* ComboBox1;
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
  QLineEdit* Edit1;
  QLabel* Label1;
  QFrame* Bevel1;
  QProgressBar* CGauge1;
};
