#pragma once
// The "Compounds/Enzymes Distances" window: distance questions on the directed distance matrix of
// a finished graph analysis, opened modally by the analysis. The queries are the headless
// DistanceQueries; this window holds the choices and shows the answers.

#include <QDialog>

#include "network/graph_distances.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmDistanceForm : public QDialog {
  Q_OBJECT

 public:
  TfrmDistanceForm(DistanceQueries& queries, QWidget* parent = nullptr);

  void UpdateDistanceControls();
  bool Running() const { return running_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  void BitBtn1Click();
  void ChooseNode(QComboBox* box, int& position);

  DistanceQueries& queries_;
  int mode_ = 0;
  int from_ = 0;
  int to_ = 0;
  bool running_ = false;
  QComboBox *ComboBox1, *ComboBox2;
  QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
  QSpinBox* CSpinEdit1;
  QLineEdit* Edit1;
  QPushButton *BitBtn1, *BitBtn2;
  QCheckBox *CheckBox1, *CheckBox5, *CheckBox6, *CheckBox7;
  QListWidget* ListBox1;
  QLabel* Label1;
  QFrame* Bevel1;
  QProgressBar* CGauge1;
};

// Shows the window modally on the matrix (owner: parent); 1, or 0 when its list cannot be made.
int ShowDistanceReport(int** distances, int n, const int* entity, NameTable names, QWidget* parent);
