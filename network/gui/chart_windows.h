#pragma once
// The network chart windows: the reaction-based chart ("frmMChartRB"), the compound-based chart
// ("frmMChart") and the pathway view ("frmMChartPV"), drawn with QGraphicsScene from the headless
// NetworkChart, with a small editor (move, rename, delete, connect) and "Save as matrix".

#include <QWidget>

#include "network/network_charts.h"

class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrmNetworkChart : public QWidget {
  Q_OBJECT

 public:
  // Builds the chart of the open model's network (once: later model changes are not followed).
  explicit TfrmNetworkChart(ChartKind kind, QWidget* parent = nullptr);

  const NetworkChart& Chart() const { return chart_; }
  QGraphicsScene* Scene() const { return scene_; }

  void EditClick();  // shows or hides the editor
  void SaveClick();  // "Save as matrix"
  // The editor's commands on the selected shapes (in the order they were selected).
  void RenameClick();
  void DeleteClick();
  void ConnectClick();
  // Selects a shape as a click would (tests and the scene's selection).
  void SelectShape(int shape, bool add = false);

 private:
  void Redraw();
  void TakePositions();
  std::vector<int> Selected() const;

  NetworkChart chart_;
  QGraphicsScene* scene_;
  QGraphicsView* Tree1;
  QPushButton *EditButton, *SaveButton;
  QWidget* ChartEditor;
  QLineEdit* ShapeText;
  std::vector<int> selection_;
};

// "Reaction layot", "Compound Layout", "Pathway Layout": a new window, shown without waiting.
TfrmNetworkChart* ShowNetworkChart(ChartKind kind);
