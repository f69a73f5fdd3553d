#include "app/tofm_window.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/tasks/model_tasks.h"

TfrmTOfM::TfrmTOfM(QWidget* parent) : QDialog(parent) {
  setObjectName("frmTOfM");
  setWindowTitle("Choose the type of New Model");
  auto* layout = new QVBoxLayout(this);
  ComboBox4 = new QComboBox(this);
  ComboBox4->setObjectName("ComboBox4");
  ComboBox4->setEditable(true);
  ComboBox4->addItems({"General", "Enzyme", "Receptor Ligand", "Metabolic Network", "Protein Interactions",
                       "General Network", "Genetic Network"});
  ComboBox4->setCurrentIndex(ModelVariant >= 0 && ModelVariant < ComboBox4->count() ? ModelVariant : 0);
  layout->addWidget(ComboBox4);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmTOfM::done(int result) {
  // A typed text that is no item gives -1, which selects the general template.
  ModelVariant = ComboBox4->findText(ComboBox4->currentText(), Qt::MatchExactly);
  QDialog::done(result);
}

void TfrmTOfM::Choose(TfrmTOfM* made, QWidget* parent) {
  if (made) {
    made->exec();
    return;
  }
  TfrmTOfM dialog(parent);
  dialog.exec();
}
