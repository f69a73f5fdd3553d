// The designer page's commands and the Designer menu: the model texts generated from the reaction
// network, the flux model, the text-window buttons of both model variants and the network
// clean-up tools. Each works on the open model's store and refreshes the window afterwards.
#include <QAbstractButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "app/all_tables_window.h"
#include "app/form/main_form.h"
#include "app/form/preferences.h"
#include "app/main_window.h"
#include "app/qt_form_view.h"
#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "elements/elements_hooks.h"
#include "engine/tasks/model_tasks.h"
#include "network/model_designers.h"
#include "network/network_edit.h"
#include "platform/dialogs.h"

namespace {
// Returns true when a model is open; otherwise it tells the user to open one first and returns
// false.
bool ModelGuard() {
  if (ModelOpen) return true;
  MessageRequest request;
  request.text = "Use File->Open First";
  request.caption = "No Velmora file opened";
  request.hasCaption = true;
  Dialogs().showMessage(request);
  return false;
}

// The tools read these preferences.
void FillNetworkToolOptions() {
  NetworkToolOptions.KeepOrderWhenDeleting = Preferences.KeepOrderWhenDeleting;
  NetworkToolOptions.OldStyleCompoundCompression = Preferences.UseOldStyleCompression;
  NetworkToolOptions.PileUpVarnelNames = Preferences.PileUpVarnelNames;
  NetworkToolOptions.PileUpReactionNames = Preferences.PileUpReactionNames;
}

// Compiled programs and the reports of an earlier compilation do not outlive a generator.
void FreshModelPrograms() {
  FreeModelProgram();
  ResetParserErrors();
}

// Appends text after the slot's current contents, cutting it so the terminator still fits in
// kTextSlotSize. When the slot already holds kTextSlotSize - 1 characters, nothing is copied.
void AppendToSlot(int slot, const char* text) {
  char* target = Store().text(slot);
  const size_t used = strnlen(target, kTextSlotSize);
  const size_t length = std::min(std::strlen(text), kTextSlotSize - 1 - used);
  std::memcpy(target + used, text, length);
  target[used + length] = '\0';
}

// These generator buttons are disabled while a generator runs and enabled again afterwards.
constexpr const char* kGeneratorButtons[] = {"Button3", "Button1", "BitBtn31"};
}  // namespace

// Action 3 makes initial values, 1 makes pools and 0 makes the right-hand side. Nothing happens
// without an open model, or when FormToModel returns 1.
void TfrmMain::RunMetaboliteDesigner(int action) {
  if (!ModelGuard() || FormToModel() == 1) return;
  // For the right-hand side, compound names are first turned into variable names so the generator
  // sees them.
  if (action == 0) ConvertMetabolitesVariablesClick();
  DesignerAction = action;
  RunFlags.VelmoraStep = action == 3 ? 503 : action == 1 ? 502 : 501;
  // The pools text of the current model context is emptied before it is generated again.
  if (action == 1) Store().text(PoolsSlot(ModelContext))[0] = '\0';
  for (const char* name : kGeneratorButtons) view_->setEnabled(name, false);
  FreshModelPrograms();
  // An empty initial-values slot is seeded with the data-comment markers before generation.
  if (action == 3 && Store().text(IniSlot(ModelContext))[0] == '\0')
    AppendToSlot(IniSlot(ModelContext), "<?NB?><?Data comments?>\n<?NE?><?Data comments?>\n");
  if (action == 0) {
    // The species and compartment lists are cleared here and rebuilt by SyncElementLists after the
    // generator has run.
    elements_.Lists().ClearSpecies();
    elements_.Lists().ClearCompartments();
  }
  create_network_model();
  if (action == 0) SyncElementLists();
  // The generated texts reach the window only through ModelToForm.
  ModelToForm();
  for (const char* name : kGeneratorButtons) view_->setEnabled(name, true);
}

void TfrmMain::CreateMetaboliteInitialClick() {
  RunMetaboliteDesigner(3);
}
void TfrmMain::CreateMetabolitePoolsClick() {
  RunMetaboliteDesigner(1);
}
void TfrmMain::CreateMetaboliteRHSClick() {
  RunMetaboliteDesigner(0);
}

void TfrmMain::CreateMetabolicModelClick() {
  if (!ModelGuard()) return;
  // The full model is built in the order initial values, pools, right-hand side. Each step repeats
  // the guard and FormToModel.
  for (int action : {3, 1, 0}) RunMetaboliteDesigner(action);
}

void TfrmMain::CreateFluxModelClick() {
  if (!ModelGuard() || FormToModel() == 1) return;
  RunFlags.VelmoraStep = 582;
  FreshModelPrograms();
  create_flux_model();
  ModelToForm();
}

void TfrmMain::BitBtn56Click() {
  // The Busy check keeps a second run from starting while one is in progress.
  if (Busy() || !ModelGuard() || FormToModel() == 1) return;
  // The analysis can be stopped: Stop is offered while it runs.
  SetRunActive(true);
  // Timer1 runs only for the duration of the analysis.
  Timer1->start();
  RunFlags.VelmoraStep = 501;
  FreshModelPrograms();
  run_elementary_modes_task();
  SetRunActive(false);
  Timer1->stop();
  ModelToForm();
}

void TfrmMain::ConvertMetabolitesVariablesClick() {
  if (!Store().allocated()) return;
  PathBlock& path = *Store().PATH;
  // N2 is clamped so a corrupt count cannot index past the name arrays.
  const int n2 = std::clamp(path.N2, 0, kMaxDimension);
  for (int i = 1; i <= n2; ++i) {
    std::string variable;
    // Each compound's variable name is rewritten, but only names that ReplaceDelimiters changed
    // are logged, as "name -> variable".
    const bool changed = ReplaceDelimiters(path.CompoundNames[i], variable);
    std::snprintf(path.CompoundVariableNames[i], kNameSize, "%s", variable.c_str());
    if (changed) {
      const std::string line =
          std::string(path.CompoundNames[i]) + " -> " + path.CompoundVariableNames[i] + "\n";
      log_message(line.c_str());
    }
  }
}

// ---- Text-window buttons of the two model variants ----

void TfrmMain::BitBtn37Click() {
  // ModelContext selects variant 1 or 5, which the text-window commands then open.
  ModelContext = 1;
  InitialValues1Click();
}
void TfrmMain::BitBtn24Click() {
  ModelContext = 1;
  ConservationEquations1Click();
}
void TfrmMain::BitBtn39Click() {
  ModelContext = 1;
  RightHandSide1Click();
}
void TfrmMain::Button7Click() {
  ModelContext = 5;
  InitialValues1Click();
}
void TfrmMain::Button8Click() {
  ModelContext = 5;
  ConservationEquations1Click();
}
void TfrmMain::Button6Click() {
  ModelContext = 5;
  RightHandSide1Click();
}

// ---- Network clean-up ----

void TfrmMain::RunNetworkTool(int (*tool)(), int (*then)()) {
  if (!ModelGuard()) return;
  FillNetworkToolOptions();
  // Both compression start indexes are reset to 0 before each tool runs.
  CompressFromCompound = 0;
  CompressFromReaction = 0;
  tool();
  // The optional second tool runs after the first, for example reaction compression after name
  // compression.
  if (then) then();
  ModelToForm();
}

void TfrmMain::CompressKRXIndexClick() {
  RunNetworkTool(CompoundKRXCompressor);
}
void TfrmMain::CompressNamesClick() {
  RunNetworkTool(CompoundCompressor, CompressReactions);
}
void TfrmMain::BitBtn29Click() {
  RunNetworkTool(DeleteDuplicateReactions);
}
void TfrmMain::BitBtn57Click() {
  MessageRequest request;
  request.text = "This is additional experimental ambiguity reaction compressor!\nAre you sure to continue?";
  request.caption = "Deletion of reactions is possible";
  request.hasCaption = true;
  request.icon = MsgIcon::Warning;
  request.buttons = MsgYes | MsgNo;
  request.defaultButton = MsgNo;
  // The merge runs only on an explicit Yes; No is the default button.
  if (Dialogs().showMessage(request) != MsgYes) return;
  RunNetworkTool(MergeSameNameReactions);
}
void TfrmMain::SecureCompounds1Click() {
  if (!ModelGuard()) return;
  SecureCompounds();
}
void TfrmMain::UnsecureCompounds1Click() {
  if (!ModelGuard()) return;
  UnsecureCompounds();
}

void TfrmMain::BitBtnDeleteClick() {
  if (!ModelGuard()) return;
  FillNetworkToolOptions();
  PathBlock& path = *Store().PATH;
  int deleted = 0;
  // A deletion moves another reaction into place, so the same index is examined again.
  for (int i = 1; i <= std::min(path.N1, kMaxDimension);) {
    // A reaction counts as having no ORF when both of its ID strings are shorter than 2
    // characters.
    if (strnlen(path.EColiIDs[i], kNameSize) < 2 && strnlen(path.TigrSequenceIDs[i], kNameSize) < 2) {
      ++deleted;
      char line[3 * kNameSize];
      std::snprintf(line, sizeof line, "No ORF for %s (%s). Reaction was deleted (%d) Total:%d\n",
                    path.ReactionNames[i], path.EColiIDs[i], i, deleted);
      log_message(line);
      const int before = path.N1;
      DeleteReaction(i);
      if (path.N1 >= before) ++i;  // a refused deletion must not loop for ever
    } else {
      ++i;
    }
  }
  ModelToForm();
}

void TfrmMain::BitBtn6Click() {
  if (!ModelGuard() || FormToModel() == 1) return;
  const PathBlock& path = *Store().PATH;
  // Negates every stoichiometric entry for reactions 1 to N1 and compounds 1 to N2, after the form
  // has been stored.
  short** matrix = Store().NetworkMatrices->Stoichiometric;
  for (int i = 1; i <= std::min(path.N1, kMaxDimension); ++i)
    for (int j = 1; j <= std::min(path.N2, kMaxDimension); ++j)
      matrix[i][j] = static_cast<short>(-matrix[i][j]);
  ModelToForm();
}

// Connects each named widget of the window to its handler.
void TfrmMain::BindDesignerCommands() {
  Bind("Button3", &TfrmMain::CreateMetaboliteInitialClick);
  Bind("Button1", &TfrmMain::CreateMetabolitePoolsClick);
  Bind("BitBtn31", &TfrmMain::CreateMetaboliteRHSClick);
  Bind("CReatemetabolicmodel1", &TfrmMain::CreateMetabolicModelClick);
  Bind("Button7", &TfrmMain::CreateFluxModelClick);
  Bind("Createfluxmodel1", &TfrmMain::CreateFluxModelClick);
  Bind("BitBtn56", &TfrmMain::BitBtn56Click);
  Bind("BitBtn54a", &TfrmMain::CompoundsReactionsReportClick);
  Bind("BitBtn37", &TfrmMain::BitBtn37Click);
  Bind("BitBtn24", &TfrmMain::BitBtn24Click);
  Bind("BitBtn39", &TfrmMain::BitBtn39Click);
  Bind("Button6", &TfrmMain::Button7Click);
  Bind("Button9", &TfrmMain::Button8Click);
  Bind("Button8", &TfrmMain::Button6Click);
  Bind("Button5", &TfrmMain::ConvertMetabolitesVariablesClick);
  Bind("CompressKRXIndex", &TfrmMain::CompressKRXIndexClick);
  Bind("CompressNames", &TfrmMain::CompressNamesClick);
  Bind("BitBtn57", &TfrmMain::BitBtn57Click);
  Bind("BitBtn29", &TfrmMain::BitBtn29Click);
  Bind("SecureCompounds1", &TfrmMain::SecureCompounds1Click);
  Bind("UnsecureCompounds1", &TfrmMain::UnsecureCompounds1Click);
  Bind("BitBtn48", &TfrmMain::BitBtnDeleteClick);
  Bind("BitBtn6", &TfrmMain::BitBtn6Click);
  // The checkbox is optional; if it is not found, no connection is made.
  if (auto* box = findChild<QAbstractButton*>("CheckBox47"))
    connect(box, &QAbstractButton::toggled, this, [this] { CheckBox47Click(); });
}

void TfrmMain::CheckBox47Click() {
  ShowStructureMatrix(*view_, view_->checked("CheckBox47"));
  if (!frmAllTables) return;
  QTableWidget* grid = frmAllTables->StringGrid2();
  // After the matrix view changes, the grid is scrolled to the top with cell (1, 1) current, then
  // repainted.
  grid->scrollToTop();
  grid->setCurrentCell(1, 1);
  grid->viewport()->update();
}
