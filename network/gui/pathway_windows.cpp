#include "network/gui/pathway_windows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/store/model_settings.h"
#include "core/util/conversion.h"
#include "engine/tasks/task_code.h"
#include "network/network_edit.h"
#include "network/gui/model_bound_windows.h"
#include "network/pathway_tools.h"
#include "platform/dialogs.h"

TfrmFPathW::TfrmFPathW(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmFPathW");
  setWindowTitle("Find Pathway");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("From"), 0, 0);
  grid->addWidget(new QLabel("ID"), 1, 0);
  Edit1 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(new QLabel("To"), 0, 2);
  grid->addWidget(new QLabel("ID"), 1, 2);
  Edit2 = new QLineEdit;
  Edit2->setObjectName("Edit2");
  grid->addWidget(Edit2, 1, 3);
  FIND = new QPushButton("FIND");
  FIND->setObjectName("FIND");
  grid->addWidget(FIND, 2, 3);
  connect(FIND, &QPushButton::clicked, this, &TfrmFPathW::FINDClick);
}

void TfrmFPathW::FINDClick() {
  double from = 0, to = 0;
  try {
    from = StrToFloat(Edit1->text().toStdString());
    to = StrToFloat(Edit2->text().toStdString());
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  // Whole compound numbers; anything beyond int range is out of the network anyway.
  const auto index = [](double v) { return std::fabs(v) < 1e9 ? static_cast<int>(std::trunc(v)) : -1; };
  std::string why;
  if (!ValidPathwayEnds(index(from), index(to), &why)) {
    ErrorBox(why.c_str());
    return;
  }
  CompoundSwapPair = {index(from), index(to)};
  FindPathway();
}

TfrmMOptions::TfrmMOptions(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmMOptions");
  setWindowTitle("Create model options");
  auto* box = new QVBoxLayout(this);
  for (int k = 0; k < 4; ++k) {
    CheckBox[k] = new QCheckBox("Use predefined pools");
    CheckBox[k]->setObjectName(QString("CheckBox%1").arg(k + 1));
    box->addWidget(CheckBox[k]);
  }
  OK = new QPushButton("OK");
  OK->setObjectName("OK");
  box->addWidget(OK);
  connect(OK, &QPushButton::clicked, this, &TfrmMOptions::OKClick);
  LoadFromModel();
}

void TfrmMOptions::LoadFromModel() {
  bool checks[4];
  PoolsToChecks(checks);
  for (int k = 0; k < 4; ++k) CheckBox[k]->setChecked(checks[k]);
}

void TfrmMOptions::OKClick() {
  bool checks[4];
  for (int k = 0; k < 4; ++k) checks[k] = CheckBox[k]->isChecked();
  ChecksToPools(checks);
}

TfrmFPathW* ShowFindPathwayWindow() {
  EnterTaskCode(TaskCode::FindPathway);
  auto* window = new TfrmFPathW;
  BindToOpenModel(window);
  window->show();
  return window;
}

TfrmMOptions* ShowModelOptionsWindow(QPointer<TfrmMOptions>& modelOptions) {
  if (!modelOptions) {
    modelOptions = new TfrmMOptions;
    // Made from the open model's switches: a window left from another model would store into this one.
    BindToOpenModel(modelOptions);
  }
  modelOptions->show();
  modelOptions->raise();
  return modelOptions;
}

void CloseModelOptionsWindow(QPointer<TfrmMOptions>& modelOptions) {
  if (modelOptions) {
    delete modelOptions;
    modelOptions = nullptr;
  }
}
