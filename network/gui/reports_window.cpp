#include "network/gui/reports_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/store/model_file.h"
#include "core/util/messages.h"
#include "network/gui/tool_progress.h"
#include "network/network_messages.h"
#include "network/reports.h"
#include "platform/dialogs.h"

namespace {

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked,
                    bool enabled = true) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  box->setEnabled(enabled);
  return box;
}

QLineEdit* fileBox(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}

void ShowFileName(QLineEdit* edit, bool chosen, const std::string& name) {
  edit->setText(chosen ? QString::fromUtf8(name.c_str()) : QString());
  edit->setEnabled(chosen);
  const int width = edit->fontMetrics().horizontalAdvance(edit->text());
  edit->setToolTip(width > edit->contentsRect().width() ? edit->text() : QString());
}

}  // namespace

TreportsForm::TreportsForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("reportsForm");
  setWindowTitle("Compounds/Reactions Report");

  CheckBox1 = checkBox(this, "CheckBox1", "Compounds", true);
  CheckBox10 = checkBox(this, "CheckBox10", "Only names", false);
  CheckBox11 = checkBox(this, "CheckBox11", "Detailed", false);
  CheckBox9 = checkBox(this, "CheckBox9", "MT missing", false);
  CheckBox2 = checkBox(this, "CheckBox2", "Reactions", false);
  CheckBox3 = checkBox(this, "CheckBox3", "Detailed", true, false);
  CheckBox4 = checkBox(this, "CheckBox4", "Old style", false, false);
  CheckBox12 = checkBox(this, "CheckBox12", "Enzyme name", true, false);
  CheckBox8 = checkBox(this, "CheckBox8", "Enzymes", false, false);
  auto* output = new QGroupBox("Output", this);
  CheckBox6 = checkBox(output, "CheckBox6", "Plain File", true);
  CheckBox5 = checkBox(output, "CheckBox5", "HTML File", false, false);
  CheckBox7 = checkBox(output, "CheckBox7", "Window", true);
  auto* outputLayout = new QVBoxLayout(output);
  outputLayout->addWidget(CheckBox6);
  outputLayout->addWidget(CheckBox5);
  outputLayout->addWidget(CheckBox7);
  Edit1 = fileBox(this, "Edit1");
  Edit4 = fileBox(this, "Edit4");
  Edit2 = fileBox(this, "Edit2");
  Edit3 = fileBox(this, "Edit3");
  BitBtn1 = new QPushButton("REPORT", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  ShowRunButton(BitBtn1, false, "REPORT");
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

  auto* layout = new QGridLayout(this);
  layout->addWidget(CheckBox1, 0, 0);
  layout->addWidget(CheckBox10, 0, 1);
  layout->addWidget(CheckBox11, 0, 2);
  layout->addWidget(Edit1, 0, 3);
  layout->addWidget(CheckBox9, 1, 0);
  layout->addWidget(Edit4, 1, 3);
  layout->addWidget(CheckBox2, 2, 0);
  layout->addWidget(CheckBox3, 2, 1);
  layout->addWidget(CheckBox4, 2, 2);
  layout->addWidget(Edit2, 2, 3);
  layout->addWidget(CheckBox12, 3, 1);
  layout->addWidget(CheckBox8, 4, 0);
  layout->addWidget(Edit3, 4, 3);
  layout->addWidget(output, 5, 0, 1, 4);
  layout->addWidget(Bevel1, 6, 0, 1, 4);
  layout->addWidget(CGauge1, 7, 0, 1, 4);
  layout->addWidget(BitBtn1, 8, 0, 1, 4);

  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7,
                         CheckBox8, CheckBox9, CheckBox12})
    connect(box, &QCheckBox::clicked, this, [this] { OptionClicked(); });
  connect(CheckBox10, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) CheckBox11->setChecked(false);
    OptionClicked();
  });
  connect(CheckBox11, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) CheckBox10->setChecked(false);
    OptionClicked();
  });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  OptionClicked();
}

void TreportsForm::OptionClicked() {
  ReportOptions.Compounds = CheckBox1->isChecked();
  ReportOptions.OnlyNames = CheckBox10->isChecked();
  ReportOptions.CompoundsDetailed = CheckBox11->isChecked();
  ReportOptions.MissingId = CheckBox9->isChecked();
  ReportOptions.Reactions = CheckBox2->isChecked();
  ReportOptions.ReactionsDetailed = CheckBox3->isChecked();
  ReportOptions.OldStyle = CheckBox4->isChecked();
  ReportOptions.EnzymeName = CheckBox12->isChecked();
  ReportOptions.Enzymes = CheckBox8->isChecked();
  ReportOptions.PlainFile = CheckBox6->isChecked();
  ReportOptions.HtmlFile = CheckBox5->isChecked();
  ReportOptions.Window = CheckBox7->isChecked();
  UpdateReportControls();
}

void TreportsForm::UpdateReportControls() {
  ReportFileNames(ModelFilePath, "", ReportOptions);
  const bool toFile = ReportOptions.PlainFile || ReportOptions.HtmlFile;
  ShowFileName(Edit1, ReportOptions.Compounds && toFile, ReportOptions.CompoundsFile);
  ShowFileName(Edit4, ReportOptions.MissingId && toFile, ReportOptions.MissingIdFile);
  ShowFileName(Edit2, ReportOptions.Reactions && toFile, ReportOptions.ReactionsFile);
  ShowFileName(Edit3, ReportOptions.Enzymes && toFile, ReportOptions.EnzymesFile);
  const bool reactionLines =
      ReportOptions.Reactions || (ReportOptions.Compounds && ReportOptions.CompoundsDetailed);
  CheckBox3->setEnabled(reactionLines);
  CheckBox4->setEnabled(reactionLines);
  CheckBox12->setEnabled(reactionLines && !ReportOptions.OldStyle);
  CheckBox10->setEnabled(ReportOptions.Compounds);
  CheckBox11->setEnabled(ReportOptions.Compounds || ReportOptions.MissingId);
  const bool output = ReportOptions.Window || ReportOptions.PlainFile || ReportOptions.HtmlFile;
  const bool chosen =
      ReportOptions.Compounds || ReportOptions.MissingId || ReportOptions.Reactions || ReportOptions.Enzymes;
  BitBtn1->setEnabled(running_ || (output && chosen));
  update();
}

void TreportsForm::BitBtn1Click() {
  if (running_) {
    ReportRunning = 0;
    return;
  }
  if (!ReportOptions.Compounds && !ReportOptions.MissingId && !ReportOptions.Reactions &&
      !ReportOptions.Enzymes) {
    WarningBox(kChooseActionText);
    return;
  }
  if (!ReportOptions.Window && !ReportOptions.PlainFile && !ReportOptions.HtmlFile) {
    WarningBox(kChooseOutputText);
    return;
  }
  running_ = true;
  ShowRunButton(BitBtn1, true, "REPORT");
  ReportRunning = 1;
  if (ReportOptions.Window) ClearMessageLog();
  ReportProgressHook = [this](const GraphProgressStep& step) { ShowToolProgress(Label1, CGauge1, step); };
  RunChosenReports();
  ReportProgressHook = nullptr;
  running_ = false;
  ShowToolResult(Label1, ReportRunning != 0);
  ShowRunButton(BitBtn1, false, "REPORT");
  UpdateReportControls();
  ReportRunning = 0;
  // The window output is the message log: it is shown where it went.
  if (ReportOptions.Window) RunToolMessagesCommand();
}

void TreportsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    ShowToolProgress(Label1, CGauge1, GraphProgressStep{true, std::string(), 0, 0, 0});
    UpdateReportControls();
  }
}

void TreportsForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !running_) UpdateReportControls();
}

void TreportsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && running_) {
    BitBtn1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TreportsForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    if (!AskInterruptProcessing()) {
      event->ignore();
      return;
    }
    ReportRunning = 0;
  }
  event->accept();
}
