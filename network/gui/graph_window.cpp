#include "network/gui/graph_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "core/store/model_file.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "network/graph_analysis.h"
#include "network/gui/distance_window.h"
#include "network/gui/tool_progress.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

namespace {

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked,
                    bool enabled = true) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  box->setEnabled(enabled);
  return box;
}

QSpinBox* spinEdit(QWidget* parent, const char* name, int value, bool enabled) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, 100000);
  spin->setValue(value);
  spin->setEnabled(enabled);
  return spin;
}

// An edit whose text is wider than its box shows the whole text as its hint.
void UpdateEditHint(QLineEdit* edit) {
  const int width = edit->fontMetrics().horizontalAdvance(edit->text());
  edit->setToolTip(width > edit->contentsRect().width() ? edit->text() : QString());
}

}  // namespace

TGraphForm::TGraphForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("GraphForm");
  setWindowTitle("Graph Analysis");

  auto* connectivity = new QGroupBox("Connectivity Analysis", this);
  CheckBox1 = checkBox(connectivity, "CheckBox1", "Nodes", false);
  CheckBox2 = checkBox(connectivity, "CheckBox2", "Edges", false);
  CheckBox3 = checkBox(connectivity, "CheckBox3", "Reactions", false);
  CheckBox4 = checkBox(connectivity, "CheckBox4", "Print Threshold", true, false);
  CSpinEdit1 = spinEdit(connectivity, "CSpinEdit1", 50, true);
  CheckBox8 = checkBox(connectivity, "CheckBox8", "Split Threshold", true, false);
  CSpinEdit2 = spinEdit(connectivity, "CSpinEdit2", 4, false);
  CSpinEdit3 = spinEdit(connectivity, "CSpinEdit3", 100, false);
  CheckBox15 = checkBox(connectivity, "CheckBox15", "Enzyme name ", true, false);
  auto* connectivityLayout = new QGridLayout(connectivity);
  connectivityLayout->addWidget(CheckBox1, 0, 0);
  connectivityLayout->addWidget(CheckBox2, 1, 0);
  connectivityLayout->addWidget(CheckBox3, 2, 0);
  connectivityLayout->addWidget(CheckBox4, 0, 1);
  connectivityLayout->addWidget(CSpinEdit1, 0, 2);
  connectivityLayout->addWidget(CheckBox8, 1, 1);
  connectivityLayout->addWidget(new QLabel("Min", connectivity), 1, 2);
  connectivityLayout->addWidget(CSpinEdit2, 1, 3);
  connectivityLayout->addWidget(new QLabel("Max", connectivity), 1, 4);
  connectivityLayout->addWidget(CSpinEdit3, 1, 5);
  connectivityLayout->addWidget(CheckBox15, 2, 1);

  auto* output = new QGroupBox("Output", this);
  CheckBox6 = checkBox(output, "CheckBox6", "Plain File", true);
  CheckBox5 = checkBox(output, "CheckBox5", "HTML File", false, false);
  CheckBox7 = checkBox(output, "CheckBox7", "Window ", true);
  auto* outputLayout = new QVBoxLayout(output);
  outputLayout->addWidget(CheckBox6);
  outputLayout->addWidget(CheckBox5);
  outputLayout->addWidget(CheckBox7);

  CheckBox9 = checkBox(this, "CheckBox9", "Omitting Cofactors", true);
  CheckBox10 = checkBox(this, "CheckBox10", "Inversed Analysis", false);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setMaxVisibleItems(6);
  BitBtn3 = new QPushButton("Reload", this);
  BitBtn3->setObjectName("BitBtn3");
  CheckBox11 = checkBox(this, "CheckBox11", "Distance Report", false);
  BitBtn2 = new QPushButton("Distance Report", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setEnabled(false);
  BitBtn2->hide();
  CheckBox12 = checkBox(this, "CheckBox12", "Basic Analysis Output", true);

  auto* matrix = new QGroupBox("Distance Matrix", this);
  CheckBox13 = checkBox(matrix, "CheckBox13", "Save", true);
  CheckBox14 = checkBox(matrix, "CheckBox14", "Load", false);
  auto* matrixLayout = new QHBoxLayout(matrix);
  matrixLayout->addWidget(CheckBox13);
  matrixLayout->addWidget(CheckBox14);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  BitBtn1 = new QPushButton("ANALYZE", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  ShowRunButton(BitBtn1, false, "ANALYZE");
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Label1 = new QLabel(Bevel1);
  Label1->setObjectName("Label1");
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setMinimumHeight(3 * Label1->fontMetrics().height());
  (new QVBoxLayout(Bevel1))->addWidget(Label1);
  CGauge1 = new QProgressBar(this);
  CGauge1->setObjectName("CGauge1");
  CGauge1->setRange(0, 0);

  auto* layout = new QGridLayout(this);
  layout->addWidget(connectivity, 0, 0, 1, 2);
  layout->addWidget(output, 1, 0);
  auto* options = new QVBoxLayout;
  options->addWidget(CheckBox9);
  auto* cofactors = new QHBoxLayout;
  cofactors->addWidget(ComboBox1, 1);
  cofactors->addWidget(BitBtn3);
  options->addLayout(cofactors);
  options->addWidget(CheckBox10);
  options->addWidget(CheckBox11);
  options->addWidget(CheckBox12);
  options->addWidget(matrix);
  layout->addLayout(options, 1, 1);
  layout->addWidget(Edit1, 2, 0, 1, 2);
  layout->addWidget(Bevel1, 3, 0, 1, 2);
  layout->addWidget(CGauge1, 4, 0, 1, 2);
  layout->addWidget(BitBtn1, 5, 0, 1, 2);
  layout->addWidget(BitBtn2, 6, 0, 1, 2);

  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7,
                         CheckBox8, CheckBox9, CheckBox10, CheckBox11, CheckBox12, CheckBox15})
    connect(box, &QCheckBox::clicked, this, [this] { OptionClicked(); });
  connect(CheckBox13, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) CheckBox14->setChecked(false);
    OptionClicked();
  });
  connect(CheckBox14, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) CheckBox13->setChecked(false);
    OptionClicked();
  });
  connect(CSpinEdit1, &QSpinBox::valueChanged, this, [](int value) { GraphOptions.PrintLimit = value; });
  connect(CSpinEdit2, &QSpinBox::valueChanged, this, [](int value) { GraphOptions.SplitMinimum = value; });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { FormShow(); });
  connect(BitBtn2, &QPushButton::clicked, this, [] {});

  OptionClicked();
  GraphOptions.PrintLimit = CSpinEdit1->value();
  GraphOptions.SplitMinimum = CSpinEdit2->value();
  GraphOptions.SplitMaximum = CSpinEdit3->value();
}

// Every check box's handler: its state into GraphOptions, then the controls.
void TGraphForm::OptionClicked() {
  GraphOptions.NodeConnectivity = CheckBox1->isChecked();
  GraphOptions.EdgeConnectivity = CheckBox2->isChecked();
  GraphOptions.ReactionConnectivity = CheckBox3->isChecked();
  GraphOptions.SplitThreshold = CheckBox8->isChecked();
  GraphOptions.PlainFile = CheckBox6->isChecked();
  GraphOptions.HtmlFile = CheckBox5->isChecked();
  GraphOptions.Window = CheckBox7->isChecked();
  GraphOptions.OmitCofactors = CheckBox9->isChecked();
  GraphOptions.Inversed = CheckBox10->isChecked();
  GraphOptions.DistanceReport = CheckBox11->isChecked();
  GraphOptions.BasicOutput = CheckBox12->isChecked();
  GraphOptions.SaveMatrices = CheckBox13->isChecked();
  GraphOptions.LoadMatrices = CheckBox14->isChecked();
  GraphOptions.EnzymeName = CheckBox15->isChecked();
  UpdateGraphControls();
}

void TGraphForm::UpdateGraphControls() {
  // The files lie in the current folder: the names carry no folder.
  GraphFileNames(ModelFilePath, GraphOptions.Inversed, "", GraphOptions);
  const bool toFile = GraphOptions.PlainFile || GraphOptions.HtmlFile;
  Edit1->setText(toFile ? QString::fromUtf8(GraphOptions.OutputFile.c_str()) : QString());
  Edit1->setEnabled(toFile);
  UpdateEditHint(Edit1);
  ComboBox1->setEnabled(GraphOptions.OmitCofactors);
  CSpinEdit1->setEnabled(CheckBox4->isChecked());
  const bool matricesExist =
      FileExists(GraphOptions.DirectedDistanceFile) && FileExists(GraphOptions.DirectedPathFile) &&
      FileExists(GraphOptions.UndirectedDistanceFile) && FileExists(GraphOptions.UndirectedPathFile);
  CheckBox14->setEnabled(matricesExist);
  if (!matricesExist) {
    CheckBox14->setChecked(false);
    GraphOptions.LoadMatrices = 0;
  }
  if (GraphOptions.Inversed) {
    GraphOptions.ReactionConnectivity = 0;
    CheckBox3->setChecked(false);
    CheckBox3->setEnabled(false);
  } else {
    CheckBox3->setEnabled(true);
  }
  if (GraphOptions.ReactionConnectivity) {
    GraphOptions.Inversed = 0;
    CheckBox10->setChecked(false);
    CheckBox10->setEnabled(false);
  } else {
    CheckBox10->setEnabled(true);
  }
  CheckBox8->setEnabled(GraphOptions.ReactionConnectivity);
  CheckBox15->setEnabled(GraphOptions.ReactionConnectivity);
  CSpinEdit2->setEnabled(GraphOptions.SplitThreshold && GraphOptions.ReactionConnectivity);
  BitBtn1->setEnabled(running_ || GraphOptions.Window || GraphOptions.PlainFile || GraphOptions.HtmlFile);
  update();
}

void TGraphForm::ClearCofactors() {
  CofactorList.clear();
  ComboBox1->clear();
}

int TGraphForm::LoadCofactors() {
  ClearCofactors();
  std::vector<std::string> patterns;
  // A work folder's own list is read before the program folder's.
  if (!ReadCofactorFile(ResolveDataFile("cofactors.in"), patterns)) {
    ErrorBox(kCofactorsFileText);
    LogPrintf("Unable Open Cofactors Input File: %s\n", ResolveDataFile("cofactors.in").c_str());
    return 0;
  }
  for (const std::string& pattern : patterns) ComboBox1->addItem(QString::fromUtf8(pattern.c_str()));
  CofactorList = patterns;  // in the list's (sorted) order
  if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
  return 1;
}

void TGraphForm::FormShow() {
  if (!running_) GraphProcessing = 0;
  GraphAnalysisDone = 0;
  LoadCofactors();
  ShowToolProgress(Label1, CGauge1, GraphProgressStep{true, std::string(), 0, 0, 0});
  UpdateGraphControls();
}

void TGraphForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TGraphForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !running_) UpdateGraphControls();
}

void TGraphForm::keyPressEvent(QKeyEvent* event) {
  // While a run is active the start button is the window's cancel button.
  if (event->key() == Qt::Key_Escape && running_) {
    BitBtn1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TGraphForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    if (!AskInterruptProcessing()) {
      event->ignore();
      return;
    }
    GraphProcessing = 0;
  }
  ClearCofactors();
  event->accept();
}

void TGraphForm::BitBtn1Click() {
  if (running_) {
    GraphProcessing = 0;
    return;
  }
  if (!GraphOptions.Window && !GraphOptions.PlainFile && !GraphOptions.HtmlFile) {
    WarningBox(kChooseOutputText);
    return;
  }
  running_ = true;
  ShowRunButton(BitBtn1, true, "ANALYZE");
  GraphProcessing = 1;
  if (GraphOptions.Window) ClearMessageLog();
  GraphHooks hooks;
  hooks.progress = [this](const GraphProgressStep& step) { ShowToolProgress(Label1, CGauge1, step); };
  hooks.showDistanceReport = [this](int** d, int n, const int* entity, NameTable names) {
    return ShowDistanceReport(d, n, entity, names, this);
  };
  SetGraphHooks(hooks);
  const int result = AnalyzeGraph();
  SetGraphHooks({});
  GraphProcessing = result;
  running_ = false;
  ShowToolResult(Label1, result != 0);
  ShowRunButton(BitBtn1, false, "ANALYZE");
  UpdateGraphControls();
  GraphProcessing = 0;
  // The window output is the message log: it is shown where it went.
  if (GraphOptions.Window) RunToolMessagesCommand();
}
