#pragma once
// The main window's diagram commands: "Run visualizer" opens the diagram editor window.

class QWidget;

// Connects the "Run visualizer" button (btnViewOpenGLExample) below the window, when it has one.
void ConnectDiagramCommands(QWidget& mainWindow);
// "Run visualizer": the editor window, made when there is none, shown and painted once.
void btnViewOpenGLExampleClick();
