/*
 * A preferences dialog built from three tables (edits, check boxes and radio buttons) keyed by
 * preference value name. The resulting controls are kept in hashes by that name, and Entry maps
 * each name to a PreferenceEntry whose member pointer reads or writes a field of the global
 * Preferences record. ShowPreferences copies the record into the controls. StorePreferences
 * validates the dimensions and copies the controls back; when the memory sizes change it can save
 * and reopen the open model, and then it writes the preferences. askForSave_ marks user changes
 * made while the dialog is visible, and done() asks about them unless Save or Cancel has already
 * closed the dialog.
 */
#include "app/preferences_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/form/preferences.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/dimension_checks.h"
#include "core/util/version.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"

namespace {
// The title of the "Save preference?" question asked in done().
constexpr const char* kProgramTitle = kProgramVersionText;
// Holds empty functions until SetPreferencesModelHooks is called; StorePreferences checks each one
// before calling it.
PreferencesModelHooks modelHooks;
using P = PreferencesRecord;

// An empty caption means the edit is not placed on its own row but beside its radio button; an
// empty group puts the row in the top form of the Main tab.
struct EditSpec {
  const char* valueName;
  const char* objectName;
  const char* caption;
  const char* group;
};
// Each valueName must be a name in PreferenceEntries, or Entry throws the first time the controls
// are shown or stored.
const EditSpec kEdits[] = {
    {"Temp Directory", "edTempDirectory", "Temp Directory", ""},
    {"Netscape Location", "edNetscapeLocation", "Netscape Location", ""},
    {"Max Dim for networks", "edMaxDimNetworks", "Max Dimension for Networks", "Memory Requirements"},
    {"Max Dim for solvers", "edMaxDimSolvers", "Max Dimension for Solvers", "Memory Requirements"},
    {"Max Dim for EnzymeDB", "edMaxDimEnzymeDB", "Max Dimension for EnzymeDB", "Memory Requirements"},
    {"MPW Intranet", "edMPWIntranet", "", "MPW Directories"},
    {"MPW Local", "edMPWLocal", "", "MPW Directories"},
    {"MPW from ANL", "edMPWfromANL", "", "MPW Directories"},
    {"KEGG Enzymes (from Japan)", "edKEGGEnzymes", "", "KEGG Directories"},
    {"KEGG Pathways (Local)", "edKEGGPathways", "", "KEGG Directories"},
    {"EMP Intranet", "edEMPIntranet", "", "EMP Directories"},
    {"EMP Local", "edEMPLocal", "", "EMP Directories"},
    {"EMP from ANL", "edEMPfromANL", "", "EMP Directories"},
};

// Boxes in the "Additions" group get no clicked connection, so changing only them does not prompt
// before closing.
struct CheckSpec {
  const char* valueName;
  const char* objectName;
  const char* caption;
  const char* group;
};
const CheckSpec kChecks[] = {
    {"Preallocate ENZYME structure", "cbPreallocateEnzyme", "Preallocate ENZYME structure",
     "Memory Requirements"},
    {"Total zero initializing", "cbTotalZero", "Total zero initializing", "Memory Requirements"},
    {"Use old style Compound Compression", "cbOldCompression", "Use old style compound compression (FAULTY)",
     "Miscellaneous"},
    {"Products are from Cytosol (XML default)", "cbCytosol",
     "Products are from Cytosol in ImportXML by default", "Miscellaneous"},
    {"Use unified comparison", "cbUnified", "\"Unified\" string comparison when compressing (SLOW)",
     "Miscellaneous"},
    {"Pile up ReactionVarnelNames when compressing", "cbPileUpVarnel",
     "Pile up ReactionVarnelNames when compressing", "Miscellaneous"},
    {"Disable all overrun warnings for EnzymeDB by default", "cbDisableOverrun",
     "Disable all overrun warnings for EnzymeDB by default", "Miscellaneous"},
    {"Use old client/server routines", "cbOldClientServer", "Use old client/server routines",
     "Metabolite Thesaurus version"},
    {"Use local XML MT parser", "CheckBox4", "Use local XML Parser", "Metabolite Thesaurus version"},
    {"Show Num Problems", "cbShowNumProblems", "Warning on potential computational problems", "Additions"},
    {"VMR CheckWarning", "cbVmrCheckWarning", "Warning on older/suspicious VMR file", "Additions"},
    {"Pile Up Reaction Names", "cbPileUpReactionNames", "Pile up ReactionNames when janitoring", "Additions"},
    {"Debug Output LIGAND", "cbDebugLigand", "Enable compressor's info messages in EnzymeDB (SLOWER)",
     "Additions"},
    {"OldTransferLastBehaviour", "cbOldTransferLast",
     "Use old behaviour of TransferLast on FitDialogConst (FAULTY)", "Additions"},
    {"KeepOrderWhenDeleting", "cbKeepOrder", "Keep order when deleting reactions (SLOWER)", "Additions"},
};

// Buttons that share a valueName form one choice, and number is the value stored for it.
struct RadioSpec {
  const char* valueName;
  int number;
  const char* objectName;
  const char* caption;
  const char* group;
  const char* edit;  // the edit beside it
};
// For example, checking rbMPWLocal stores 2 in the "MPW Index" preference, and ShowPreferences
// checks rbMPWLocal when that preference holds 2.
const RadioSpec kRadios[] = {
    {"MT Version", 3, "rbLocalVersion3", "Local Version 3", "Metabolite Thesaurus version", nullptr},
    {"MT Version", 4, "rbLocalVersion4", "Local Version 4", "Metabolite Thesaurus version", nullptr},
    {"MPW Index", 1, "rbMPWIntranet", "Intranet MPW Directory", "MPW Directories", "MPW Intranet"},
    {"MPW Index", 2, "rbMPWLocal", "Local MPW Directory", "MPW Directories", "MPW Local"},
    {"MPW Index", 3, "rbMPWInternet", "Internet MPW Directory", "MPW Directories", "MPW from ANL"},
    {"KEGG Index", 1, "rbKEGGEnzyme", "Enzyme KEGG", "KEGG Directories", "KEGG Enzymes (from Japan)"},
    {"KEGG Index", 2, "rbKEGGPathways", "Pathways KEGG ", "KEGG Directories", "KEGG Pathways (Local)"},
    {"EMP Index", 1, "rbEMPIntranet", "Intranet EMP Directory", "EMP Directories", "EMP Intranet"},
    {"EMP Index", 2, "rbEMPLocal", "Local EMP Directory", "EMP Directories", "EMP Local"},
    {"EMP Index", 3, "rbEMPInternet", "Internet EMP Directory", "EMP Directories", "EMP from ANL"},
};

// A linear search over PreferenceEntries; an unknown name throws std::logic_error, which
// ShowPreferences would hit already in the constructor.
const PreferenceEntry& Entry(const QString& valueName) {
  for (const PreferenceEntry& e : PreferenceEntries())
    if (valueName == e.valueName) return e;
  throw std::logic_error("no preference " + valueName.toStdString());
}

// True only for a check box listed in the "Additions" group; any name that is not a check box
// gives false.
bool IsAddition(const QString& valueName) {
  for (const CheckSpec& c : kChecks)
    if (valueName == c.valueName) return std::string(c.group) == "Additions";
  return false;
}

// For example, "Arial" and 8 give "Arial, 8".
QString FontText(const std::string& name, int size) {
  return QString("%1, %2").arg(QString::fromStdString(name)).arg(size);
}
}  // namespace

void SetPreferencesModelHooks(PreferencesModelHooks hooks) {
  modelHooks = std::move(hooks);
}

TfrmPreferences::TfrmPreferences(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPreferences");
  setWindowTitle("Preferences");
  auto* layout = new QVBoxLayout(this);
  PC = new QTabWidget(this);
  PC->setObjectName("PC");
  layout->addWidget(PC, 1);
  auto* tsMain = new QWidget;
  tsMain->setObjectName("tsMain");
  auto* tsAdvanced = new QWidget;
  tsAdvanced->setObjectName("tsAdvancedUser");
  PC->addTab(tsMain, "Main");
  PC->addTab(tsAdvanced, "Advanced User");
  auto* mainLayout = new QGridLayout(tsMain);
  auto* advancedLayout = new QVBoxLayout(tsAdvanced);
  auto* topForm = new QFormLayout;
  mainLayout->addLayout(topForm, 0, 0, 1, 2);

  QHash<QString, QFormLayout*> groups;
  int mainGroups = 0;
  // The first use of a title creates its group box, and later uses return the same form. Groups
  // whose title ends in "Directories" stack on the Advanced tab; the others fill the Main tab two
  // per row, below the top form, in the order the tables first name them. So the first group goes
  // to row 1, column 0, the second to row 1, column 1 and the third to row 2, column 0.
  auto group = [&](const QString& title) -> QFormLayout* {
    if (title.isEmpty()) return topForm;
    if (QFormLayout* form = groups.value(title)) return form;
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    groups.insert(title, form);
    if (title.endsWith("Directories")) {
      advancedLayout->addWidget(box);
    } else {
      mainLayout->addWidget(box, 1 + mainGroups / 2, mainGroups % 2);
      ++mainGroups;
    }
    return form;
  };

  for (const EditSpec& e : kEdits) {
    if (!e.caption[0]) continue;  // the directory edits sit beside their radio buttons
    auto* edit = new QLineEdit;
    edit->setObjectName(e.objectName);
    edits_.insert(e.valueName, edit);
    group(e.group)->addRow(e.caption, edit);
  }
  for (const RadioSpec& r : kRadios) {
    auto* button = new QRadioButton(r.caption);
    button->setObjectName(r.objectName);
    button->setProperty("number", r.number);
    // operator[] creates the list on the first button of each value name, so the buttons of one
    // preference collect in table order.
    radios_[r.valueName].append(button);
    QFormLayout* form = group(r.group);
    if (r.edit) {
      auto* edit = new QLineEdit;
      // The edit takes the object name of its kEdits entry and is registered under the same value
      // name, so ShowPreferences and StorePreferences treat it like the other edits.
      for (const EditSpec& e : kEdits)
        if (std::string(e.valueName) == r.edit) edit->setObjectName(e.objectName);
      edits_.insert(r.edit, edit);
      form->addRow(button, edit);
    } else {
      form->addRow(button);
    }
  }
  // Buttons of one preference exclude each other; groups are independent.
  for (auto it = radios_.begin(); it != radios_.end(); ++it)
    for (QRadioButton* b : it.value()) b->setAutoExclusive(false);
  // The captured list is copied after every button has been appended, so it holds the whole
  // choice. A click checks only the clicked button and unchecks the others of its own preference.
  for (auto it = radios_.begin(); it != radios_.end(); ++it)
    for (QRadioButton* b : it.value())
      connect(b, &QRadioButton::clicked, this, [this, b, list = it.value()] {
        for (QRadioButton* other : list) other->setChecked(other == b);
        SetAskForSave();
      });
  // Addition check boxes are still shown and stored; they only skip the change marking.
  for (const CheckSpec& c : kChecks) {
    auto* box = new QCheckBox(c.caption);
    box->setObjectName(c.objectName);
    checks_.insert(c.valueName, box);
    group(c.group)->addRow(box);
    // The local parser box also enables or disables the thesaurus controls that depend on it.
    if (std::string(c.objectName) == "CheckBox4")
      connect(box, &QCheckBox::clicked, this, [this] {
        UpdateThesaurusControls();
        SetAskForSave();
      });
    else if (!IsAddition(c.valueName))
      connect(box, &QCheckBox::clicked, this, &TfrmPreferences::SetAskForSave);
  }
  // textEdited fires only for user typing, not for setText, so filling the edits in
  // ShowPreferences marks no change.
  for (QLineEdit* edit : edits_) connect(edit, &QLineEdit::textEdited, this, &TfrmPreferences::SetAskForSave);

  QFormLayout* fonts = group("Editor Fonts");
  // The label is taken by reference so that the member pointer passed in is set, and fixed selects
  // which font pair the button edits.
  auto fontRow = [&](const char* caption, const char* buttonName, QLabel*& label, bool fixed) {
    label = new QLabel;
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* button = new QPushButton("...");
    button->setObjectName(buttonName);
    auto* row = new QHBoxLayout;
    row->addWidget(label, 1);
    row->addWidget(button);
    fonts->addRow(caption, row);
    connect(button, &QPushButton::clicked, this, [this, fixed] { ChangeFontClick(fixed); });
  };
  fontRow("Default Font", "ChangeDefaultFont", defaultFontLabel_, false);
  fontRow("Fixed Width Font", "ChangeFixedFont", fixedFontLabel_, true);

  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton("Save");
  save->setObjectName("btnSave");
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("btnCancel");
  // The default button is Cancel, so pressing Enter leaves without storing anything.
  cancel->setDefault(true);
  auto* defaults = new QPushButton("Defaults");
  defaults->setObjectName("BitBtn3");
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  buttons->addWidget(defaults);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, &TfrmPreferences::SaveClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmPreferences::CancelClick);
  connect(defaults, &QPushButton::clicked, this, &TfrmPreferences::DefaultsClick);

  PC->setCurrentIndex(0);
  ShowPreferences();
  // Filling the controls during construction must not count as an unsaved change.
  askForSave_ = false;
}

// Only changes made while the dialog is shown count as unsaved.
void TfrmPreferences::SetAskForSave() {
  if (isVisible()) askForSave_ = true;
}

// The local XML parser disables the old client/server box and the version radio buttons.
void TfrmPreferences::UpdateThesaurusControls() {
  const bool local = checks_.value("Use local XML MT parser")->isChecked();
  checks_.value("Use old client/server routines")->setEnabled(!local);
  for (QRadioButton* b : radios_.value("MT Version")) b->setEnabled(!local);
}

// An edit shows its entry's integer member when the entry has one, and its text member otherwise.
// A check box is checked for any non-zero value. A radio button is checked when its number equals
// the stored value, so a value matching no button leaves them all unchecked. The fonts are copied
// into dialog fields and reach Preferences only in StorePreferences.
void TfrmPreferences::ShowPreferences() {
  for (auto it = edits_.begin(); it != edits_.end(); ++it) {
    const PreferenceEntry& e = Entry(it.key());
    it.value()->setText(e.integer ? QString::number(Preferences.*e.integer)
                                  : QString::fromStdString(Preferences.*e.text));
  }
  for (auto it = checks_.begin(); it != checks_.end(); ++it)
    it.value()->setChecked(Preferences.*Entry(it.key()).integer != 0);
  for (auto it = radios_.begin(); it != radios_.end(); ++it) {
    const int value = Preferences.*Entry(it.key()).integer;
    for (QRadioButton* b : it.value()) b->setChecked(b->property("number").toInt() == value);
  }
  defaultFontName_ = Preferences.DefaultFontName;
  defaultFontSize_ = Preferences.DefaultFontSize;
  fixedFontName_ = Preferences.FixedFontName;
  fixedFontSize_ = Preferences.FixedFontSize;
  defaultFontLabel_->setText(FontText(defaultFontName_, defaultFontSize_));
  fixedFontLabel_->setText(FontText(fixedFontName_, fixedFontSize_));
  UpdateThesaurusControls();
}

// Cancelling the font dialog leaves the font and the change marking untouched.
void TfrmPreferences::ChangeFontClick(bool fixed) {
  FontChoice initial;
  initial.family = fixed ? fixedFontName_ : defaultFontName_;
  initial.pointSize = fixed ? fixedFontSize_ : defaultFontSize_;
  const std::optional<FontChoice> chosen =
      Dialogs().chooseFont(initial, fixed ? "Fixed Width Font" : "Default Font");
  if (!chosen) return;
  (fixed ? fixedFontName_ : defaultFontName_) = chosen->family;
  (fixed ? fixedFontSize_ : defaultFontSize_) = chosen->pointSize;
  (fixed ? fixedFontLabel_ : defaultFontLabel_)->setText(FontText(chosen->family, chosen->pointSize));
  SetAskForSave();
}

// The steps below run in a fixed order: the three dimensions are parsed first, then the radio
// buttons, text edits, fonts and check boxes are stored, then the dimension changes are applied,
// and last the preferences are written.
bool TfrmPreferences::StorePreferences() {
  PreferencesRecord& p = Preferences;
  // 4 first: a dimension that is not a number stores nothing.
  int networkDim, solverDim, enzymeDim;
  try {
    // StrToInt throws ConversionError on text that is not a number; nothing has been stored at
    // that point, and the false result keeps the dialog open.
    networkDim = StrToInt(edits_.value("Max Dim for networks")->text().toStdString());
    solverDim = StrToInt(edits_.value("Max Dim for solvers")->text().toStdString());
    enzymeDim = StrToInt(edits_.value("Max Dim for EnzymeDB")->text().toStdString());
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return false;
  }
  // 1 - 3.
  for (auto it = radios_.begin(); it != radios_.end(); ++it)
    for (QRadioButton* b : it.value())
      if (b->isChecked()) p.*Entry(it.key()).integer = b->property("number").toInt();
  // Only entries with a text member are copied here; the dimension edits are applied below.
  for (auto it = edits_.begin(); it != edits_.end(); ++it) {
    const PreferenceEntry& e = Entry(it.key());
    if (e.text) p.*e.text = it.value()->text().toUtf8().toStdString();
  }
  p.DefaultFontName = defaultFontName_;
  p.DefaultFontSize = defaultFontSize_;
  p.FixedFontName = fixedFontName_;
  p.FixedFontSize = fixedFontSize_;
  for (auto it = checks_.begin(); it != checks_.end(); ++it)
    p.*Entry(it.key()).integer = it.value()->isChecked();
  // 5.
  if (enzymeDim != p.MaxEnzymeDim) {
    // A different enzyme dimension releases the enzyme store before the new size is recorded.
    FreeEnzymeStore();
    p.MaxEnzymeDim = enzymeDim;
  }
  // 6 - 8.
  bool reopened = false;
  // Without an open model, new network or solver sizes are applied at once. With one, the user
  // must agree, then may save (Yes), skip saving (No) or give up (Cancel), and the model is
  // reopened under the new sizes.
  if (networkDim != p.MaxNetworkDim || solverDim != p.MaxSolverDim) {
    bool apply = true;
    bool reopen = false;
    if (ModelOpen) {
      if (AskQuestion(
              "It is preferably to change the memory settings when no model is opened yet!\nYou will be "
              "prompted to save your current work and automatically reload the model.\nWould you really "
              "like to change the settings now?",
              "Warning: potentially dangerous operation", MsgIcon::Question, MsgYes | MsgNo,
              MsgNo) != MsgYes) {
        apply = false;
      } else {
        reopen = true;
        const int answer =
            AskQuestion("Would you like to save your work?", "Closing and reloading previous file...",
                        MsgIcon::Question, MsgYes | MsgNo | MsgCancel, MsgCancel);
        if (answer == MsgCancel) {
          apply = false;
        } else if (answer == MsgYes) {
          // A save that fails or is refused keeps the model and the old sizes.
          if (!modelHooks.formToModel || modelHooks.formToModel() != 0 || WriteModelFile() != 0)
            apply = false;
        }
      }
    }
    if (apply) {
      p.MaxNetworkDim = networkDim;
      p.MaxSolverDim = solverDim;
      DerivePreferences();
      if (reopen) {
        // A failed reopen disables the model controls and returns true without writing the
        // preferences.
        if (open_model() != 0) {
          if (modelHooks.disableModelControls) modelHooks.disableModelControls();
          return true;
        }
        reopened = true;
        if (modelHooks.modelToForm) modelHooks.modelToForm();
      }
    } else {
      // A refused change puts the sizes still in force back into the edits.
      edits_.value("Max Dim for networks")->setText(QString::number(p.MaxNetworkDim));
      edits_.value("Max Dim for solvers")->setText(QString::number(p.MaxSolverDim));
    }
  }
  (void)reopened;
  // This runs on every store, also when no dimension changed.
  DerivePreferences();
  // The edit is refreshed with the stored number, so for example "0050" is shown again as "50".
  edits_.value("Max Dim for EnzymeDB")->setText(QString::number(p.MaxEnzymeDim));
  // 9.
  std::string error;
  // A failed write only shows a message and still returns true; askForSave_ stays set and the
  // values stay in Preferences.
  if (!WritePreferences(&error)) {
    InfoBox("Settings are not saved", "Error opening registry");
    return true;
  }
  askForSave_ = false;
  return true;
}

void TfrmPreferences::SaveClick() {
  if (!StorePreferences()) return;
  // closing_ makes done() skip its question, since the values were just stored.
  closing_ = true;
  accept();
}

void TfrmPreferences::CancelClick() {
  // Leaving through Cancel reloads the preferences and drops the change marking, so done() does
  // not ask.
  LoadPreferences();
  askForSave_ = false;
  closing_ = true;
  reject();
}

// Defaults changes Preferences itself, not just the controls, and does not set askForSave_.
void TfrmPreferences::DefaultsClick() {
  SetDefaultPreferences();
  ShowPreferences();
}

// Every close passes through here, both through accept() and reject(). After unsaved changes,
// Cancel keeps the dialog open, Yes stores them and stays open if storing fails, and No reloads
// the preferences.
void TfrmPreferences::done(int result) {
  if (!closing_ && askForSave_) {
    const int answer =
        AskQuestion("Save preference?", kProgramTitle, MsgIcon::Question, MsgYes | MsgNo | MsgCancel, MsgYes);
    if (answer == MsgCancel) return;
    if (answer == MsgYes) {
      if (!StorePreferences()) return;
    } else {
      LoadPreferences();
    }
  }
  // Reset so that the next showing of the dialog asks again.
  closing_ = false;
  QDialog::done(result);
}
