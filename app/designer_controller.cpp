/*
 * Runs the designer commands as a QObject controller. It reaches the form, the run session, the
 * element lists and the windows through FeatureContext, and asks its owner through DesignerHooks
 * for text windows, the report window and the run timer. The constructor binds each widget name to
 * a member command. Most commands refuse to run without an open model, push the form into the
 * global store, work on that store and then refresh the form. Generators and the elementary-modes
 * analysis report their task code to the session before running.
 */
#include "app/designer_controller.h"

#include <QAbstractButton>
#include <QTableWidget>

#include <algorithm>
#include <cstring>

#include "app/all_tables_window.h"
#include "app/app_windows.h"
#include "app/form/main_form.h"
#include "app/form/preferences.h"
#include "app/form/run_session.h"
#include "app/qt_form_view.h"
#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "elements/elements_hooks.h"
#include "engine/tasks/model_tasks.h"
#include "network/gui/reports_window.h"
#include "network/model_designers.h"
#include "network/network_edit.h"
#include "platform/dialogs.h"

namespace {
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

void AppendToSlot(int slot, const char* text) {
  char* target = Store().text(slot);
  const size_t used = strnlen(target, kTextSlotSize);
  const size_t length = std::min(std::strlen(text), kTextSlotSize - 1 - used);
  std::memcpy(target + used, text, length);
  target[used + length] = '\0';
}

constexpr const char* kGeneratorButtons[] = {"Button3", "Button1", "BitBtn31"};
}  // namespace

DesignerController::DesignerController(FeatureContext context, DesignerHooks hooks, QObject* parent)
    : QObject(parent), context_(std::move(context)), hooks_(std::move(hooks)) {
  // Both "Button7" and "Createfluxmodel1" lead to the flux model.
  const std::pair<const char*, void (DesignerController::*)()> commands[] = {
      {"Button3", &DesignerController::CreateMetaboliteInitialValues},
      {"Button1", &DesignerController::CreateMetabolitePools},
      {"BitBtn31", &DesignerController::CreateMetaboliteRHS},
      {"CReatemetabolicmodel1", &DesignerController::CreateMetabolicModel},
      {"Button7", &DesignerController::CreateFluxModel},
      {"Createfluxmodel1", &DesignerController::CreateFluxModel},
      {"BitBtn56", &DesignerController::RunElementaryModes},
      {"BitBtn54a", &DesignerController::ShowReport},
      {"BitBtn37", &DesignerController::OpenMetaboliteInitialValues},
      {"BitBtn24", &DesignerController::OpenMetabolitePools},
      {"BitBtn39", &DesignerController::OpenMetaboliteRHS},
      {"Button6", &DesignerController::OpenFluxInitialValues},
      {"Button9", &DesignerController::OpenFluxPools},
      {"Button8", &DesignerController::OpenFluxRHS},
      {"Button5", &DesignerController::ConvertMetabolitesToVariables},
      {"CompressKRXIndex", &DesignerController::CompressMetabolitesById},
      {"CompressNames", &DesignerController::CompressAllByNames},
      {"BitBtn57", &DesignerController::MergeAmbiguousReactions},
      {"BitBtn29", &DesignerController::RemoveDuplicateReactions},
      {"SecureCompounds1", &DesignerController::SecureNetworkCompounds},
      {"UnsecureCompounds1", &DesignerController::UnsecureNetworkCompounds},
      {"BitBtn48", &DesignerController::DeleteReactionsWithoutOrfs},
      {"BitBtn6", &DesignerController::ReversePathway},
  };
  // Each binding calls its command on this controller through the stored member pointer.
  for (const auto& [name, command] : commands) context_.bind(name, [this, command] { (this->*command)(); });
  // qobject_cast yields null when the widget is missing or is not a button; no connection is then
  // made.
  if (auto* box = qobject_cast<QAbstractButton*>(context_.view->widget("CheckBox47")))
    connect(box, &QAbstractButton::toggled, this, [this] { ShowStructureMatrixChanged(); });
}

void DesignerController::RunMetaboliteDesigner(int action) {
  // Stops without an open model, or when storing the form returns 1.
  if (!RequireOpenModel("Use File->Open First") || context_.formToModel() == 1) return;
  if (action == 0) ConvertMetabolitesToVariables();
  DesignerAction = action;
  // For example, action 3 maps to DesignerInitialValues, 1 to DesignerPools, and 0 or any other
  // value to DesignerRhs.
  context_.session->EnterTask(action == 3   ? TaskCode::DesignerInitialValues
                              : action == 1 ? TaskCode::DesignerPools
                                            : TaskCode::DesignerRhs);
  // The pools text of the current model context is emptied before it is generated again.
  if (action == 1) Store().text(PoolsSlot(ModelContext))[0] = '\0';
  for (const char* name : kGeneratorButtons) context_.view->setEnabled(name, false);
  FreshModelPrograms();
  // The initial-values slot is seeded with data-comment markers only when it is empty.
  if (action == 3 && Store().text(IniSlot(ModelContext))[0] == '\0')
    AppendToSlot(IniSlot(ModelContext), "<?NB?><?Data comments?>\n<?NE?><?Data comments?>\n");
  // The species and compartment lists are cleared here and rebuilt by syncElementLists once the
  // generator has run.
  if (action == 0) {
    context_.elements->Lists().ClearSpecies();
    context_.elements->Lists().ClearCompartments();
  }
  create_network_model();
  if (action == 0) context_.syncElementLists();
  context_.modelToForm();
  for (const char* name : kGeneratorButtons) context_.view->setEnabled(name, true);
}

void DesignerController::CreateMetaboliteInitialValues() {
  RunMetaboliteDesigner(3);
}
void DesignerController::CreateMetabolitePools() {
  RunMetaboliteDesigner(1);
}
void DesignerController::CreateMetaboliteRHS() {
  RunMetaboliteDesigner(0);
}

void DesignerController::CreateMetabolicModel() {
  if (!RequireOpenModel("Use File->Open First")) return;
  // Builds initial values, then pools, then the right-hand side; each step repeats the checks.
  for (int action : {3, 1, 0}) RunMetaboliteDesigner(action);
}

void DesignerController::CreateFluxModel() {
  if (!RequireOpenModel("Use File->Open First") || context_.formToModel() == 1) return;
  context_.session->EnterTask(TaskCode::FluxModel);
  FreshModelPrograms();
  create_flux_model();
  context_.modelToForm();
  // What was made and what was wrong is told only in the log.
  context_.showMessages();
}

void DesignerController::RunElementaryModes() {
  // The busy check comes first, so a running task is not disturbed by storing the form.
  if (context_.session->Busy() || !RequireOpenModel("Use File->Open First") || context_.formToModel() == 1)
    return;
  // The analysis can be stopped: Stop is offered while it runs.
  context_.session->BeginLongCommand();
  hooks_.runTimer(true);
  // The analysis runs under the right-hand-side task code.
  context_.session->EnterTask(TaskCode::DesignerRhs);
  FreshModelPrograms();
  run_elementary_modes_task();
  context_.session->EndLongCommand("Elementary modes stopped",
                                   LastElementaryModesStatus() == TaskStatus::Stopped);
  hooks_.runTimer(false);
  context_.modelToForm();
  // The modes are written only to the log.
  context_.showMessages();
}

void DesignerController::ShowReport() {
  if (!RequireOpenModel("Use File->Open First")) return;
  // The report opens through the owner's hook, and only when a model is open.
  hooks_.showReports();
}

void DesignerController::ConvertMetabolitesToVariables() {
  if (!Store().allocated()) return;
  PathBlock& path = *Store().PATH;
  // N2 is clamped so a corrupt count cannot index past the name arrays.
  const int n2 = std::clamp(path.N2, 0, kMaxDimension);
  for (int i = 1; i <= n2; ++i) {
    std::string variable;
    // Only names that ReplaceDelimiters changed are logged, as "name -> variable".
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

void DesignerController::OpenMetaboliteInitialValues() {
  // The session selects model variant 1 or 5 before the hook opens the matching text window.
  context_.session->SelectModelContext(1);
  hooks_.openInitialValues();
}
void DesignerController::OpenMetabolitePools() {
  context_.session->SelectModelContext(1);
  hooks_.openConservationEquations();
}
void DesignerController::OpenMetaboliteRHS() {
  context_.session->SelectModelContext(1);
  hooks_.openRightHandSide();
}
void DesignerController::OpenFluxInitialValues() {
  context_.session->SelectModelContext(5);
  hooks_.openInitialValues();
}
void DesignerController::OpenFluxPools() {
  context_.session->SelectModelContext(5);
  hooks_.openConservationEquations();
}
void DesignerController::OpenFluxRHS() {
  context_.session->SelectModelContext(5);
  hooks_.openRightHandSide();
}

// ---- Network clean-up ----

void DesignerController::RunNetworkTool(int (*tool)(), int (*then)()) {
  if (!RequireOpenModel("Use File->Open First")) return;
  FillNetworkToolOptions();
  // Both compression start indexes are reset to 0 before each tool runs.
  CompressFromCompound = 0;
  CompressFromReaction = 0;
  tool();
  // The optional second tool runs after the first, for example reaction compression after name
  // compression.
  if (then) then();
  context_.modelToForm();
}

void DesignerController::CompressMetabolitesById() {
  RunNetworkTool(CompoundKRXCompressor);
}
void DesignerController::CompressAllByNames() {
  RunNetworkTool(CompoundCompressor, CompressReactions);
}
void DesignerController::RemoveDuplicateReactions() {
  RunNetworkTool(DeleteDuplicateReactions);
}
void DesignerController::MergeAmbiguousReactions() {
  // The merge runs only on an explicit Yes; No is the default button.
  if (AskQuestion("This is additional experimental ambiguity reaction compressor!\nAre you sure to continue?",
                  "Deletion of reactions is possible", MsgIcon::Warning, MsgYes | MsgNo, MsgNo) != MsgYes)
    return;
  RunNetworkTool(MergeSameNameReactions);
}
void DesignerController::SecureNetworkCompounds() {
  if (!RequireOpenModel("Use File->Open First")) return;
  SecureCompounds();
}
void DesignerController::UnsecureNetworkCompounds() {
  if (!RequireOpenModel("Use File->Open First")) return;
  UnsecureCompounds();
}

void DesignerController::DeleteReactionsWithoutOrfs() {
  if (!RequireOpenModel("Use File->Open First")) return;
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
  context_.modelToForm();
}

void DesignerController::ReversePathway() {
  if (!RequireOpenModel("Use File->Open First") || context_.formToModel() == 1) return;
  const PathBlock& path = *Store().PATH;
  short** matrix = Store().NetworkMatrices->Stoichiometric;
  // Negates every stoichiometric entry for reactions 1 to N1 and compounds 1 to N2, after the form
  // has been stored.
  for (int i = 1; i <= std::min(path.N1, kMaxDimension); ++i)
    for (int j = 1; j <= std::min(path.N2, kMaxDimension); ++j)
      matrix[i][j] = static_cast<short>(-matrix[i][j]);
  context_.modelToForm();
}

void DesignerController::ShowStructureMatrixChanged() {
  ShowStructureMatrix(*context_.view, context_.view->checked("CheckBox47"));
  // The handle is null before the window is made and after it is gone; in either case only the
  // structure-matrix view changes.
  TfrmAllTables* allTables = context_.windows->allTables;
  if (!allTables) return;
  QTableWidget* grid = allTables->StringGrid2();
  // The grid is scrolled to the top with cell (1, 1) current, then repainted.
  grid->scrollToTop();
  grid->setCurrentCell(1, 1);
  grid->viewport()->update();
}
