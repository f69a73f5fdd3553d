#pragma once
// The "Model data" window: the model's element lists in grids, with the species and compartment
// grids editable in place. It moves texts between the widgets and the headless ElementLists, which
// holds the lists and the grid rules. Edits reach the lists when the page changes, a compartment
// is removed or the window closes; after the model file replaced the lists, call ShowCompartments
// and ShowSpecies (ElementsModelData::SetListsChanged) so stale grids never overwrite them.

#include <QDialog>

#include "elements/element_lists.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TfrmElementsInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmElementsInfo(ElementLists& lists, QWidget* parent = nullptr);

  ElementLists& Lists() { return lists_; }

  void ShowSpecies();
  void ShowCompartments();
  void ShowParameters();
  void ShowFunctions();
  void ShowRules();
  // Copies the species and compartment grids back into the lists.
  void StoreGrids();
  void FillUnitBoxes();
  void RefreshCompartmentBoxes();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  void FormClose();
  void PageControl1Change();
  void ButtonAddClick();
  void ButtonRemoveClick();
  void StringGridMetabolitesClick(int row, int column);
  void StringGridCompartmentClick(int row, int column);
  // A box's choice goes into the current cell of its grid; then the box hides.
  void BoxChosen(QComboBox* box, QTableWidget* grid);
  void ShowOverCell(QWidget* box, QTableWidget* grid);
  bool OnPage(const char* caption) const;

  ElementLists& lists_;
  QWidget* Panel1;
  QPushButton* ButtonAdd;
  QPushButton* ButtonRemove;
  QTabWidget* PageControl1;
  QTableWidget* StringGridMetabolites;
  QTableWidget* StringGridCompartment;
  QTableWidget* StringGridParameter;
  QTableWidget* StringGridRules;
  QTableWidget* StringGridFunction;
  QComboBox* ComboBoxM;
  QComboBox* ComboBoxC;
  QLabel* StaticText1;
  QComboBox* cbUnits1;
  QComboBox* ComboBoxOutside;
  QComboBox* ComboBoxConstC;
  QComboBox* cbUnits2;
};
