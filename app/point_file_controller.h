#pragma once
// The 3D surface commands of the ODE, explicit and implicit pages ("result.plt"), "Save data for
// animation" (the visualization data file the player reads) and the view resolution of the open
// diagram.

#include <QObject>

#include <functional>

#include "app/feature_context.h"

class TfrmGLMain;

// What the point-file commands need of other features: the solver commands each slice runs, and
// the diagram editor window whose canvas the view resolution sizes (null when none is open).
struct PointFileHooks {
  std::function<void()> solveOde;
  std::function<void()> solveExplicit;
  std::function<void()> solveImplicit;
  std::function<TfrmGLMain*()> diagramEditor;
};

class PointFileController : public QObject {
  Q_OBJECT

 public:
  PointFileController(FeatureContext context, PointFileHooks hooks, QObject* parent = nullptr);

  // One surface of the ODE page (mode 1) or of the explicit page (mode 2): a run per slice.
  void RunPlot3D(int mode);
  void RunOdeSurface();         // Button16
  void RunExplicitSurface();    // Button19
  void RunImplicitSlice();      // Button17: one implicit run appended as a slice
  void StartImplicitSurface();  // Button18: a new surface file of the entered sizes
  void SaveAnimationData();     // Button15
  void ChangeViewResolution();  // ComboBox7

 private:
  FeatureContext context_;
  PointFileHooks hooks_;
};
