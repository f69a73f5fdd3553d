#include "platform/gui/screen_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QScreen* ScreenOf(const QWidget* window) {
  if (QScreen* screen = window->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

// A window's own kinds; menus, tool tips and splash screens place themselves.
bool PlacedHere(const QWidget* window) {
  if (!window->isWindow()) return false;
  const Qt::WindowType type = window->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

class ScreenKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Sent before the window is mapped, so it appears where it is kept.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (PlacedHere(widget)) KeepWithinScreen(widget);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void MoveWithinScreen(QWidget* window, const QPoint& position) {
  if (!window) return;
  QScreen* screen = ScreenOf(window);
  if (!screen || window->isMaximized() || window->isFullScreen()) return;
  const QRect available = screen->availableGeometry();
  // The frame around the client area, as far as the window system has told it.
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  const int frameWidth = frame.width() - client.width();
  const int frameHeight = frame.height() - client.height();
  const QSize room(available.width() - frameWidth, available.height() - frameHeight);
  if (client.width() > room.width() || client.height() > room.height())
    window->resize(std::min(client.width(), std::max(room.width(), 1)),
                   std::min(client.height(), std::max(room.height(), 1)));
  // A window still larger than the screen (its size is fixed) shows its top left corner.
  const QSize size = window->frameGeometry().size();
  const int x = std::max(available.left(), std::min(position.x(), available.right() + 1 - size.width()));
  const int y = std::max(available.top(), std::min(position.y(), available.bottom() + 1 - size.height()));
  if (x != frame.left() || y != frame.top()) window->move(x, y);
}

void KeepWithinScreen(QWidget* window) {
  if (window) MoveWithinScreen(window, window->frameGeometry().topLeft());
}

void KeepWindowsWithinScreen() {
  static QPointer<ScreenKeeper> keeper;
  if (keeper || !qApp) return;
  keeper = new ScreenKeeper(qApp);
  qApp->installEventFilter(keeper);
}
