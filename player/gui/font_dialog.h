#pragma once
// The font list window: the TrueType font files of the program folder's "Fonts" folder in a list;
// clicking one copies its name into the edit above. The player makes it at start and keeps it
// hidden.

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmGLFontDialog : public QWidget {
 public:
  explicit TfrmGLFontDialog(QWidget* owner = nullptr);

  // The program folder's "Fonts" folder.
  static QString FontsFolder();
  // Lists the ".ttf" files of folder (name and extension, by name); a missing folder lists none.
  void FillList(const QString& folder = FontsFolder());
  void ListBox1Click();

  QLineEdit* Edit1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* Button1 = nullptr;
};
