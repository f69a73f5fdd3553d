/*
 * Builds the modeless find dialog in code, with a text field, a default "Find Next" button and two
 * option check boxes; Find Next only calls the owner's onFind.
 */
#include "app/find_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FindDialog::FindDialog(const QString& objectName, QWidget* parent) : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle("Find");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Find what:"));
  text_ = new QLineEdit;
  text_->setObjectName("FindText");
  row->addWidget(text_, 1);
  auto* next = new QPushButton("Find Next");
  next->setObjectName("FindNext");
  next->setDefault(true);
  row->addWidget(next);
  layout->addLayout(row);
  wholeWord_ = new QCheckBox("Match whole word only");
  wholeWord_->setObjectName("WholeWord");
  matchCase_ = new QCheckBox("Match case");
  matchCase_->setObjectName("MatchCase");
  layout->addWidget(wholeWord_);
  layout->addWidget(matchCase_);
  // An unset onFind is skipped, since calling an empty std::function throws.
  connect(next, &QPushButton::clicked, this, [this] {
    if (onFind) onFind();
  });
}

std::string FindDialog::findText() const {
  return text_->text().toUtf8().toStdString();
}

// The braces fill FindOptions in its member order, match case before whole word.
FindOptions FindDialog::options() const {
  return {matchCase_->isChecked(), wholeWord_->isChecked()};
}
