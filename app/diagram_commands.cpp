#include "app/diagram_commands.h"

#include <QAbstractButton>
#include <QWidget>

#include "diagram/editor/editor_window.h"

void ConnectDiagramCommands(QWidget& mainWindow) {
  if (auto* button = mainWindow.findChild<QAbstractButton*>("btnViewOpenGLExample"))
    QObject::connect(button, &QAbstractButton::clicked, &mainWindow, [] { btnViewOpenGLExampleClick(); });
}

void btnViewOpenGLExampleClick() {
  // The layouts of the open model follow once the window has painted.
  OpenDiagramEditor();
}
