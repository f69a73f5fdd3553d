#pragma once
// Windows open within the screen's available geometry (the desktop without its panels), so that no
// part of a window, its buttons included, lies beyond an edge where the user cannot reach it.

class QPoint;
class QWidget;

// Moves (and, where its size may change, shrinks) a window so that its frame lies within the
// available geometry of its screen. Maximized and full-screen windows are left as they are.
void KeepWithinScreen(QWidget* window);
// Places a window's frame at `position`, as near to it as the screen allows.
void MoveWithinScreen(QWidget* window, const QPoint& position);
// From now on every window of the application is kept within its screen each time it is shown.
void KeepWindowsWithinScreen();
