#pragma once
// The find dialog of the main window's two searches: a text, "Match case", "Whole word" and
// "Find Next", shown modeless; each Find Next asks the owner to search once more.

#include <QDialog>

#include <functional>

#include "app/form/find_commands.h"

class QCheckBox;
class QLineEdit;

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(const QString& objectName, QWidget* parent);
  std::string findText() const;
  FindOptions options() const;
  std::function<void()> onFind;  // OnFind

 private:
  QLineEdit* text_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWord_;
};
