/*
 * Modal dialog that collects a query kind, up to two nodes and a distance, then runs the matching
 * DistanceQueries call. mode_ (0 none, 1 pair, 2 one to all, 3 all pairs), from_ and to_ hold the
 * choices, and UpdateDistanceControls derives from them which controls are enabled. While a report
 * runs, running_ turns REPORT into a stop button, and clearing queries_.processing tells the query
 * loops to end.
 */
#include "network/gui/distance_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <new>

#include "network/gui/tool_progress.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"

TfrmDistanceForm::TfrmDistanceForm(DistanceQueries& queries, QWidget* parent)
    : QDialog(parent), queries_(queries) {
  setObjectName("frmDistanceForm");
  setWindowTitle("Compounds/Enzymes Distances");
  setModal(true);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName("ComboBox2");
  // Both boxes list names in ListID order, so combo index i is position i+1.
  for (QComboBox* box : {ComboBox1, ComboBox2}) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= queries.count(); ++i) box->addItem(QString::fromUtf8(queries.nameAt(i)));
    // No node is chosen at the start; the boxes stay disabled until a mode needs them.
    box->setCurrentIndex(-1);
    box->setEnabled(false);
  }
  auto* processing = new QGroupBox("Processing", this);
  RadioButton1 = new QRadioButton("Particular Pair", processing);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton2 = new QRadioButton("All pairs from one", processing);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton3 = new QRadioButton("All pairs", processing);
  RadioButton3->setObjectName("RadioButton3");
  auto* processingLayout = new QVBoxLayout(processing);
  processingLayout->addWidget(RadioButton1);
  processingLayout->addWidget(RadioButton2);
  processingLayout->addWidget(RadioButton3);
  CSpinEdit1 = new QSpinBox(this);
  CSpinEdit1->setObjectName("CSpinEdit1");
  CSpinEdit1->setRange(0, 100000);
  CSpinEdit1->setValue(1);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  BitBtn1 = new QPushButton("REPORT", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  ShowRunButton(BitBtn1, false, "REPORT");
  BitBtn2 = new QPushButton("Messages", this);
  BitBtn2->setObjectName("BitBtn2");
  auto* output = new QGroupBox("Output", this);
  output->setObjectName("GroupBox1");
  CheckBox6 = new QCheckBox("Plain File", output);
  CheckBox6->setObjectName("CheckBox6");
  CheckBox5 = new QCheckBox("HTML File", output);
  CheckBox5->setObjectName("CheckBox5");
  CheckBox7 = new QCheckBox("Window", output);
  CheckBox7->setObjectName("CheckBox7");
  auto* outputLayout = new QVBoxLayout(output);
  // The output boxes only show the analysis's choices and cannot be changed here.
  for (QCheckBox* box : {CheckBox6, CheckBox5, CheckBox7}) {
    box->setEnabled(false);
    outputLayout->addWidget(box);
  }
  CheckBox6->setChecked(GraphOptions.PlainFile);
  CheckBox5->setChecked(GraphOptions.HtmlFile);
  CheckBox7->setChecked(GraphOptions.Window);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Panel);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Label1 = new QLabel(Bevel1);
  Label1->setObjectName("Label1");
  Label1->setMinimumHeight(3 * Label1->fontMetrics().height());
  (new QVBoxLayout(Bevel1))->addWidget(Label1);
  CGauge1 = new QProgressBar(this);
  CGauge1->setObjectName("CGauge1");
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  for (QWidget* hidden : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(ListBox1)}) {
    hidden->setEnabled(false);
    hidden->hide();
  }

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("From", this), 0, 0);
  layout->addWidget(ComboBox1, 0, 1);
  layout->addWidget(new QLabel("To", this), 1, 0);
  layout->addWidget(ComboBox2, 1, 1);
  layout->addWidget(processing, 2, 0, 1, 2);
  layout->addWidget(new QLabel("Distance", this), 3, 0);
  layout->addWidget(CSpinEdit1, 3, 1);
  layout->addWidget(Edit1, 4, 1);
  layout->addWidget(output, 5, 0, 1, 2);
  layout->addWidget(Bevel1, 6, 0, 1, 2);
  layout->addWidget(CGauge1, 7, 0, 1, 2);
  layout->addWidget(BitBtn1, 8, 0);
  layout->addWidget(BitBtn2, 8, 1);

  connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ChooseNode(ComboBox1, from_); });
  connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { ChooseNode(ComboBox2, to_); });
  // Mode numbers follow the buttons: 1 pair, 2 one to all, 3 all pairs. Each lambda captures its
  // own copy of mode.
  int mode = 1;
  for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3}) {
    connect(button, &QRadioButton::clicked, this, [this, mode] {
      mode_ = mode;
      UpdateDistanceControls();
    });
    ++mode;
  }
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [] { RunToolMessagesCommand(); });
  // The callback draws into Label1 and CGauge1; queries_ is held by reference, so it must outlive
  // this window.
  queries_.processing = 0;
  queries_.progress = [this](const GraphProgressStep& step) { ShowToolProgress(Label1, CGauge1, step); };
  UpdateDistanceControls();
}

void TfrmDistanceForm::ChooseNode(QComboBox* box, int& position) {
  // Only an exact, case-sensitive match with a listed name counts. The third name gives index 2
  // and position 3, while typed text that matches nothing gives 0, meaning not chosen.
  const int index = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  position = index >= 0 ? index + 1 : 0;
  UpdateDistanceControls();
}

void TfrmDistanceForm::UpdateDistanceControls() {
  ComboBox1->setEnabled(mode_ == 1 || mode_ == 2);
  ComboBox2->setEnabled(mode_ == 1);
  Edit1->setEnabled(mode_ == 1);
  CSpinEdit1->setEnabled(mode_ != 1);
  // Mode 1 needs both nodes, mode 2 needs from_, and mode 3 needs nothing more.
  const bool complete = mode_ != 0 && (mode_ != 2 || from_) && (mode_ != 1 || (from_ && to_));
  // While running the button stays enabled because it is the stop button.
  BitBtn1->setEnabled(running_ || complete);
}

void TfrmDistanceForm::BitBtn1Click() {
  // A second click only clears processing; the running loop sees it at its next test and returns.
  if (running_) {
    queries_.processing = 0;
    return;
  }
  if (mode_ == 0 || (mode_ == 2 && !from_) || (mode_ == 1 && (!from_ || !to_))) {
    WarningBox(kChooseActionText);
    return;
  }
  running_ = true;
  ShowRunButton(BitBtn1, true, "REPORT");
  queries_.processing = 1;
  // Read before the run; mode 1 ignores it and writes its result into Edit1.
  const int key = CSpinEdit1->value();
  if (mode_ == 1)
    Edit1->setText(QString::number(queries_.PairDistance(from_, to_)));
  else if (mode_ == 2)
    queries_.OneToAllReport(from_, key);
  else
    queries_.AllToAllReport(key);
  running_ = false;
  // processing is still 1 unless the run was stopped, so this tells completed from interrupted.
  ShowToolResult(Label1, queries_.processing != 0);
  ShowRunButton(BitBtn1, false, "REPORT");
  UpdateDistanceControls();
  queries_.processing = 0;
}

void TfrmDistanceForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show made by the program resets the progress display; spontaneous show events from the
  // window system leave it unchanged.
  if (!event->spontaneous())
    ShowToolProgress(Label1, CGauge1, GraphProgressStep{true, std::string(), 0, 0, 0});
}

void TfrmDistanceForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Controls are rechecked each time the window becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateDistanceControls();
}

void TfrmDistanceForm::closeEvent(QCloseEvent* event) {
  // Closing during a run asks first; on yes the loops are told to stop and the dialog ends as
  // Rejected so exec returns.
  if (running_) {
    if (!AskInterruptProcessing()) {
      event->ignore();
      return;
    }
    queries_.processing = 0;
    QDialog::done(QDialog::Rejected);
    event->accept();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmDistanceForm::reject() {
  // While a report runs, Escape is the Stop button.
  if (running_) {
    // Clicking during a run only clears processing, so Escape stops the report instead of closing.
    BitBtn1->click();
    return;
  }
  QDialog::reject();
}

// The queries and the window live on the stack for the length of exec. A bad_alloc, for example
// from allocating the sorted list for n+1 entries, is reported and gives 0.
int ShowDistanceReport(int** distances, int n, const int* entity, NameTable names, QWidget* parent) {
  try {
    DistanceQueries queries(distances, n, entity, names);
    TfrmDistanceForm window(queries, parent);
    window.exec();
  } catch (const std::bad_alloc&) {
    ErrorBox(kListIdText);
    return 0;
  }
  return 1;
}
