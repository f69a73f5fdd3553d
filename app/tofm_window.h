#pragma once
// "Choose the type of New Model": the model type of File/New. Closing it in any way stores the
// combo box's item index as the new model's type.

#include <QDialog>

class QComboBox;

class TfrmTOfM : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmTOfM(QWidget* parent = nullptr);
  // Shows `made` modally (the one made at start-up), or a new one over parent when there is none,
  // and stores the choice.
  static void Choose(TfrmTOfM* made, QWidget* parent);

 protected:
  void done(int result) override;

 private:
  QComboBox* ComboBox4;
};
