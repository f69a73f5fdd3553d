// The font list window: the ".ttf" files of its folder, and a click copies a name into the edit.
#include "player/gui/font_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "support/test_environment.h"

namespace {

TEST(PlayerFontDialog, ListsTheFontFilesAndCopiesTheClickedName) {
  const std::string dir = testenv::MakeTempDir("fonts");
  for (const char* name : {"b.ttf", "A.TTF", "c.otf", "notes.txt"}) testenv::WriteFile(dir + "/" + name, "x");
  TfrmGLFontDialog window;
  auto* list = window.findChild<QListWidget*>(QStringLiteral("ListBox1"));
  auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
  ASSERT_TRUE(list && edit);
  list->clear();
  window.FillList(QString::fromStdString(dir));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "A.TTF");
  EXPECT_EQ(list->item(1)->text(), "b.ttf");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect second = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(edit->text(), "b.ttf");

  list->clear();
  window.FillList(QString::fromStdString(dir + "/missing"));
  EXPECT_EQ(list->count(), 0);
}

}  // namespace
