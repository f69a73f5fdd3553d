#pragma once
// The "Compounds/Reactions Report" window: which reports to write and where, the file names, and
// REPORT/STOP with the progress display over the headless reports.

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TreportsForm : public QWidget {
  Q_OBJECT

 public:
  explicit TreportsForm(QWidget* parent = nullptr);

  void UpdateReportControls();
  bool Running() const { return running_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BitBtn1Click();
  void OptionClicked();

  bool running_ = false;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
      *CheckBox9, *CheckBox10, *CheckBox11, *CheckBox12;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  QPushButton* BitBtn1;
  QLabel* Label1;
  QFrame* Bevel1;
  QProgressBar* CGauge1;
};
