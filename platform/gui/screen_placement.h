#pragma once
// Windows open within the screen's available geometry (the desktop without its panels), so that no
// part of a window, its buttons included, lies beyond an edge where the user cannot reach it.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top left corner of a frame of the given size as near to `wanted` as lies within `area`; a
// frame larger than the area keeps its top left corner in it.
QPoint PlaceWithin(const QRect& area, const QSize& frame, const QPoint& wanted);
// Moves (and, where its size may change, shrinks) a window so that its frame lies within `area`,
// as near to `position` (the frame's top left corner) as the area allows. Maximized and
// full-screen windows are left as they are.
void MoveWithinArea(QWidget* window, const QPoint& position, const QRect& area);
// The same within the available geometry of the window's screen.
void MoveWithinScreen(QWidget* window, const QPoint& position);
// Keeps a window where it is, as far as its screen allows.
void KeepWithinScreen(QWidget* window);
// The available geometry of the window's screen (of the primary screen while it has none).
QRect AvailableScreenArea(const QWidget* window);
// From now on every window of the application is kept within its screen each time it is shown,
// and once more with its whole frame when it first appears.
void KeepWindowsWithinScreen();
