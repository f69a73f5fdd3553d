/*
 * Builds the "Model data" dialog and moves texts between its Qt grids and ElementLists. Each Show
 * method copies its grid into GridCells with ToCells, lets ElementLists fill those cells, and
 * writes them back with FromCells; StoreGrids goes the other way for the species and compartment
 * grids. Cells and combo items keep the encoding or the bytes of their text, so a text is encoded
 * back the way it was decoded. A click on a species or compartment column puts a combo box or a
 * label over the current cell, and a choice in a box is written into that cell.
 */
#include "elements/gui/elements_info_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/text_encoding.h"

namespace {

// Each cell remembers the encoding its text was shown in, so an edit goes back the same way.
constexpr int kEncodingRole = Qt::UserRole;
constexpr int kMinimumColumnWidth = 10;
constexpr int kColumnMargin = 5;

QString Show(const std::string& bytes) {
  return DecodeText(bytes);
}

std::string Bytes(const QString& text, TextEncoding encoding) {
  // A character Latin-1 cannot hold makes the cell UTF-8 rather than losing the edit.
  if (auto bytes = EncodeText(text, encoding)) return *bytes;
  return text.toStdString();
}

// A missing item reads as an empty string. An item that lacks the encoding role is encoded as
// UTF-8.
std::string CellBytes(const QTableWidgetItem* item) {
  if (item == nullptr) return std::string();
  const QVariant encoding = item->data(kEncodingRole);
  return Bytes(item->text(),
               encoding.isValid() ? static_cast<TextEncoding>(encoding.toInt()) : TextEncoding::Utf8);
}

// The cell's existing item is reused, so its other data stays. The encoding is detected from the
// bytes and stored next to the text, so that CellBytes can turn the edited text back into bytes.
void SetCell(QTableWidget* grid, int row, int column, const std::string& bytes) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(Show(bytes));
  item->setData(kEncodingRole, static_cast<int>(DetectTextEncoding(bytes)));
}

// Columns are widened to fit their texts, never narrowed.
void WidenColumn(QTableWidget* grid, int column, const QString& text) {
  // With a text 40 px wide, wanted is 45, so a 30 px column grows to 45 and a 60 px column stays
  // at 60. An empty text gives max(10, 5) = 10.
  const int wanted =
      std::max(kMinimumColumnWidth, grid->fontMetrics().horizontalAdvance(text) + kColumnMargin);
  if (grid->columnWidth(column) < wanted) grid->setColumnWidth(column, wanted);
}

// Row 0 of the cells is the header row, column 0 the row numbers.
GridCells ToCells(const QTableWidget* grid) {
  // The cells have one row more than the grid so that row 0 can hold the headers, and every row
  // has the grid's column count. Header texts are taken as UTF-8, not through CellBytes.
  GridCells cells(static_cast<size_t>(grid->rowCount()) + 1,
                  StringList(static_cast<size_t>(grid->columnCount())));
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QTableWidgetItem* header = grid->horizontalHeaderItem(c);
    cells[0][static_cast<size_t>(c)] = header ? header->text().toStdString() : std::string();
    for (int r = 0; r < grid->rowCount(); ++r)
      cells[static_cast<size_t>(r) + 1][static_cast<size_t>(c)] = CellBytes(grid->item(r, c));
  }
  return cells;
}

// The header row sets the column count and the header labels, and cell row r becomes grid row r -
// 1: four cell rows give three grid rows. Columns are widened first for their headers, then for
// each cell.
void FromCells(QTableWidget* grid, const GridCells& cells) {
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  grid->setColumnCount(columns);
  grid->setRowCount(static_cast<int>(cells.size()) - 1);
  QStringList headers;
  for (const auto& text : cells[0]) headers << QString::fromStdString(text);
  grid->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < columns; ++c) WidenColumn(grid, c, headers[c]);
  for (size_t r = 1; r < cells.size(); ++r) {
    for (int c = 0; c < columns; ++c) {
      SetCell(grid, static_cast<int>(r) - 1, c, cells[r][static_cast<size_t>(c)]);
      WidenColumn(grid, c, grid->item(static_cast<int>(r) - 1, c)->text());
    }
  }
}

// Box items carry the bytes they show, so a choice puts back exactly the listed text.
void AddByteItem(QComboBox* box, const std::string& bytes) {
  // The exact bytes go in as the item's data, so the bytes do not depend on how the text was
  // shown.
  box->addItem(Show(bytes), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ChosenBytes(const QComboBox* box) {
  const QVariant bytes = box->currentData();
  // When there is no item data, for example with no current item, the box's current text is taken
  // as UTF-8.
  if (bytes.isValid()) return bytes.toByteArray().toStdString();
  return box->currentText().toStdString();
}

// Editable grids open a cell on a double click or the edit key and let the user move columns; the
// other grids take no edits. The row header is hidden because the cells bring their own row-number
// column.
QTableWidget* MakeGrid(const char* name, bool editable) {
  auto* grid = new QTableWidget;
  grid->setObjectName(name);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setSectionsMovable(editable);
  grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
  return grid;
}

// Each box is a child of its grid's page rather than of the grid, and it starts hidden until
// ShowOverCell places it.
QComboBox* MakeBox(const char* name, QWidget* over, const StringList& items = {}) {
  auto* box = new QComboBox(over);
  box->setObjectName(name);
  for (const auto& item : items) AddByteItem(box, item);
  box->hide();
  return box;
}

// The header of a grid column (1-based), or nothing for the row-number column.
const std::string* HeaderOf(int column, const StringList& headers) {
  return column >= 1 && static_cast<size_t>(column) <= headers.size()
             ? &headers[static_cast<size_t>(column) - 1]
             : nullptr;
}

}  // namespace

TfrmElementsInfo::TfrmElementsInfo(ElementLists& lists, QWidget* parent) : QDialog(parent), lists_(lists) {
  setObjectName("frmElementsInfo");
  setWindowTitle("Model data");
  resize(760, 480);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  ButtonAdd = new QPushButton("Add element", Panel1);
  ButtonAdd->setObjectName("ButtonAdd");
  ButtonRemove = new QPushButton("Remove", Panel1);
  ButtonRemove->setObjectName("ButtonRemove");
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->addWidget(ButtonAdd);
  panelLayout->addWidget(ButtonRemove);
  panelLayout->addStretch();

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // OnPage later finds a page by its tab text, so the captions given here must match the texts
  // compared there.
  auto page = [&](const char* caption, QTableWidget* grid) {
    auto* widget = new QWidget;
    widget->setObjectName(caption);
    auto* layout = new QVBoxLayout(widget);
    if (grid) layout->addWidget(grid);
    PageControl1->addTab(widget, caption);
    return widget;
  };
  StringGridMetabolites = MakeGrid("StringGridMetabolites", true);
  StringGridCompartment = MakeGrid("StringGridCompartment", true);
  StringGridParameter = MakeGrid("StringGridParameter", false);
  StringGridRules = MakeGrid("StringGridRules", false);
  StringGridFunction = MakeGrid("StringGridFunction", false);
  QWidget* speciesPage = page("Species", StringGridMetabolites);
  QWidget* compartmentPage = page("Compartments", StringGridCompartment);
  page("Parameters", StringGridParameter);
  QWidget* rulesPage = page("Rules", StringGridRules);
  page("Functions", StringGridFunction);
  page("Reactions", nullptr);
  page("Events", nullptr);
  page("Units", nullptr);
  PageControl1->setCurrentWidget(rulesPage);

  // ComboBoxC and ComboBoxOutside start empty and get the compartment names from
  // RefreshCompartmentBoxes or StoreGrids.
  ComboBoxM = MakeBox("ComboBoxM", speciesPage, {"true", "false"});
  ComboBoxC = MakeBox("ComboBoxC", speciesPage);
  StaticText1 = new QLabel(speciesPage);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setAutoFillBackground(true);
  StaticText1->hide();
  cbUnits1 = MakeBox("cbUnits1", speciesPage);
  ComboBoxOutside = MakeBox("ComboBoxOutside", compartmentPage);
  ComboBoxConstC = MakeBox("ComboBoxConstC", compartmentPage, {"true", "false"});
  cbUnits2 = MakeBox("cbUnits2", compartmentPage);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(PageControl1);

  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  connect(ButtonRemove, &QPushButton::clicked, this, [this] { ButtonRemoveClick(); });
  connect(StringGridMetabolites, &QTableWidget::cellClicked, this,
          [this](int row, int column) { StringGridMetabolitesClick(row, column); });
  connect(StringGridCompartment, &QTableWidget::cellClicked, this,
          [this](int row, int column) { StringGridCompartmentClick(row, column); });
  // Each box writes its choice into the grid of its own page.
  for (QComboBox* box : {ComboBoxM, ComboBoxC, cbUnits1})
    connect(box, &QComboBox::activated, this, [this, box] { BoxChosen(box, StringGridMetabolites); });
  for (QComboBox* box : {ComboBoxOutside, ComboBoxConstC, cbUnits2})
    connect(box, &QComboBox::activated, this, [this, box] { BoxChosen(box, StringGridCompartment); });

  // The unit boxes are filled only here. A later change to unitNames shows only after a new call
  // to FillUnitBoxes.
  FillUnitBoxes();
}

bool TfrmElementsInfo::OnPage(const char* caption) const {
  return PageControl1->tabText(PageControl1->currentIndex()) == caption;
}

void TfrmElementsInfo::ShowSpecies() {
  // The grid's present cells go in, so cells that the lists do not reach keep their text.
  GridCells cells = ToCells(StringGridMetabolites);
  lists_.FillSpeciesGrid(cells);
  FromCells(StringGridMetabolites, cells);
}

void TfrmElementsInfo::ShowCompartments() {
  GridCells cells = ToCells(StringGridCompartment);
  lists_.FillCompartmentGrid(cells);
  FromCells(StringGridCompartment, cells);
}

void TfrmElementsInfo::ShowParameters() {
  GridCells cells = ToCells(StringGridParameter);
  lists_.FillParameterGrid(cells);
  FromCells(StringGridParameter, cells);
}

void TfrmElementsInfo::ShowFunctions() {
  GridCells cells = ToCells(StringGridFunction);
  lists_.FillFunctionGrid(cells);
  FromCells(StringGridFunction, cells);
}

void TfrmElementsInfo::ShowRules() {
  GridCells cells = ToCells(StringGridRules);
  lists_.FillRuleGrid(cells);
  FromCells(StringGridRules, cells);
}

// Storing rebuilds the compartment boxes from the stored names, so an added or renamed compartment
// can be chosen. Unlike RefreshCompartmentBoxes, it leaves the current index as the refill sets
// it.
void TfrmElementsInfo::StoreGrids() {
  lists_.StoreSpeciesGrid(ToCells(StringGridMetabolites));
  lists_.StoreCompartmentGrid(ToCells(StringGridCompartment));
  ComboBoxC->clear();
  ComboBoxOutside->clear();
  for (const auto& name : lists_.compartments[ElementLists::cName]) {
    AddByteItem(ComboBoxC, name);
    AddByteItem(ComboBoxOutside, name);
  }
}

void TfrmElementsInfo::FillUnitBoxes() {
  cbUnits1->clear();
  cbUnits2->clear();
  for (const auto& name : lists_.unitNames) {
    AddByteItem(cbUnits1, name);
    AddByteItem(cbUnits2, name);
  }
}

// Clearing the index keeps a box from showing a name of its own. ShowOverCell then picks the item
// that matches the cell.
void TfrmElementsInfo::RefreshCompartmentBoxes() {
  ComboBoxC->clear();
  ComboBoxOutside->clear();
  for (const auto& name : lists_.compartments[ElementLists::cName]) {
    AddByteItem(ComboBoxC, name);
    AddByteItem(ComboBoxOutside, name);
  }
  ComboBoxC->setCurrentIndex(-1);
  ComboBoxOutside->setCurrentIndex(-1);
}

void TfrmElementsInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Storing before QDialog::done keeps the edits whether the dialog is accepted or rejected.
void TfrmElementsInfo::done(int result) {
  FormClose();
  QDialog::done(result);
}

// Every grid is refilled from the lists each time the window is shown.
void TfrmElementsInfo::FormShow() {
  ShowSpecies();
  ShowCompartments();
  ShowParameters();
  ShowFunctions();
  ShowRules();
  const bool species = OnPage("Species");
  ButtonAdd->setEnabled(!species);
  ButtonRemove->setEnabled(!species);
  RefreshCompartmentBoxes();
}

void TfrmElementsInfo::FormClose() {
  StoreGrids();
}

// Storing on every page change sends the edits of the page just left to the lists before any other
// step reads them.
void TfrmElementsInfo::PageControl1Change() {
  const bool compartments = OnPage("Compartments");
  ButtonAdd->setEnabled(compartments);
  ButtonRemove->setEnabled(compartments);
  StoreGrids();
}

void TfrmElementsInfo::ButtonAddClick() {
  StringGridCompartment->viewport()->update();
  if (!OnPage("Compartments")) return;
  const GridCells cells = ToCells(StringGridCompartment);
  // With three compartments the cells have four rows, so row is 4. NewCompartmentRow then treats
  // rows 1 to 3 as the others, the grid grows to four rows, and the new values land in grid row 3.
  const int row = static_cast<int>(cells.size());  // the new last row, counted with the header row
  const StringList values = lists_.NewCompartmentRow(cells, row);
  StringGridCompartment->setRowCount(row);
  // Values beyond the grid's column count are dropped.
  for (int c = 0; c < static_cast<int>(values.size()) && c < StringGridCompartment->columnCount(); ++c) {
    SetCell(StringGridCompartment, row - 1, c, values[static_cast<size_t>(c)]);
    WidenColumn(StringGridCompartment, c, StringGridCompartment->item(row - 1, c)->text());
  }
}

void TfrmElementsInfo::ButtonRemoveClick() {
  ComboBoxOutside->hide();
  ComboBoxConstC->hide();
  // The grids are stored first, so unsaved edits are in the lists before RemoveCompartment changes
  // them and ShowCompartments refills the grid from them.
  StoreGrids();
  if (!OnPage("Compartments")) return;
  // The grid row is 0-based and the compartment index 1-based. With no current row, r is 0, which
  // names no compartment.
  const int r = StringGridCompartment->currentRow() + 1;
  if (!lists_.RemoveCompartment(r)) return;
  ShowCompartments();
  RefreshCompartmentBoxes();
  // The species grid is refilled because species that named the removed compartment now have an
  // empty compartment.
  ShowSpecies();
}

void TfrmElementsInfo::StringGridMetabolitesClick(int row, int column) {
  ComboBoxM->hide();
  ComboBoxC->hide();
  StaticText1->hide();
  // The column is matched by its header text, so these strings must equal SpeciesHeaders exactly.
  const std::string* found = HeaderOf(column, ElementLists::SpeciesHeaders());
  if (found == nullptr) return;
  const std::string& header = *found;
  if (header == "Name" || header == "Initial amount" || header == "Initial concentration") {
    const QTableWidgetItem* item = StringGridMetabolites->item(row, column);
    // Name and amount cells get a label over them that shows the cell's text.
    StaticText1->setText(item ? item->text() : QString());
    ShowOverCell(StaticText1, StringGridMetabolites);
  } else if (header == "Compartment") {
    ShowOverCell(ComboBoxC, StringGridMetabolites);
  } else if (header == "substance Units") {
    ShowOverCell(cbUnits1, StringGridMetabolites);
  } else if (header == "has only substance units" || header == "boundary condition" || header == "constant") {
    ShowOverCell(ComboBoxM, StringGridMetabolites);
  }
}

void TfrmElementsInfo::StringGridCompartmentClick(int row, int column) {
  (void)row;
  ComboBoxOutside->hide();
  ComboBoxConstC->hide();
  cbUnits2->hide();
  const std::string* found = HeaderOf(column, ElementLists::CompartmentHeaders());
  if (found == nullptr) return;
  const std::string& header = *found;
  if (header == "Outside") {
    ComboBoxOutside->clear();
    // The Outside choices come from column 1 of every row as the grid now shows it, unsaved edits
    // included.
    for (int r = 0; r < StringGridCompartment->rowCount(); ++r)
      AddByteItem(ComboBoxOutside, CellBytes(StringGridCompartment->item(r, 1)));
    ShowOverCell(ComboBoxOutside, StringGridCompartment);
  } else if (header == "Const") {
    ShowOverCell(ComboBoxConstC, StringGridCompartment);
  } else if (header == "Units") {
    ShowOverCell(cbUnits2, StringGridCompartment);
  }
}

void TfrmElementsInfo::ShowOverCell(QWidget* box, QTableWidget* grid) {
  // The box covers the grid's current cell: the cell's rectangle is mapped from the viewport into
  // the box's parent, the page.
  const QTableWidgetItem* item = grid->currentItem();
  const QRect cell = grid->visualRect(grid->currentIndex());
  const QPoint topLeft = grid->viewport()->mapTo(box->parentWidget(), cell.topLeft());
  box->setGeometry(topLeft.x(), topLeft.y(), cell.width() + 1, cell.height() + 1);
  if (auto* combo = qobject_cast<QComboBox*>(box))
    combo->setCurrentIndex(combo->findText(item ? item->text() : QString(), Qt::MatchExactly));
  box->raise();
  box->show();
  box->setFocus();
}

void TfrmElementsInfo::BoxChosen(QComboBox* box, QTableWidget* grid) {
  const int row = grid->currentRow();
  const int column = grid->currentColumn();
  // Without a current cell nothing is written, and the box still hides.
  if (row >= 0 && column >= 0) {
    // When no item is chosen, a single space is written rather than an empty string.
    SetCell(grid, row, column, box->currentIndex() >= 0 ? ChosenBytes(box) : std::string(" "));
    WidenColumn(grid, column, grid->item(row, column)->text());
  }
  box->hide();
}
