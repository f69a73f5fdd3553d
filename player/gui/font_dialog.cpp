#include "player/gui/font_dialog.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/folders.h"

TfrmGLFontDialog::TfrmGLFontDialog(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("frmGLFontDialog"));
  setWindowTitle(QString());
  setGeometry(336, 280, 502, 323);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(24, 24, 121, 21);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(24, 48, 121, 233);
  Button1 = new QPushButton(this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(184, 256, 75, 25);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  FillList();
}

QString TfrmGLFontDialog::FontsFolder() {
  return QString::fromStdString(ProgramFolder()) + QStringLiteral("/Fonts");
}

void TfrmGLFontDialog::FillList(const QString& folder) {
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) ListBox1->addItem(name);
}

void TfrmGLFontDialog::ListBox1Click() {
  if (QListWidgetItem* item = ListBox1->currentItem()) Edit1->setText(item->text());
}
