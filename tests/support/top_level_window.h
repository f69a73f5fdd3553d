#pragma once
// A window the test holds no handle to, found the way a user sees it: among the application's
// windows (tool windows and dialogs included) by its object name.

#include <QApplication>
#include <QString>
#include <QWidget>

// The window of that object name, or null when none exists.
inline QWidget* TopLevelWindow(const QString& objectName) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == objectName) return window;
  return nullptr;
}
