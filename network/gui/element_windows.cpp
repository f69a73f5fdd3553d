/*
 * Qt windows for editing one reaction or one compound of the open model, swapping two compounds,
 * and viewing one rate-law catalogue entry. The reaction and compound windows load a values struct
 * from the model in their constructors and write the edits back through it on OK. They then call
 * NetworkDialogsModelToForm so other forms refresh. A number out of range, or given with no model
 * open, is set to 0, which makes OK a plain close. Enabling rules for the constraint fields come
 * from shared functions given the current check states.
 */
#include "network/gui/element_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTextEdit>
#include <cmath>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/task_code.h"
#include "network/element_dialogs.h"
#include "network/network_edit.h"
#include "network/network_messages.h"
#include "network/rate_law_catalogue.h"
#include "network/gui/model_bound_windows.h"
#include "network/gui/web_links.h"
#include "platform/dialogs.h"

// Set by other forms to reload from the model; it may be empty, so callers test it first.
std::function<void()> NetworkDialogsModelToForm;

namespace {

// The server part the link identifier of an outside reaction starts with.
constexpr const char* kLinkServerPrefix = "mpw";

// Editing needs a model that is open, allocated and has its network matrices.
bool ModelIsOpen() {
  return ModelOpen == 1 && Store().allocated() && Store().NetworkMatrices;
}

void Refresh() {
  if (NetworkDialogsModelToForm) NetworkDialogsModelToForm();
}

// Sets the object name and returns the same pointer, so a widget can be made and named in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLineEdit* Edit(const char* name, bool readOnly = false) {
  auto* edit = Named(new QLineEdit, name);
  edit->setReadOnly(readOnly);
  return edit;
}

QComboBox* Combo(const char* name, const QStringList& items) {
  auto* box = Named(new QComboBox, name);
  box->addItems(items);
  return box;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

}  // namespace

// ---- Reaction dialog -----------------------------------------------------------------------------------

TfrmEnzyme::TfrmEnzyme(int reaction, QWidget* parent) : QWidget(parent, Qt::Window), reaction_(reaction) {
  // Builds a fixed-size grid of labelled fields for one reaction, then fills them if the number is
  // valid.
  setObjectName("frmEnzyme");
  setWindowTitle("Enzyme/Function");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(944, 660);
  QFont bold = font();
  bold.setBold(true);
  bold.setPixelSize(14);
  setFont(bold);
  auto* grid = new QGridLayout(this);
  int row = 0;
  // add puts an optional label in column and the widget just right of it on the current row; rows
  // advance separately through row++ or ++row.
  const auto add = [&](const char* label, QWidget* widget, int column = 0) {
    if (label) grid->addWidget(new QLabel(label), row, column);
    grid->addWidget(widget, row, column + 1);
  };
  PanelID105 = Named(new QLabel, "PanelID105");
  add("Internal ID", PanelID105);
  EditID1212 = Edit("EditID1212");
  add("User's  Reaction Name (EC code)", EditID1212, 2);
  BitBtn2 = Named(new QPushButton("EMP records"), "BitBtn2");
  grid->addWidget(BitBtn2, row++, 4);
  EditID102 = Edit("EditID102", true);
  add("ID                  Subcellular Location", EditID102);
  // Item order matters: the combo index is the value exchanged with ReactionToDialog and
  // DialogToReaction.
  ComboBox3 = Combo("ComboBox3", {"Cytosol", "Membrane", "Nuclei", ""});
  grid->addWidget(ComboBox3, row, 2);
  ComboBox4 = Combo("ComboBox4", {"Using Elementary and Kinetics constants", "Using Elementary constants",
                                  "Using Kinetics constants", ""});
  grid->addWidget(ComboBox4, row++, 3, 1, 2);
  EditID110 = Edit("EditID110", true);
  add("ID                  Organism Name", EditID110);
  // The organism list is not shipped: the stored index is shown as a number.
  ComboBox5 = Edit("ComboBox5", true);
  grid->addWidget(ComboBox5, row++, 2);
  Seq = Edit("Seq");
  add("ORF", Seq);
  grid->addWidget(new QLabel("Sequence URL"), row, 2);
  Ecoli = Edit("Ecoli");
  add("WIT ORF", Ecoli, 3);
  ++row;
  ComboBox6 =
      Combo("ComboBox6", {"Reliable", "Tentative", "Probable", "Weak Similarity", "Missing Sequence", ""});
  add("Assignment", ComboBox6);
  Fastreaction = Named(new QCheckBox("Fast reaction"), "Fastreaction");
  grid->addWidget(Fastreaction, row, 2);
  EditID1213 = Edit("EditID1213");
  add("Rate/Concentration", EditID1213, 3);
  ++row;
  Button1 = Named(new QPushButton("View original map"), "Button1");
  grid->addWidget(Button1, row, 0);
  BitBtn1 = Named(new QPushButton("Knockout"), "BitBtn1");
  BitBtn1->setStyleSheet("color: red; font-weight: bold");
  grid->addWidget(BitBtn1, row, 1);
  CheckBox1 = Named(new QCheckBox("Temporal knockout"), "CheckBox1");
  grid->addWidget(CheckBox1, row, 2);
  Edit3 = Edit("Edit3");
  grid->addWidget(Edit3, row++, 3);
  Edit8 = Edit("Edit8");
  add("GO Assignment", Edit8);
  ComboBox7 = Combo("ComboBox7", {"NAS", "TAS", "IEP", "IDA", "IEA", "IPI", "IGI", "ISS"});
  grid->addWidget(ComboBox7, row, 2);
  CheckBox2 = Named(new QCheckBox("Include"), "CheckBox2");
  add("User' defined mechanism", CheckBox2, 3);
  ++row;
  Memo1 = Named(new QPlainTextEdit, "Memo1");
  grid->addWidget(Memo1, row++, 0, 1, 5);
  Edit11 = Edit("Edit11");
  auto* button2 = Named(new QPushButton("Parameters"), "Button2");
  grid->addWidget(new QLabel("Parameteres"), row, 0);
  grid->addWidget(Edit11, row, 1);
  grid->addWidget(button2, row, 2);
  Edit10 = Edit("Edit10");
  auto* button3 = Named(new QPushButton("Regulators"), "Button3");
  grid->addWidget(new QLabel("Regulators"), row, 3);
  grid->addWidget(Edit10, row, 4);
  grid->addWidget(button3, row++, 5);
  EditID109 = Edit("EditID109", true);
  add("ID                  Mechanism Name", EditID109);
  ComboBox1 = Named(new QComboBox, "ComboBox1");
  // Mechanisms are added in list order, so the combo index is the mechanism index that
  // mechanismItem and MechanismClick use.
  for (const std::string& item : MechanismListItems()) ComboBox1->addItem(Q(item));
  grid->addWidget(ComboBox1, row, 2, 1, 2);
  Mechanism = Named(new QPushButton("Mechanism"), "Mechanism");
  grid->addWidget(Mechanism, row++, 4);
  Edit1 = Edit("Edit1", true);
  add("Substrates", Edit1);
  Edit2 = Edit("Edit2");
  add("Products", Edit2, 2);
  ++row;
  // Edit4 and Edit5 serve as read-only captions.
  auto* edit4 = Edit("Edit4", true);
  edit4->setText("Reverse reaction internal ID");
  Edit6 = Edit("Edit6");
  grid->addWidget(edit4, row, 0);
  grid->addWidget(Edit6, row, 1);
  auto* edit5 = Edit("Edit5", true);
  edit5->setText("External Flux ID");
  Edit7 = Edit("Edit7");
  grid->addWidget(edit5, row, 2);
  grid->addWidget(Edit7, row++, 3);
  auto* panel = Named(new QGroupBox("Internal Flux Constraint"), "Panel1");
  auto* flux = new QGridLayout(panel);
  CheckBox3 = Named(new QCheckBox("Equals"), "CheckBox3");
  Edit9 = Edit("Edit9");
  CheckBox4 = Named(new QCheckBox("Low Bound"), "CheckBox4");
  Edit12 = Edit("Edit12");
  CheckBox5 = Named(new QCheckBox("Upper Bound"), "CheckBox5");
  Edit13 = Edit("Edit13");
  flux->addWidget(CheckBox3, 0, 0);
  flux->addWidget(Edit9, 0, 1);
  flux->addWidget(new QLabel("or"), 0, 2);
  flux->addWidget(CheckBox4, 0, 3);
  flux->addWidget(Edit12, 0, 4);
  flux->addWidget(CheckBox5, 0, 5);
  flux->addWidget(Edit13, 0, 6);
  grid->addWidget(panel, row++, 0, 1, 5);
  Edit14 = Edit("Edit14");
  add("Objective contribution", Edit14);
  EditID101 = Edit("EditID101");
  grid->addWidget(EditID101, row, 2);
  OK = Named(new QPushButton("OK"), "OK");
  grid->addWidget(OK, row++, 4);

  connect(OK, &QPushButton::clicked, this, &TfrmEnzyme::OKClick);
  connect(Mechanism, &QPushButton::clicked, this, &TfrmEnzyme::MechanismClick);
  connect(Button1, &QPushButton::clicked, this, &TfrmEnzyme::Button1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TfrmEnzyme::BitBtn2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmEnzyme::BitBtn1Click);
  // Each tick reruns the rules, so the bound value fields follow the boxes at once.
  for (QCheckBox* box : {CheckBox3, CheckBox4, CheckBox5})
    connect(box, &QCheckBox::clicked, this, &TfrmEnzyme::ApplyEnablingRules);
  // activated fires only on a user's pick, not on the setCurrentIndex calls below, so loading
  // keeps the stored evidence text.
  connect(ComboBox7, &QComboBox::activated, this, [this](int) { Edit8->setText(ComboBox7->currentText()); });

  // Valid numbers run from 1 to the smaller of the network size and kMaxDimension; anything else
  // leaves the fields empty.
  if (ModelIsOpen() && reaction_ >= 1 && reaction_ <= std::min(Store().networkDim, kMaxDimension)) {
    BindToOpenModel(this);
    const ReactionDialogValues v = ReactionToDialog(reaction_);
    PanelID105->setText(Q(v.internalId));
    EditID1212->setText(Q(v.name));
    EditID102->setText(Q(v.locationId));
    ComboBox3->setCurrentIndex(v.locationItem);
    ComboBox4->setCurrentIndex(v.rateLawItem);
    EditID110->setText(Q(v.organismId));
    ComboBox5->setText(Q(v.organism));
    Seq->setText(Q(v.sequence));
    Ecoli->setText(Q(v.ecoli));
    ComboBox6->setCurrentIndex(v.similarityItem);
    Fastreaction->setChecked(v.fast);
    EditID1213->setText(Q(v.concentration));
    CheckBox1->setChecked(v.knockout);
    Edit3->setText(Q(v.varnelName));
    Edit8->setText(Q(v.evidence));
    ComboBox7->setCurrentIndex(v.evidenceItem);
    CheckBox2->setChecked(v.useUserLaw);
    Memo1->clear();
    Memo1->appendPlainText(Q(v.formula));
    Edit11->setText(Q(v.parameter));
    Edit10->setText(Q(v.regulator));
    EditID109->setText(Q(v.mechanismId));
    ComboBox1->setCurrentIndex(v.mechanismItem);
    Edit1->setText(Q(v.substrates));
    Edit2->setText(Q(v.products));
    Edit6->setText(Q(v.reverseId));
    Edit7->setText(Q(v.externalId));
    CheckBox3->setChecked(v.useEqual);
    Edit9->setText(Q(v.equal));
    CheckBox4->setChecked(v.useLow);
    Edit12->setText(Q(v.low));
    CheckBox5->setChecked(v.useUp);
    Edit13->setText(Q(v.up));
    Edit14->setText(Q(v.objective));
    EditID101->setText(Q(v.ecIndex));
    // The identifier becomes "mpw/" followed by the reaction's name; BitBtn2Click later replaces
    // it with the plain name.
    std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s/%s", kLinkServerPrefix,
                  Store().PATH->VarnelReactionNames[reaction_]);
  } else {
    // 0 marks a window with nothing to save: OK only closes and Knockout does nothing.
    reaction_ = 0;
  }
  // Runs last so the enabling matches the loaded check states.
  ApplyEnablingRules();
}

void TfrmEnzyme::keyPressEvent(QKeyEvent* event) {
  // OK is also the window's cancel button: Esc presses it.
  if (event->key() == Qt::Key_Escape) {
    OKClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmEnzyme::ApplyEnablingRules() {
  // The rule function decides from all three ticks together which boxes and value fields are
  // enabled.
  const ReactionConstraintEnabling e =
      ReactionConstraintRules(CheckBox3->isChecked(), CheckBox4->isChecked(), CheckBox5->isChecked());
  CheckBox3->setEnabled(e.equals);
  Edit9->setEnabled(e.equalsValue);
  CheckBox4->setEnabled(e.low);
  Edit12->setEnabled(e.lowValue);
  CheckBox5->setEnabled(e.up);
  Edit13->setEnabled(e.upValue);
}

void TfrmEnzyme::OKClick() {
  // After Knockout the number names another reaction: OK only closes.
  if (reaction_ == 0 || knockedOut_ || !ModelIsOpen()) {
    close();
    return;
  }
  // v holds only the values read back below; its other members keep their defaults.
  ReactionDialogValues v;
  v.fast = Fastreaction->isChecked();
  v.mechanismItem = ComboBox1->currentIndex();
  v.name = S(EditID1212->text());
  v.evidence = S(Edit8->text());
  v.formula = S(Memo1->toPlainText());
  v.parameter = S(Edit11->text());
  v.regulator = S(Edit10->text());
  v.concentration = S(EditID1213->text());
  v.reverseId = S(Edit6->text());
  v.externalId = S(Edit7->text());
  v.locationItem = ComboBox3->currentIndex();
  v.rateLawItem = ComboBox4->currentIndex();
  v.similarityItem = ComboBox6->currentIndex();
  v.knockout = CheckBox1->isChecked();
  v.useUserLaw = CheckBox2->isChecked();
  v.sequence = S(Seq->text());
  v.ecoli = S(Ecoli->text());
  v.useEqual = CheckBox3->isChecked();
  v.equal = S(Edit9->text());
  v.useLow = CheckBox4->isChecked();
  v.low = S(Edit12->text());
  v.useUp = CheckBox5->isChecked();
  v.up = S(Edit13->text());
  v.objective = S(Edit14->text());
  // A value that does not convert throws ConversionError; the message is shown and the window
  // stays open for correction.
  try {
    DialogToReaction(reaction_, v);
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  // The other forms refresh only after a successful write.
  close();
  Refresh();
}

void TfrmEnzyme::MechanismClick() {
  // The viewer needs a mechanism: with none chosen it shows the first entry.
  CurrentMechanism = std::max(0, ComboBox1->currentIndex());
  (new TfrmMechanism)->show();
}

void TfrmEnzyme::Button1Click() {
  MakeMPWLink();
  OpenWebAddress(PathwayLinks.diagramAddress);
}

void TfrmEnzyme::BitBtn2Click() {
  // With a reaction loaded, the plain reaction name replaces the prefixed identifier; otherwise
  // the last identifier stays.
  if (reaction_ != 0 && ModelIsOpen())
    std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%s", Store().PATH->ReactionNames[reaction_]);
  MakeEMPLink();
  OpenWebAddress(PathwayLinks.enzymeAddress);
}

void TfrmEnzyme::BitBtn1Click() {
  if (reaction_ == 0 || knockedOut_ || !ModelIsOpen()) return;
  // The deletion cannot be undone, and the rows after it are renumbered.
  const std::string question = "Knockout deletes reaction " + std::to_string(reaction_) + " (" +
                               std::string(Store().PATH->ReactionNames[reaction_]) +
                               ") from the network; this cannot be undone.\nDelete it?";
  if (AskQuestion(question, "Knockout", MsgIcon::Warning, MsgYes | MsgNo, MsgNo) != MsgYes) return;
  // Taken before DeleteReaction, which changes the count and may renumber rows.
  const int deleted = reaction_;
  const int countBefore = Store().PATH->N1;
  // Chooses between shifting later rows up by one and moving the last row into the gap;
  // FollowDeletedReaction follows the same choice.
  const bool keptOrder = NetworkToolOptions.KeepOrderWhenDeleting != 0;
  DeleteReaction(deleted);
  // Every open reaction dialog, this one included, keeps writing into the reaction it shows.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TfrmEnzyme*>(widget))
      dialog->FollowDeletedReaction(deleted, countBefore, keptOrder);
  Refresh();
}

void TfrmEnzyme::FollowDeletedReaction(int deleted, int countBefore, bool keptOrder) {
  // Windows with nothing loaded, or already knocked out, ignore later deletions.
  if (reaction_ == 0 || knockedOut_) return;
  if (reaction_ == deleted) {
    // This window's reaction is gone: OK now only closes and Knockout is refused.
    knockedOut_ = true;
    return;
  }
  // With order kept, 10 reactions and 4 deleted, reaction 7 becomes 6. Without it, the last row
  // moves into the gap, so 10 becomes 4 and the others stay.
  if (keptOrder && reaction_ > deleted)
    --reaction_;
  else if (!keptOrder && reaction_ == countBefore)
    reaction_ = deleted;
  else
    return;
  // Only the shown number changes, because the window still shows the same reaction under its new
  // number.
  PanelID105->setText(QString::number(reaction_));
}

// ---- Compound dialog -----------------------------------------------------------------------------------

TfrmCompound::TfrmCompound(int compound, QWidget* parent) : QWidget(parent, Qt::Window), compound_(compound) {
  // Same load, edit and write-back pattern as the reaction window, with extra exchange-flux
  // controls.
  setObjectName("frmCompound");
  setWindowTitle("Compound");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(703, 841);
  auto* grid = new QGridLayout(this);
  int row = 0;
  const auto add = [&](const char* label, QWidget* widget, int column = 0) {
    if (label) grid->addWidget(new QLabel(label), row, column);
    grid->addWidget(widget, row, column + 1);
  };
  PanelID105 = Named(new QLabel, "PanelID105");
  add("Internal Model Index", PanelID105);
  EditID1212 = Edit("EditID1212");
  add("Compound Name", EditID1212, 2);
  ++row;
  Edit4 = Edit("Edit4");
  add("Varaible Name", Edit4);
  Edit7 = Edit("Edit7");
  add("Value", Edit7, 2);
  ++row;
  Edit5 = Edit("Edit5");
  // The X nick name and its value are shown but cannot be edited.
  Edit5->setEnabled(false);
  add("Internal X Nick Name", Edit5);
  Edit6 = Edit("Edit6");
  Edit6->setEnabled(false);
  add("Value", Edit6, 2);
  ++row;
  EditID1213 = Edit("EditID1213");
  add("Initial Concentration", EditID1213);
  ComboBox3 = Named(new QComboBox, "ComboBox3");
  // Items come from kRateClassItems, so the combo index matches rateClassItem.
  for (const char* item : kRateClassItems) ComboBox3->addItem(item);
  add("Initial Rate", ComboBox3, 2);
  ++row;
  Memo2 = Named(new QPlainTextEdit, "Memo2");
  grid->addWidget(Memo2, row++, 0, 1, 4);
  EditID101 = Edit("EditID101");
  add("KRX ID", EditID101);
  EditID102 = Edit("EditID102", true);
  add("ID                   Subcellular Location", EditID102, 2);
  ++row;
  ComboBox2 = Combo("ComboBox2", {"Cytosol", "Membrane", "Nuclei", ""});
  grid->addWidget(ComboBox2, row, 3);
  EditID119 = Edit("EditID119");
  add("Ordinal Numbers in Enzyme Mechanisms", EditID119);
  ++row;
  auto* mpw = new QGroupBox("MPW Attributes");
  auto* mpwGrid = new QGridLayout(mpw);
  Edit1 = Edit("Edit1");
  Edit2 = Edit("Edit2");
  Edit3 = Edit("Edit3");
  mpwGrid->addWidget(new QLabel("MPW ID"), 0, 0);
  mpwGrid->addWidget(Edit1, 0, 1);
  mpwGrid->addWidget(new QLabel("MPW Location"), 1, 0);
  mpwGrid->addWidget(Edit2, 1, 1);
  mpwGrid->addWidget(new QLabel("MPW Name"), 2, 0);
  mpwGrid->addWidget(Edit3, 2, 1);
  grid->addWidget(mpw, row, 0, 1, 2);
  auto* info = new QGroupBox("Pathway Info");
  auto* infoBox = new QGridLayout(info);
  Memo1 = Named(new QPlainTextEdit, "Memo1");
  Memo1->setReadOnly(true);
  infoBox->addWidget(Memo1, 0, 0);
  grid->addWidget(info, row++, 2, 1, 2);
  auto* substrate = new QGroupBox("As a Substrate");
  ListBox1 = Named(new QListWidget, "ListBox1");
  (new QGridLayout(substrate))->addWidget(ListBox1, 0, 0);
  auto* product = new QGroupBox("As a product");
  ListBox2 = Named(new QListWidget, "ListBox2");
  (new QGridLayout(product))->addWidget(ListBox2, 0, 0);
  grid->addWidget(substrate, row, 0, 1, 2);
  grid->addWidget(product, row++, 2, 1, 2);
  CheckBox1 = Named(new QCheckBox, "CheckBox1");
  add("Exchange Flux", CheckBox1);
  const char* directions[] = {"Outcoming", "Incoming", "Free direction"};
  auto* radio = Named(new QGroupBox, "RadioGroup1");
  auto* radioBox = new QGridLayout(radio);
  for (int i = 0; i < 3; ++i) {
    // All three buttons first share one name, and distinct names are set just below.
    RadioGroup1[i] = Named(new QRadioButton(directions[i]), "RadioGroup1Item");
    radioBox->addWidget(RadioGroup1[i], 0, i);
    connect(RadioGroup1[i], &QRadioButton::clicked, this, &TfrmCompound::ApplyEnablingRules);
  }
  RadioGroup1[0]->setObjectName("RadioGroup1Outcoming");
  RadioGroup1[1]->setObjectName("RadioGroup1Incoming");
  RadioGroup1[2]->setObjectName("RadioGroup1Freedirection");
  grid->addWidget(radio, row++, 2, 1, 2);
  CheckBox3 = Named(new QCheckBox("Equals"), "CheckBox3");
  Edit9 = Edit("Edit9");
  grid->addWidget(CheckBox3, row, 0);
  grid->addWidget(Edit9, row, 1);
  CheckBox5 = Named(new QCheckBox("Upper Bound"), "CheckBox5");
  Edit13 = Edit("Edit13");
  grid->addWidget(CheckBox5, row, 2);
  grid->addWidget(Edit13, row++, 3);
  Label15 = Named(new QLabel("-"), "Label15");
  grid->addWidget(Label15, row, 0);
  CheckBox4 = Named(new QCheckBox("Low Bound"), "CheckBox4");
  Edit12 = Edit("Edit12");
  grid->addWidget(CheckBox4, row, 2);
  grid->addWidget(Edit12, row++, 3);
  Edit11 = Edit("Edit11");
  add("Objective contribution", Edit11);
  Edit8 = Edit("Edit8");
  add("Biomass composition", Edit8, 2);
  ++row;
  Edit10 = Edit("Edit10");
  add("Energy maintenance", Edit10);
  OK = Named(new QPushButton("OK"), "OK");
  grid->addWidget(OK, row++, 3);
  connect(OK, &QPushButton::clicked, this, &TfrmCompound::OKClick);
  for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4, CheckBox5})
    connect(box, &QCheckBox::clicked, this, &TfrmCompound::ApplyEnablingRules);

  if (ModelIsOpen() && compound_ >= 1 && compound_ <= std::min(Store().networkDim, kMaxDimension)) {
    BindToOpenModel(this);
    const CompoundDialogValues v = CompoundToDialog(compound_);
    for (const std::string& line : v.asSubstrate) ListBox1->addItem(Q(line));
    for (const std::string& line : v.asProduct) ListBox2->addItem(Q(line));
    PanelID105->setText(Q(v.internalId));
    EditID1212->setText(Q(v.name));
    Edit1->setText(Q(v.mpwId));
    Edit4->setText(Q(v.variableName));
    Edit2->setText(Q(v.mpwLocation));
    Edit3->setText(Q(v.mpwName));
    Edit5->setText(Q(v.xName));
    Edit6->setText(Q(v.xValue));
    Edit7->setText(Q(v.variableValue));
    Memo1->setPlainText(Q(v.yields));
    EditID119->setText(Q(v.cleland));
    EditID1213->setText(Q(v.concentration));
    EditID101->setText(Q(v.clientId));
    // The thesaurus request line; this window does not wait for an answer.
    Memo2->appendPlainText(Q("report " + v.clientId + "\n"));
    Memo2->appendPlainText("");
    EditID102->setText(Q(v.locationId));
    ComboBox2->setCurrentIndex(v.locationItem);
    ComboBox3->setCurrentIndex(v.rateClassItem);
    CheckBox1->setChecked(v.exchange);
    // -1 leaves all three directions unchecked.
    if (v.directionItem >= 0) RadioGroup1[v.directionItem]->setChecked(true);
    CheckBox3->setChecked(v.useEqual);
    Edit9->setText(Q(v.equal));
    CheckBox4->setChecked(v.useLow);
    Edit12->setText(Q(v.low));
    CheckBox5->setChecked(v.useUp);
    Edit13->setText(Q(v.up));
    Edit8->setText(Q(v.biomass));
    Edit10->setText(Q(v.maintenance));
    Edit11->setText(Q(v.objective));
  } else {
    compound_ = 0;
  }
  ApplyEnablingRules();
}

// Returns 0 for Outcoming, 1 for Incoming, 2 for Free direction, or -1 when none is checked.
int TfrmCompound::DirectionItem() const {
  for (int i = 0; i < 3; ++i)
    if (RadioGroup1[i]->isChecked()) return i;
  return -1;
}

void TfrmCompound::ApplyEnablingRules() {
  const CompoundExchangeEnabling e =
      CompoundExchangeRules(CheckBox1->isChecked(), DirectionItem(), CheckBox3->isChecked(),
                            CheckBox4->isChecked(), CheckBox5->isChecked());
  // Unlike the reaction rules, these can also set the Equals tick itself, so its state is applied
  // before its enabling.
  CheckBox3->setChecked(e.equalsTicked);
  CheckBox3->setEnabled(e.equals);
  Edit9->setEnabled(e.equalsValue);
  CheckBox4->setEnabled(e.low);
  Edit12->setEnabled(e.lowValue);
  CheckBox5->setEnabled(e.up);
  Edit13->setEnabled(e.upValue);
  for (QRadioButton* button : RadioGroup1) button->setEnabled(e.direction);
  Label15->setVisible(e.minusLabel);
}

void TfrmCompound::OKClick() {
  // 0 means nothing was loaded, so OK only closes.
  if (compound_ == 0 || !ModelIsOpen()) {
    close();
    return;
  }
  CompoundDialogValues v;
  v.name = S(EditID1212->text());
  v.variableName = S(Edit4->text());
  v.concentration = S(EditID1213->text());
  v.clientId = S(EditID101->text());
  v.locationItem = ComboBox2->currentIndex();
  v.rateClassItem = ComboBox3->currentIndex();
  v.cleland = S(EditID119->text());
  v.exchange = CheckBox1->isChecked();
  v.directionItem = DirectionItem();
  v.useEqual = CheckBox3->isChecked();
  v.equal = S(Edit9->text());
  v.useLow = CheckBox4->isChecked();
  v.low = S(Edit12->text());
  v.useUp = CheckBox5->isChecked();
  v.up = S(Edit13->text());
  v.biomass = S(Edit8->text());
  v.maintenance = S(Edit10->text());
  v.objective = S(Edit11->text());
  try {
    // A ConversionError shows its message and keeps the window open.
    DialogToCompound(compound_, v);
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  close();
  Refresh();
}

// ---- Compound exchange ------------------------------------------------------------------------------

TfrmChangeComp::TfrmChangeComp(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Lets the user enter two compound numbers and swap them through SwapCompounds; CompoundSwapPair
  // holds the pair both for the first display and for the swap.
  setObjectName("frmChangeComp");
  setWindowTitle("Change Compound");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(324, 131);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("From"), 0, 0);
  grid->addWidget(new QLabel("To"), 0, 2);
  RichEdit1 = Named(new QTextEdit, "RichEdit1");
  RichEdit2 = Named(new QTextEdit, "RichEdit2");
  BitBtn2 = Named(new QPushButton("->"), "BitBtn2");
  BitBtn1 = Named(new QPushButton("OK"), "BitBtn1");
  grid->addWidget(RichEdit1, 1, 0);
  grid->addWidget(BitBtn2, 1, 1);
  grid->addWidget(RichEdit2, 1, 2);
  grid->addWidget(BitBtn1, 2, 2);
  // Shown in 'g' form with 4 significant digits, so numbers of five or more digits appear in
  // exponent form.
  RichEdit1->setPlainText(QString::number(CompoundSwapPair.first, 'g', 4));
  RichEdit2->setPlainText(QString::number(CompoundSwapPair.second, 'g', 4));
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmChangeComp::BitBtn1Click);
  BindToOpenModel(this);
}

void TfrmChangeComp::BitBtn1Click() {
  int from = 0, to = 0;
  try {
    // Accepts any float text and truncates toward zero: "3.9" gives 3 and "-2.5" gives -2. NaN and
    // magnitudes of 2^31 or more fail the test and throw.
    const auto whole = [](const QString& text) {
      const double value = StrToFloat(text.trimmed().toStdString());
      if (!(std::fabs(value) < 2147483648.0))
        throw ConversionError("'" + text.toStdString() + "' is not a valid integer value");
      return static_cast<int>(std::trunc(value));
    };
    from = whole(RichEdit1->toPlainText());
    to = whole(RichEdit2->toPlainText());
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  // Stored only when both numbers parse; SwapCompounds takes no arguments, so the pair goes
  // through CompoundSwapPair.
  CompoundSwapPair = {from, to};
  SwapCompounds();
  Refresh();
}

// ---- Mechanism viewer --------------------------------------------------------------------------------

TfrmMechanism::TfrmMechanism(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Read-only viewer of one catalogue entry, picked by CurrentMechanism when the window is built.
  setObjectName("frmMechanism");
  setWindowTitle("Sorry. Enzyme Mechanism DB is still under construction");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(908, 635);
  auto* grid = new QGridLayout(this);
  // Makes read-only fields that serve as captions.
  const auto fixed = [](const char* name, const char* text) {
    QLineEdit* edit = Edit(name, true);
    edit->setText(text);
    return edit;
  };
  auto* MechName = Edit("MechName", true);
  QFont nameFont("Arial");
  nameFont.setPixelSize(17);
  nameFont.setBold(true);
  MechName->setFont(nameFont);
  MechName->setStyleSheet("color: maroon");
  auto* MechFileName = Edit("MechFileName", true);
  auto* MechComments = Named(new QPlainTextEdit, "MechComments");
  MechComments->setReadOnly(true);
  MechComments->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* ID = Edit("ID", true);
  auto* Edit5 = Edit("Edit5", true);
  auto* Edit6 = Edit("Edit6", true);
  auto* EditID107 = Edit("EditID107", true);
  auto* Edit8 = Edit("Edit8", true);
  const auto memo = [](const char* name) {
    auto* m = Named(new QPlainTextEdit, name);
    m->setReadOnly(true);
    return m;
  };
  auto* VE = memo("VE");
  auto* VK = memo("VK");
  auto* Elementary2Kinetics = memo("Elementary2Kinetics");
  auto* MechKineticsPar = Edit("MechKineticsPar", true);
  auto* OK = Named(new QPushButton("OK"), "OK");
  auto* Cancel = Named(new QPushButton("Cancel"), "Cancel");
  auto* Graph = Named(new QPushButton("Graph"), "Graph");
  grid->addWidget(MechName, 0, 0, 1, 2);
  grid->addWidget(MechFileName, 0, 2, 1, 2);
  grid->addWidget(MechComments, 1, 0, 5, 2);
  // Each caption is paired with its value field on rows 1 to 5, which leaves row at 6 for the
  // rate-law sections below.
  const std::pair<QLineEdit*, QLineEdit*> numbers[] = {
      {fixed("InternalID", "Internal ID"), ID},
      {fixed("Substrates", "Substrates"), Edit5},
      {fixed("Products", "Products"), Edit6},
      {fixed("Elemenatryconstants", "Elemenatry constants"), EditID107},
      {fixed("KineticMacroconstants", "Kinetic (Macro) constants"), Edit8}};
  int row = 1;
  for (auto [label, value] : numbers) {
    grid->addWidget(label, row, 2);
    grid->addWidget(value, row++, 3);
  }
  grid->addWidget(OK, 1, 4);
  grid->addWidget(Cancel, 2, 4);
  grid->addWidget(Graph, 3, 4);
  grid->addWidget(fixed("EditID116", "Rate Low via Elementary Constants"), row++, 0, 1, 5);
  grid->addWidget(VE, row++, 0, 1, 5);
  grid->addWidget(fixed("EditID117", "Rate Low via Kinetic (Macro) constants"), row++, 0, 1, 5);
  grid->addWidget(VK, row++, 0, 1, 5);
  grid->addWidget(fixed("EditID118", "Kinetic (Macro) constants via Elemantary constants"), row++, 0, 1, 5);
  grid->addWidget(Elementary2Kinetics, row++, 0, 1, 5);
  grid->addWidget(MechKineticsPar, row++, 0, 1, 5);
  OK->setDefault(true);
  OK->setFocus();
  // OK and Cancel only hide the window; it is deleted when it is closed, not when it is hidden.
  connect(OK, &QPushButton::clicked, this, &QWidget::hide);
  connect(Cancel, &QPushButton::clicked, this, &QWidget::hide);
  connect(Graph, &QPushButton::clicked, this, &TfrmMechanism::GraphClick);

  FillRateLawCatalogue();
  const RateLawCatalogueRecord* catalogue = RateLawCatalogue();
  const int m = CurrentMechanism;
  // With no catalogue or an index out of range, the fields stay empty.
  if (!catalogue || m < 0 || m >= kCatalogueEntries) return;
  MechName->setText(catalogue->LawName[m]);
  MechFileName->setText(catalogue->TemplateFile[m]);
  MechComments->setPlainText(catalogue->ParameterComments[m]);
  ID->setText(QString::number(m));
  Edit5->setText(QString::number(static_cast<int>(catalogue->SubstrateCount[m])));
  Edit6->setText(QString::number(static_cast<int>(catalogue->ProductCount[m])));
  EditID107->setText(QString::number(static_cast<int>(catalogue->ElementaryConstantCount[m])));
  Edit8->setText(QString::number(static_cast<int>(catalogue->KineticConstantCount[m])));
  VE->setPlainText(catalogue->ElementaryRateLaw[m]);
  VK->setPlainText(catalogue->KineticRateLaw[m]);
  Elementary2Kinetics->setPlainText(catalogue->KineticViaElementary[m]);
  QString names;
  // Constant names sit in slots 1 to count of the entry's column; the cap keeps slot reads inside
  // the table. Three constants join slots 1 to 3, each followed by a space.
  const int count = std::min(CatalogueKineticCount(m), kConstantNameRows - 1);
  for (int slot = 1; slot <= count; ++slot) names += QString(catalogue->KineticConstantNames[slot][m]) + " ";
  MechKineticsPar->setText(names);
}

void TfrmMechanism::GraphClick() {
  ShowMessage(kMechanismsDbText, kNotAvailableCaption, MsgIcon::None, MsgOk | MsgCancel);
}

// ---- Openers ------------------------------------------------------------------------------------------

TfrmEnzyme* ShowReactionDialog(int reaction) {
  // The dialog deletes itself on close, so the returned pointer is valid only while it is open.
  auto* dialog = new TfrmEnzyme(reaction);
  dialog->show();
  return dialog;
}

TfrmCompound* ShowCompoundDialog(int compound) {
  auto* dialog = new TfrmCompound(compound);
  dialog->show();
  return dialog;
}

TfrmChangeComp* ShowCompoundExchange() {
  // The designer task code is entered before the window is shown.
  EnterTaskCode(TaskCode::DesignerRhs);
  auto* window = new TfrmChangeComp;
  window->show();
  return window;
}
