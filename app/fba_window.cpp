/*
 * Builds the FBA window's two constraint groups, direction radios, memo and button row, and moves
 * values between these controls and the flux-balance block of Store(). Each show loads the block
 * into the controls; OK and Generate Equations store the controls back first and stop at a number
 * that does not convert. Generate Equations and Find optimum hide the window while the engine
 * writes the equations or runs the solver, then pass the memo's lines to the engine and replace
 * them only when it returns true. The memo remembers the encoding its text came in, and MemoLines
 * turns the text back into bytes in that encoding.
 */
#include "app/fba_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/form/run_session.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/file_helpers.h"
#include "engine/fba/fba_messages.h"
#include "engine/fba/flux_balance.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"
#include "platform/text_encoding.h"
#include "platform/read_file.h"

namespace {
// Pairs of description and pattern separated by '|', as the file dialog request takes them.
constexpr const char* kLpFilter = "LP Files|*.lp|All Files|*.*";

std::string TwoDecimals(double value) {
  // 400 bytes holds "%.2f" of any finite double, whose integer part has at most about 310 digits;
  // 3.14159 gives "3.14".
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// Box, Edit and Button give each control an object name so it can be found by name.
QCheckBox* Box(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// The model's proposed LP file name: its file name without folder, ".vmr" replaced by ".lp".
std::string ProposedLpName() {
  // Proposed as the file name by both Save As and Load.
  return ReplaceExtension(ModelFilePath, 0, ".vmr", ".lp");
}

// Every handler that touches Store().FbaData checks this first.
bool ModelStoreOpen() {
  return Store().allocated();
}

// A flux-constraint group: use box, then equals, low and upper bound each with its edit, then the
// objective contribution.
struct ConstraintControls {
  // The field order is the order of the brace lists below; a list in another order would wire a
  // control into the wrong row.
  QCheckBox* use;
  QCheckBox* equals;
  QLineEdit* equal;
  QCheckBox* low;
  QLineEdit* lower;
  QCheckBox* upper;
  QLineEdit* upperValue;
  QLineEdit* objective;
};

QGroupBox* ConstraintGroup(const char* name, const char* caption, const ConstraintControls& c) {
  // Made without a parent; adding it to the window's layout reparents it, and its grid layout
  // moves the given controls into it.
  auto* group = new QGroupBox(caption);
  group->setObjectName(name);
  auto* grid = new QGridLayout(group);
  // Rows: 0 use, 1 equals, 2 low bound, 3 upper bound, 4 objective contribution.
  grid->addWidget(new QLabel("Use"), 0, 0);
  grid->addWidget(c.use, 0, 1);
  grid->addWidget(c.equals, 1, 0);
  grid->addWidget(c.equal, 1, 1);
  grid->addWidget(c.low, 2, 0);
  grid->addWidget(c.lower, 2, 1);
  grid->addWidget(c.upper, 3, 0);
  grid->addWidget(c.upperValue, 3, 1);
  grid->addWidget(new QLabel("Objective contribution"), 4, 0);
  grid->addWidget(c.objective, 4, 1);
  return group;
}

void ShowConstraint(const ConstraintControls& c, int use, const FluxConstraint& k, double objective) {
  c.use->setChecked(use != 0);
  c.equals->setChecked(k.UseEqual != 0);
  c.equal->setText(QString::fromStdString(TwoDecimals(k.Equal)));
  c.low->setChecked(k.UseLower != 0);
  c.lower->setText(QString::fromStdString(TwoDecimals(k.Lower)));
  c.upper->setChecked(k.UseUpper != 0);
  c.upperValue->setText(QString::fromStdString(TwoDecimals(k.Upper)));
  c.objective->setText(QString::fromStdString(TwoDecimals(objective)));
}

// Reads the group in the order the window's controls are stored; throws ConversionError at the first
// edit that is not a number (the values before it are kept).
void ReadConstraint(const ConstraintControls& c, int32_t& use, FluxConstraint& k, double& objective) {
  use = c.use->isChecked() ? 1 : 0;
  k.UseEqual = c.equals->isChecked() ? 1 : 0;
  k.Equal = StrToFloat(c.equal->text().toStdString());
  k.UseLower = c.low->isChecked() ? 1 : 0;
  k.Lower = StrToFloat(c.lower->text().toStdString());
  k.UseUpper = c.upper->isChecked() ? 1 : 0;
  k.Upper = StrToFloat(c.upperValue->text().toStdString());
  objective = StrToFloat(c.objective->text().toStdString());
}

// Equals is available only while neither bound is checked, and the low bound only while Equals is
// not. For example, with Use and Low Bound checked, Equals is disabled and the lower edit is
// enabled. A disabled box keeps its check state.
void EnableConstraint(const ConstraintControls& c) {
  const bool use = c.use->isChecked();
  c.objective->setEnabled(use);
  c.equals->setEnabled(use && !c.low->isChecked() && !c.upper->isChecked());
  c.low->setEnabled(use && !c.equals->isChecked());
  // Reads the enabled state just set on the line before, so these two lines must stay in this
  // order.
  c.upper->setEnabled(c.low->isEnabled() && use);
  c.equal->setEnabled(use && c.equals->isChecked());
  c.lower->setEnabled(use && c.low->isChecked());
  c.upperValue->setEnabled(use && c.upper->isChecked());
}
}  // namespace

// Qt::Window makes it a top-level window even with a parent.
TfrmFBAForm::TfrmFBAForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmFBAForm");
  setWindowTitle("Linear optimization for FBA");
  CheckBox7 = Box("CheckBox7", "", this);
  CheckBox3 = Box("CheckBox3", "Equals", this);
  CheckBox4 = Box("CheckBox4", "Low Bound", this);
  CheckBox5 = Box("CheckBox5", "Upper Bound", this);
  Edit9 = Edit("Edit9", this);
  Edit12 = Edit("Edit12", this);
  Edit13 = Edit("Edit13", this);
  Edit11 = Edit("Edit11", this);
  CheckBox8 = Box("CheckBox8", "", this);
  CheckBox6 = Box("CheckBox6", "Equals", this);
  CheckBox1 = Box("CheckBox1", "Low Bound", this);
  CheckBox2 = Box("CheckBox2", "Upper Bound", this);
  Edit4 = Edit("Edit4", this);
  Edit2 = Edit("Edit2", this);
  Edit3 = Edit("Edit3", this);
  Edit1 = Edit("Edit1", this);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // Biomass: CheckBox7 is its use box, Edit11 its objective; maintenance uses CheckBox8 and Edit1
  // likewise.
  top->addWidget(ConstraintGroup(
      "Panel1", "Biomass", {CheckBox7, CheckBox3, Edit9, CheckBox4, Edit12, CheckBox5, Edit13, Edit11}));
  top->addWidget(ConstraintGroup("Panel2", "Energy requirements maintenance",
                                 {CheckBox8, CheckBox6, Edit4, CheckBox1, Edit2, CheckBox2, Edit3, Edit1}));
  RadioGroup1 = new QGroupBox(this);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* radios = new QVBoxLayout(RadioGroup1);
  maximize_ = new QRadioButton("Maximize", RadioGroup1);
  maximize_->setObjectName("RadioGroup1Maximize");
  minimize_ = new QRadioButton("Minimize", RadioGroup1);
  minimize_->setObjectName("RadioGroup1Minimize");
  radios->addWidget(maximize_);
  radios->addWidget(minimize_);
  top->addWidget(RadioGroup1);
  layout->addLayout(top);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(Memo1, 1);

  auto* buttons = new QHBoxLayout;
  auto* generate = Button("GenerateEquations", "Generate Equations", this);
  auto* solve = Button("LPSolve", "Find optimum", this);
  auto* clear = Button("Button1", "Clear", this);
  auto* save = Button("Save", "SAVE", this);
  auto* saveAs = Button("SaveAs", "Save As", this);
  auto* load = Button("Load", "LOAD", this);
  auto* post = Button("PostProcessing", "Post-processing", this);
  auto* ok = Button("OK", "OK", this);
  for (QPushButton* b : {generate, solve, clear, save, saveAs, load, post, ok}) buttons->addWidget(b);
  layout->addLayout(buttons);
  generate->setFocus();

  connect(generate, &QPushButton::clicked, this, [this] { GenerateEquationsClick(); });
  connect(solve, &QPushButton::clicked, this, [this] { LPSolveClick(); });
  connect(clear, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(saveAs, &QPushButton::clicked, this, [this] { SaveAsClick(); });
  connect(load, &QPushButton::clicked, this, [this] { LoadClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  // clicked, unlike toggled, does not fire on setChecked, so FormActivate calls
  // UpdateEnabledStates itself.
  for (QCheckBox* box :
       {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8})
    connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
  resize(820, 600);
}

void TfrmFBAForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The hide() and show() in GenerateEquationsClick and LPSolveClick also come through here,
  // reloading the controls from the store.
  FormActivate();
}

void TfrmFBAForm::FormActivate() {
  // Without a model the controls keep what they held.
  if (!ModelStoreOpen()) return;
  const FbaDataBlock& f = *Store().FbaData;
  ShowConstraint({CheckBox7, CheckBox3, Edit9, CheckBox4, Edit12, CheckBox5, Edit13, Edit11},
                 f.UseBiomassFlux, f.Biomass, f.BiomassObjective);
  ShowConstraint({CheckBox8, CheckBox6, Edit4, CheckBox1, Edit2, CheckBox2, Edit3, Edit1},
                 f.UseMaintenanceFlux, f.Maintenance, f.MaintenanceObjective);
  (f.Maximize != 0 ? maximize_ : minimize_)->setChecked(true);
  UpdateEnabledStates();
}

void TfrmFBAForm::UpdateEnabledStates() {
  EnableConstraint({CheckBox7, CheckBox3, Edit9, CheckBox4, Edit12, CheckBox5, Edit13, Edit11});
  EnableConstraint({CheckBox8, CheckBox6, Edit4, CheckBox1, Edit2, CheckBox2, Edit3, Edit1});
}

bool TfrmFBAForm::StoreControls() {
  // Returns false without a message when no model is open.
  if (!ModelStoreOpen()) return false;
  FbaDataBlock& f = *Store().FbaData;
  try {
    ReadConstraint({CheckBox7, CheckBox3, Edit9, CheckBox4, Edit12, CheckBox5, Edit13, Edit11},
                   f.UseBiomassFlux, f.Biomass, f.BiomassObjective);
    ReadConstraint({CheckBox8, CheckBox6, Edit4, CheckBox1, Edit2, CheckBox2, Edit3, Edit1},
                   f.UseMaintenanceFlux, f.Maintenance, f.MaintenanceObjective);
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return false;
  }
  // The direction is stored only after both groups have converted.
  f.Maximize = maximize_->isChecked() ? 1 : 0;
  return true;
}

void TfrmFBAForm::OKClick() {
  // After a conversion error the window stays open for correction.
  if (StoreControls()) close();
}

void TfrmFBAForm::GenerateEquationsClick() {
  if (!StoreControls()) return;
  hide();
  // Only when write_fba_equations returns 0 are the memo's lines handed on, and they are replaced
  // only if ShowFbaEquations returns true.
  if (write_fba_equations() == 0) {
    std::vector<std::string> memo = MemoLines();
    if (ShowFbaEquations(memo)) SetMemoLines(memo);
  }
  show();
}

void TfrmFBAForm::LPSolveClick() {
  // Without equations the solver would only fail; the user is told which step comes first.
  std::string program;
  // Each line gets a '\n', so the last line ends with one too.
  for (const std::string& line : MemoLines()) program += line + '\n';
  if (!LpTextHasStatements(program)) {
    ShowMessage(kNoEquationsText, "Linear optimization for FBA", MsgIcon::Warning);
    return;
  }
  // Writes the memo to the LP file before the solver runs; the controls are not stored here.
  SaveClick();
  hide();
  LpSolveSettings settings;
  settings.program = LpSolverProgram;
  // An integer program can keep the solver at work for hours: it runs as a run of the main window,
  // whose Stop ends it (the window lets events through while it waits).
  const bool ownRun = session_ && !session_->Busy();
  if (ownRun) session_->BeginLongCommand();
  if (session_)
    settings.stopped = [] {
      Host().processPendingMessages();
      return ActiveRunControl().stopRequested();
    };
  const int code = run_lp_solve(settings);
  if (ownRun) session_->EndLongCommand("LP solver stopped", code == kLpSolveStopped);
  // A stopped solver left no report of its own: the one of the run before is not shown again.
  if (code != -1 && code != kLpSolveStopped) {
    std::vector<std::string> memo = MemoLines();
    if (show_lp_solution(memo)) SetMemoLines(memo);
  }
  show();
}

void TfrmFBAForm::Button1Click() {
  // Only the text is cleared; memoEncoding_ keeps its value.
  Memo1->clear();
}

bool TfrmFBAForm::SaveMemo(const std::string& path) {
  std::string text;
  for (const std::string& line : MemoLines()) text += line + '\n';
  // The bytes come from MemoLines, so they are in the memo's encoding.
  return SafeSaveBytes(path, text);
}

void TfrmFBAForm::SaveClick() {
  FbaFiles files;
  // Always writes to the lpFile of a default FbaFiles, not to a name chosen with Save As.
  if (!SaveMemo(files.lpFile)) ErrorBox("Unable to open LP equations file");
}

void TfrmFBAForm::SaveAsClick() {
  FileDialogRequest request;
  request.save = true;
  request.folder = CurrentFolder();
  request.fileName = ProposedLpName();
  request.filter = kLpFilter;
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  // The chosen folder becomes current even if the save then fails.
  SetCurrentFolderFromFile(*chosen);
  if (!SaveMemo(*chosen)) ErrorBox("Unable to open LP equations file");
}

void TfrmFBAForm::LoadClick() {
  FileDialogRequest request;
  request.folder = CurrentFolder();
  request.fileName = ProposedLpName();
  request.filter = kLpFilter;
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  SetCurrentFolderFromFile(*chosen);
  // A non-empty result from ReadSourceProblem leaves the memo untouched.
  if (!ReadSourceProblem(*chosen).empty()) return;
  std::ifstream in(*chosen, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  // Reads the whole file as raw bytes, since the encoding is detected from them.
  text << in.rdbuf();
  Memo1->clear();
  // Kept so that MemoLines writes the text back in the same encoding.
  memoEncoding_ = DetectTextEncoding(text.str());
  Memo1->setPlainText(DecodeText(text.str(), memoEncoding_));
}

std::vector<std::string> TfrmFBAForm::MemoLines() const {
  std::vector<std::string> lines;
  const QString text = Memo1->toPlainText();
  // An empty memo gives no lines; split would give one empty line.
  if (text.isEmpty()) return lines;
  // A trailing newline in the memo yields a last empty line.
  for (const QString& line : text.split('\n')) {
    // The memo's text goes back in the encoding it came in; a character Latin-1 cannot hold
    // turns the line into UTF-8.
    std::optional<std::string> bytes = EncodeText(line, memoEncoding_);
    lines.push_back(bytes ? *bytes : line.toUtf8().toStdString());
  }
  return lines;
}

void TfrmFBAForm::SetMemoLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Joins with '\n' between lines and none at the end: {"max: x;", "c1: x<=4;"} becomes "max:
    // x;\nc1: x<=4;".
    if (i) text += '\n';
    text += lines[i];
  }
  // Detected again from the new bytes, so text written by the engine sets the encoding for the
  // next MemoLines.
  memoEncoding_ = DetectTextEncoding(text);
  Memo1->setPlainText(DecodeText(text, memoEncoding_));
}
