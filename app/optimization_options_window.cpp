/*
 * Edits the global OptimizationOptions record in a top-level window. Eight check boxes map to its
 * integer switches and six line edits map to its double weights and penalty, through index tables
 * shared by every read and write. Each click on a box writes its switch at once and re-enables the
 * matching edits. The edits are written back only by ReadWeights, which runs on OK and again on
 * every close. Each show reloads all boxes and edits from the record, so changes made elsewhere
 * appear the next time the window opens.
 */
#include "app/optimization_options_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/form/general_format.h"
#include "core/util/conversion.h"
#include "engine/tasks/optimization_options.h"
#include "platform/dialogs.h"

namespace {
// box must be 0..7; the order matches kCaptions and boxes_, so a new switch must be added to all
// three at the same index.
int32_t* Flag(int box) {
  OptimizationOptionsRecord& o = OptimizationOptions;
  int32_t* flags[8] = {&o.UseExperimentalData, &o.UseUserFunction, &o.UseSteadyStateControl,
                       &o.UseFbaConstraints,   &o.UseFbaObjective, &o.AmendedOdeImplicit,
                       &o.WarnAtLimits,        &o.DebugOutput};
  return flags[box];
}

// edit must be 0..5. The first five weights pair with the first five boxes, and index 5 is the FBA
// constraint penalty.
double* Value(int edit) {
  OptimizationOptionsRecord& o = OptimizationOptions;
  double* values[6] = {&o.ExperimentalDataWeight, &o.UserFunctionWeight, &o.SteadyStateWeight,
                       &o.FbaConstraintsWeight,   &o.FbaObjectiveWeight, &o.FbaConstraintPenalty};
  return values[edit];
}
}  // namespace

// Qt::Window makes this a top-level window even when it has a parent.
TOptionsForm::TOptionsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("OptionsForm");
  setWindowTitle("Tembrel's Optimization Options");
  static const char* const kCaptions[8] = {"Experimental Data",
                                           "User's Function",
                                           "Steady State Conrol",
                                           "FBA Constraints",
                                           "FBA Objective",
                                           "Amended ODE/Implicit for user's function (PREFERED)",
                                           "Warn on parameter reached its limits",
                                           "Debug output (objective components on each step)"};
  for (int i = 0; i < 8; ++i) {
    boxes_[i] = new QCheckBox(kCaptions[i], this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    // A click stores 1 or 0 in the record at once, without waiting for OK.
    connect(boxes_[i], &QCheckBox::clicked, this, [this, i](bool checked) {
      *Flag(i) = checked ? 1 : 0;
      UpdateEditStates();
    });
  }
  for (int i = 0; i < 6; ++i) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QString("Edit%1").arg(i + 1));
  }
  auto* layout = new QHBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Use"), 0, 0);
  grid->addWidget(new QLabel("Weight"), 0, 1);
  grid->addWidget(new QLabel("Penalty"), 0, 2);
  // Rows 1..5 pair each of the first five boxes with its weight. The penalty edit shares grid row
  // 4 with "FBA Constraints" (box 3), which also enables it.
  for (int row = 0; row < 5; ++row) {
    grid->addWidget(boxes_[row], row + 1, 0);
    grid->addWidget(edits_[row], row + 1, 1);
  }
  grid->addWidget(edits_[5], 4, 2);
  layout->addLayout(grid);
  auto* right = new QVBoxLayout;
  // The remaining three switches have no weight and sit in the right column above OK.
  for (int i = 5; i < 8; ++i) right->addWidget(boxes_[i]);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Button1");
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  right->addWidget(ok);
  right->addStretch(1);
  layout->addLayout(right);
}

void TOptionsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TOptionsForm::closeEvent(QCloseEvent* event) {
  // The result is not checked here, so the window still closes after a conversion message.
  ReadWeights();
  QWidget::closeEvent(event);
}

void TOptionsForm::FormShow() {
  for (int i = 0; i < 8; ++i) boxes_[i]->setChecked(*Flag(i) != 0);
  // The texts are rebuilt from the stored values, which discards any edit text left unstored.
  for (int i = 0; i < 6; ++i) edits_[i]->setText(QString::fromStdString(FormatGeneral(*Value(i), 4, 0)));
  UpdateEditStates();
}

void TOptionsForm::UpdateEditStates() {
  // A disabled edit only blocks typing: ReadWeights still converts it, so it must still hold a
  // number.
  for (int i = 0; i < 5; ++i) edits_[i]->setEnabled(boxes_[i]->isChecked());
  edits_[5]->setEnabled(boxes_[3]->isChecked());
}

bool TOptionsForm::ReadWeights() {
  try {
    // Values are stored in edit order, and the first text that cannot be converted throws and ends
    // the loop.
    for (int i = 0; i < 6; ++i) *Value(i) = StrToFloat(edits_[i]->text().toStdString());
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return false;
  }
  return true;
}

void TOptionsForm::OKClick() {
  // A text that is not a number keeps the dialog open; closing stores the weights once more.
  if (ReadWeights()) close();
}
