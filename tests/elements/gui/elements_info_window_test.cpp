// The "Model data" window on a model with elements: what its pages show and what its edits do.
#include "elements/gui/elements_info_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two compartments, with "mito" lying outside "cell", and two species whose third value names
// their compartment.
ElementLists ModelWithElements() {
  ElementLists l;
  l.compartments[ElementLists::cName] = {"cell", "mito"};
  l.compartments[ElementLists::cAlias] = {"Cell", "Mito"};
  l.compartments[ElementLists::cId] = {"1", "2"};
  l.compartments[ElementLists::cOutside] = {"", "cell"};
  l.compartments[ElementLists::cConst] = {"true", "true"};
  l.compartments[ElementLists::cUnits] = {"l", "l"};
  l.compartments[ElementLists::cSize] = {"1", "0.1"};
  l.compartments[ElementLists::cSpatialDimension] = {"3", "3"};
  const char* const glucose[] = {"glucose", "GLC",   "cell",  "0", "5",    "mM",
                                 "",        "false", "false", "0", "false"};
  const char* const atp[] = {"ATP", "ATP", "mito", "0", "2.5", "mM", "", "false", "true", "-4", "false"};
  for (int k = 0; k < ElementLists::kSpeciesLists; ++k) l.species[k] = {glucose[k], atp[k]};
  l.parameters[ElementLists::pName] = {"k1"};
  l.parameters[ElementLists::pValue] = {"0.5"};
  l.parameters[ElementLists::pUnits] = {"1/s"};
  l.parameters[ElementLists::pConstant] = {"true"};
  l.functionNames = {"mm"};
  l.functionFormulas = {"lambda(s, s/(1+s))"};
  l.algebraicFormulas = {"x - y"};
  l.assignmentVariables = {"V[1]"};
  l.assignmentFormulas = {"k1*glucose"};
  l.unitNames = {"mM", "l"};
  return l;
}

QString Cell(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString("<none>");
}

// Makes the cell current before clicking its centre, so the click handler sees the same cell as
// current and clicked.
void ClickCell(QTableWidget* grid, int row, int column) {
  grid->setCurrentCell(row, column);
  const QRect rect = grid->visualItemRect(grid->item(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

TEST(ElementsInfoWindowTest, ShowsTheModelsElementsAndStoresEdits) {
  ElementLists lists = ModelWithElements();
  TfrmElementsInfo window(lists);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), "Model data");

  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  auto* add = window.findChild<QPushButton*>("ButtonAdd");
  auto* remove = window.findChild<QPushButton*>("ButtonRemove");
  auto* rules = window.findChild<QTableWidget*>("StringGridRules");
  auto* species = window.findChild<QTableWidget*>("StringGridMetabolites");
  auto* compartments = window.findChild<QTableWidget*>("StringGridCompartment");
  auto* parameters = window.findChild<QTableWidget*>("StringGridParameter");
  auto* functions = window.findChild<QTableWidget*>("StringGridFunction");
  ASSERT_TRUE(pages && add && remove && rules && species && compartments && parameters && functions);
  EXPECT_EQ(add->text(), "Add element");
  // The window opens on the Rules page, where Add is enabled.
  EXPECT_EQ(pages->tabText(pages->currentIndex()), "Rules");
  EXPECT_TRUE(add->isEnabled());

  // One algebraic and one assignment rule give two rows; the algebraic rule is named by its
  // position.
  ASSERT_EQ(rules->rowCount(), 2);
  EXPECT_EQ(rules->horizontalHeaderItem(1)->text(), "Variable");
  EXPECT_EQ(Cell(rules, 0, 1), "ALGEBRAIC[1]");
  EXPECT_EQ(Cell(rules, 1, 2), "k1*glucose");
  EXPECT_EQ(Cell(rules, 1, 3), "ASSIGNMENT");
  EXPECT_EQ(Cell(parameters, 0, 3), "1/s");
  EXPECT_EQ(Cell(functions, 0, 2), "lambda(s, s/(1+s))");

  pages->setCurrentIndex(pages->indexOf(pages->findChild<QWidget*>("Species")));
  // Add is disabled on the Species page.
  EXPECT_FALSE(add->isEnabled());
  ASSERT_EQ(species->rowCount(), 2);
  ASSERT_EQ(species->columnCount(), 12);
  EXPECT_EQ(species->horizontalHeaderItem(11)->text(), "Alias");
  // Column 0 numbers the species from 1.
  EXPECT_EQ(Cell(species, 1, 0), "2");
  EXPECT_EQ(Cell(species, 1, 1), "ATP");
  EXPECT_EQ(Cell(species, 1, 2), "mito");
  EXPECT_EQ(Cell(species, 1, 9), "-4");

  // The compartment column offers the compartments, with the cell's own selected.
  ClickCell(species, 1, 2);
  auto* compartmentBox = window.findChild<QComboBox*>("ComboBoxC");
  ASSERT_TRUE(compartmentBox->isVisible());
  ASSERT_EQ(compartmentBox->count(), 2);
  EXPECT_EQ(compartmentBox->currentText(), "mito");
  compartmentBox->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user choice
  // would.
  emit compartmentBox->activated(0);
  // Choosing hides the box and writes the chosen compartment into the cell.
  EXPECT_FALSE(compartmentBox->isVisible());
  EXPECT_EQ(Cell(species, 1, 2), "cell");
  ClickCell(species, 0, 1);
  // Clicking a name cell shows that species' name in the label.
  EXPECT_TRUE(window.findChild<QLabel*>("StaticText1")->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("StaticText1")->text(), "glucose");

  pages->setCurrentIndex(pages->indexOf(pages->findChild<QWidget*>("Compartments")));
  // The grid's edits reach the lists only when the page changes, not when the box closes.
  EXPECT_EQ(lists.species[ElementLists::sCompartment][1], "cell");  // stored at the page change
  EXPECT_TRUE(add->isEnabled());
  ASSERT_EQ(compartments->rowCount(), 2);
  EXPECT_EQ(Cell(compartments, 1, 3), "cell");
  // The new compartment takes the lowest free name c1 and Id 3, since Ids 1 and 2 are taken;
  // column 8 repeats the name.
  add->click();
  ASSERT_EQ(compartments->rowCount(), 3);
  EXPECT_EQ(Cell(compartments, 2, 0), "3");
  EXPECT_EQ(Cell(compartments, 2, 1), "c1");
  EXPECT_EQ(Cell(compartments, 2, 2), "3");
  EXPECT_EQ(Cell(compartments, 2, 8), "c1");

  // Removing "cell" empties the compartment of the species in it.
  compartments->setCurrentCell(0, 1);
  remove->click();
  ASSERT_EQ(compartments->rowCount(), 2);
  EXPECT_EQ(Cell(compartments, 0, 1), "mito");
  // Both species now lie in "cell", the second through the edit above, so both lose their
  // compartment.
  EXPECT_EQ(Cell(species, 0, 2), "");
  EXPECT_EQ(Cell(species, 1, 2), "");

  // Closing stores the remaining grids into the lists.
  window.close();
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"mito", "c1"}));
  EXPECT_EQ(lists.species[ElementLists::sName], (StringList{"glucose", "ATP"}));
}

TEST(ElementsInfoWindowTest, AModelWithoutCompartmentsShowsTheDefaultOne) {
  ElementLists lists;
  TfrmElementsInfo window(lists);
  // The units box is filled before the window is shown, with the two default unit names.
  auto* units = window.findChild<QComboBox*>("cbUnits2");
  ASSERT_EQ(units->count(), 2);
  EXPECT_EQ(units->itemText(0), "mm");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* compartments = window.findChild<QTableWidget*>("StringGridCompartment");
  // Showing the window adds the default compartment to both the grid and the lists.
  ASSERT_EQ(compartments->rowCount(), 1);
  EXPECT_EQ(Cell(compartments, 0, 1), "Default");
  EXPECT_EQ(Cell(compartments, 0, 7), "3");
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"Default"}));
}

}  // namespace

namespace {

// A compartment name with a byte above 127 must come back into the lists as that same single byte
// after being shown and chosen.
TEST(ElementsInfoWindowTest, ChoicesAndEditsKeepTheBytesOfLatin1Texts) {
  ElementLists lists;
  // The same name in every compartment list, so whichever list a column shows, the byte is
  // present.
  for (auto& list : lists.compartments) list = {"Zell\xe9"};
  for (auto& list : lists.species) list = {"x"};
  TfrmElementsInfo window(lists);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* species = window.findChild<QTableWidget*>("StringGridMetabolites");
  EXPECT_EQ(Cell(species, 0, 1), "x");
  ClickCell(species, 0, 2);
  auto* box = window.findChild<QComboBox*>("ComboBoxC");
  ASSERT_EQ(box->count(), 1);
  // The box shows the byte read as Latin-1.
  EXPECT_EQ(box->itemText(0), QString::fromLatin1("Zell\xe9"));
  box->setCurrentIndex(0);
  emit box->activated(0);
  window.close();
  // Both the chosen compartment and the stored compartment list keep the original byte, not a
  // multi-byte form.
  EXPECT_EQ(lists.species[ElementLists::sCompartment], (StringList{"Zell\xe9"}));
  EXPECT_EQ(lists.compartments[ElementLists::cName], (StringList{"Zell\xe9"}));
}

}  // namespace
