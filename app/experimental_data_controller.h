#pragma once
// The page "Experimental Data" and the grids' shared pop-up menu: opening and saving the data file,
// "Plot" of chosen experiments beside their simulation, the data test, and the clipboard commands of
// the grid the menu acts on.

#include <QObject>

#include <functional>

#include "app/feature_context.h"

class QAbstractItemView;
class QMenu;

// What the page's commands need of other features.
struct ExperimentalDataHooks {
  // The "no model" message; false when no model is open.
  std::function<bool(const char* text)> guard;
  // The window's bracket around a command that computes.
  std::function<void()> beginRun;
  std::function<void()> endRun;
  // Writes the experimental data file; false after the message when it cannot be written.
  std::function<bool()> writeExperimentalData;
};

class ExperimentalDataController : public QObject {
  Q_OBJECT

 public:
  ExperimentalDataController(FeatureContext context, ExperimentalDataHooks hooks, QObject* parent = nullptr);

  void OpenDataFile();          // BitBtn1
  void SaveDataFile();          // BitBtn12
  void PlotExperiments();       // BitBtn15
  void TestExperimentalData();  // Button10 "TCfE"

  // The pop-up menu's Cut (N2), Copy (N8), Insert (N9) and Delete (N10) on PopupGrid().
  void CutPopupGridSelection();
  void CopyPopupGridSelection();
  void PasteIntoPopupGrid();
  void ClearPopupGridSelection();
  // The grid the pop-up menu acts on by the active page (null on the other pages).
  QAbstractItemView* PopupGrid() const;
  void CopyGridSelection(QAbstractItemView* grid);
  void ClearGridSelection(QAbstractItemView* grid);
  void CutGridSelection(QAbstractItemView* grid);
  void PasteIntoGrid(QAbstractItemView* grid);
  // Selects the experiments that hold points (the grid's corner cell).
  void SelectExperimentBlock();
  // Gives a grid of "Edit and View" the pop-up menu.
  void AttachGridPopupMenu(QAbstractItemView* grid);

 private:
  FeatureContext context_;
  ExperimentalDataHooks hooks_;
  QMenu* PopupMenu1 = nullptr;
};
