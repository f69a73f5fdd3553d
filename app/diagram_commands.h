#pragma once
// The main window's diagram commands: "Run visualizer" opens the diagram editor window and lays
// the open model out on it; "Extract matrix from canvas" builds the network of an empty model from
// the diagram's combine arrows and generates the model texts.

#include <QObject>
#include <QPointer>
#include <functional>

#include "diagram/binding.h"

class QWidget;
class TfrmGLMain;

// What "Extract matrix from canvas" needs of the main window: the model shown on its controls, and
// the metabolic model's texts generated from the new network.
struct DiagramCommandHooks {
  std::function<void()> modelToForm;
  std::function<void()> createMetaboliteTexts;  // right-hand sides, pools, initial values
};

// The diagram commands of one main window, a child of it, and the editor window they opened.
class DiagramCommands : public QObject {
  Q_OBJECT

 public:
  DiagramCommands(QWidget& mainWindow, DiagramCommandHooks hooks);

  // "Run visualizer": the editor window, made when there is none, shown and painted once; then the
  // open model's layout by the page's choice.
  void RunVisualizer();
  // The editor window, made when there is none, shown and painted once; null when it was closed
  // before its first paint.
  TfrmGLMain* OpenEditor();
  // The editor window these commands opened; null when there is none or it has closed.
  TfrmGLMain* Editor() const;
  // "Extract matrix from canvas": nothing when the model's network is not empty or there is no
  // editor window.
  void ExtractMatrixFromCanvas();

 private:
  QWidget& mainWindow_;
  DiagramCommandHooks hooks_;
  QPointer<TfrmGLMain> editor_;
};

// Connects "Run visualizer" (btnViewOpenGLExample) below the window, when it has it, and "Extract
// matrix from canvas" (Button13) when the hooks are given too. The commands live as long as the
// window.
DiagramCommands& ConnectDiagramCommands(QWidget& mainWindow, DiagramCommandHooks hooks = {});

// The values of the page "Visualization" the layouts read.
struct DiagramLayoutSettings {
  bool arrows = true;   // "Select type of visualization": "Arrows" (else "Bars")
  double x0 = 0;        // "Begin point" X0
  double y0 = 600;      // "Begin point" Y0
  double height = 100;  // "Size combine arrow" Height
  double width = 150;   // "Size combine arrow" Width
};
// The page's values when the window shows the page's controls, else the page's defaults.
DiagramLayoutSettings ReadDiagramLayoutSettings(const QWidget* mainWindow);

// The open model's network on the diagram of the editor window: a labelled bar per compound and
// per reaction, or a combine arrow per reaction, every label inside the canvas and clear of the
// others (the canvas grows when the model needs more room). Nothing without an editor window.
void LayoutTextBoxes(TfrmGLMain* editor, const DiagramLayoutSettings& settings);
void LayoutReactionArrows(TfrmGLMain* editor, const DiagramLayoutSettings& settings);
// The largest circle the player draws round a species label ("RC", at most 1000).
int PlayerCircleRadius(const IxmlGLShema& root);
