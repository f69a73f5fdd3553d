/*
 * The dialog that chooses which experiments the experimental-data plot draws. Each time it is
 * shown, it puts ExpPlotColumn back into the single-plot field and rebuilds a checkable list of
 * experiments from the store. Either OK button writes the shared globals and accepts. indexMap_
 * links each list row to its experiment number, because experiments without a title or variable
 * name are skipped.
 */
#include "app/coln_window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "platform/numeric.h"
#include "platform/dialogs.h"

// These globals keep the last choice across openings of the dialog.
int ExpPlotColumn = 1;
std::vector<int> ExpPlotSelection;

TfrmColN::TfrmColN(QWidget* parent) : QDialog(parent) {
  setObjectName("frmColN");
  setWindowTitle("Enter Column number to plot");
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  layout->addWidget(pages);

  auto* single = new QWidget;
  auto* singleLayout = new QVBoxLayout(single);
  Edit1 = new QLineEdit("1");
  Edit1->setObjectName("Edit1");
  auto* ok = new QPushButton("OK");
  ok->setObjectName("BitBtn1");
  ok->setDefault(true);
  singleLayout->addWidget(Edit1);
  singleLayout->addWidget(ok);
  singleLayout->addStretch(1);
  pages->addTab(single, "Single plot");
  connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { BitBtn1Click(); });

  auto* multi = new QWidget;
  auto* multiLayout = new QVBoxLayout(multi);
  ChartListBox1 = new QListWidget;
  ChartListBox1->setObjectName("ChartListBox1");
  auto* multiOk = new QPushButton("OK");
  multiOk->setObjectName("Button1");
  multiLayout->addWidget(ChartListBox1);
  multiLayout->addWidget(multiOk);
  pages->addTab(multi, "Multi plot");
  connect(multiOk, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TfrmColN::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TfrmColN::FormActivate() {
  // A column outside 1 to kExperimentCapacity is reset to 1 before it is shown.
  if (ExpPlotColumn <= 0 || ExpPlotColumn > kExperimentCapacity) ExpPlotColumn = 1;
  Edit1->setText(QString::number(ExpPlotColumn));
  Edit1->selectAll();
  Edit1->setFocus();
  indexMap_.clear();
  // The selection is emptied on every showing, so a dialog closed without OK leaves no experiments
  // chosen.
  ExpPlotSelection.clear();
  ChartListBox1->clear();
  // With no store or no experimental data, the multi-plot list stays empty.
  if (!Store().allocated() || !Store().ExperimentalData) return;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    if (data.VariableName[e][0] == '\0' || data.Title[e][0] == '\0') continue;
    indexMap_.push_back(e);
    auto* item = new QListWidgetItem(QString("c(%1)  %2 (%3)")
                                         .arg(e)
                                         .arg(QString::fromLocal8Bit(data.Title[e]))
                                         .arg(QString::fromLocal8Bit(data.VariableName[e])));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    ChartListBox1->addItem(item);
  }
}

void TfrmColN::BitBtn1Click() {
  try {
    // The text is parsed as a float and then converted to an int. On a ConversionError the message
    // is shown, ExpPlotColumn keeps its value and the dialog stays open. A value out of range is
    // only brought back to 1 the next time the dialog is shown.
    ExpPlotColumn = FloatToInt(StrToFloat(Edit1->text().toStdString()));
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  ExpPlotSelection = {ExpPlotColumn};
  accept();
}

void TfrmColN::Button1Click() {
  ExpPlotSelection.clear();
  // The loop stops at the shorter of the list and indexMap_, so every row it reads has an
  // experiment number.
  for (int i = 0; i < ChartListBox1->count() && i < static_cast<int>(indexMap_.size()); ++i)
    if (ChartListBox1->item(i)->checkState() == Qt::Checked) ExpPlotSelection.push_back(indexMap_[i]);
  accept();
}
