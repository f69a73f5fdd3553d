// Windows open within the screen's free area: one placed partly past the bottom or right edge, one
// taller than the screen and one whose size is fixed beyond it, each shown as a user's command shows
// it.
#include "platform/gui/screen_placement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

TEST(ScreenPlacement, WindowsShowWithinTheScreensFreeArea) {
  KeepWindowsWithinScreen();
  const QRect available = QApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> make;
    bool fits;  // false: the size is fixed beyond the screen, only the top left corner is shown
  };
  const Case cases[] = {
      {"placed past the bottom right corner",
       [&] {
         auto window = std::make_unique<QWidget>();
         window->resize(400, 300);
         window->move(available.right() - 100, available.bottom() - 50);
         return window;
       },
       true},
      {"a dialog taller than the screen, placed above its top",
       [&] {
         std::unique_ptr<QWidget> window = std::make_unique<QDialog>();
         window->resize(300, available.height() + 200);
         window->move(available.left() + 10, available.top() - 40);
         return window;
       },
       true},
      {"a fixed size beyond the screen",
       [&] {
         auto window = std::make_unique<QWidget>();
         window->setFixedSize(available.width() + 50, 200);
         window->move(available.left() + 30, available.bottom() - 20);
         return window;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QWidget> window = c.make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect frame = window->frameGeometry();
    if (c.fits) {
      EXPECT_TRUE(available.contains(frame))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    } else {
      EXPECT_EQ(frame.topLeft(), available.topLeft() + QPoint(0, available.height() - frame.height()));
    }
  }
}

TEST(ScreenPlacement, MoveWithinScreenKeepsTheWindowWhereItIsAsked) {
  const QRect available = QApplication::primaryScreen()->availableGeometry();
  QWidget window;
  window.resize(200, 100);
  MoveWithinScreen(&window, available.topLeft() + QPoint(40, 60));
  EXPECT_EQ(window.frameGeometry().topLeft(), available.topLeft() + QPoint(40, 60));
  MoveWithinScreen(&window, QPoint(available.right(), available.bottom()));
  EXPECT_EQ(window.frameGeometry().bottomRight(), available.bottomRight());
}

}  // namespace
