#pragma once
// The About box: "Velmora.txt" of the program folder, the project's name and the maker's address.

#include <QDialog>

class QTextEdit;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  // A new About box, or nullptr after telling the user that "Velmora.txt" cannot be read.
  static TfrmAbout* Create(QWidget* parent = nullptr);

 private:
  TfrmAbout(const QString& text, QWidget* parent);
  QTextEdit* reAbout;
};
