#pragma once
// The model check that every solver page runs first, the model-building tasks over the reaction
// network, and opening, creating and saving models.

#include <functional>
#include <string>

#include "engine/tasks/run_state.h"

// ---- Model check and model building ---------------------------------------------------------------

// 1 when the model may run; otherwise 0 with its warnings in the message log.
unsigned char check_model();

// Which designer command runs: 0 "3. Create RHS", 1 "2. Create Pools", 3 "1. Create Initial".
extern int DesignerAction;
// The new-model type (0 General ... 6 Genetic Network; other commands set other codes).
extern int ModelVariant;
// The number of independent compounds (the rank of the designed network's stoichiometric matrix,
// less one per fast reaction applied); 0 until a designer has run.
extern int IndependentCount;

// The Michaelis constant of a substrate compound in a reaction: "Km" followed by both numbers, with
// "_" between them when either has two digits or more, so that no two pairs share a name.
std::string MichaelisConstantName(int compound, int reaction);

// The name generated texts give compound c: its variable name, an identifier of the model language
// made from its name (ConvertCompoundNamesToVariables), or the name itself before one is made.
const char* CompoundTextName(int compound);

// The model designers of the network tools. Until they are linked in (SetNetworkDesigners), the
// building tasks say the designers are not available and change nothing.
class NetworkDesigners {
 public:
  virtual ~NetworkDesigners() = default;
  // Generates the metabolic model for DesignerAction and ModelVariant: writes the work file, sets
  // ModelOptions.DesignerVariableCount and IndependentCount, fills the designer tables.
  virtual void metaboliteDesigner() = 0;
  // Writes the flux model of the network (context 5) into the model texts and its work file.
  virtual void createFluxModel() = 0;
  // The rate-law catalogue's number of maximal-rate constants of a mechanism.
  virtual int maximalRateConstants(int mechanism) = 0;
  // Text for the end of the generated kinetic-parameter block.
  virtual std::string extraParameters() = 0;
};
NetworkDesigners* Designers();
void SetNetworkDesigners(NetworkDesigners* designers);

// The designers' work file of the current ModelContext ("work.c", "Fluxwork.c" for 4..7) in the
// private temporary folder.
std::string DesignerWorkFilePath();

// 0 after the pools command, a failure or an initial-value error; 1 when done; 3 when a temporary
// model-text file cannot be written.
int create_network_model();
// "Create metabolic model": the initial values, the pools and the right-hand sides in turn; false
// when an action failed (the later ones are not run).
bool create_metabolic_model();
// 1 when done or after a compile error; 3 when the temporary file cannot be written.
int create_flux_model();
// Always 1; the analysis itself is a solver (SolverAvailable(SolverId::ElementaryModes)).
int run_elementary_modes_task();
// How the last run_elementary_modes_task ended (CompileError when the initial values failed).
TaskStatus LastElementaryModesStatus();
// Puts the model tasks' records back to the program's start: no model open, no designer action or
// variant, no Save As name, no elementary-modes run.
void ResetModelTasks();

// ---- Open, new, save ----------------------------------------------------------------------------

// 1 while a model is loaded.
extern int ModelOpen;
// The name the Save As dialog chose (set before save_model_as).
extern std::string SaveAsPath;

// Loads ModelFilePath into a fresh store: 0 when loaded, 1 when allocation or reading failed (no
// model is open afterwards).
int open_model();
// The template file of a model type ("bl.vmr", "un.vmr", ...).
const char* TemplateFileName(int variant);
// Copies the template of ModelVariant to ModelFilePath and opens it. False when nothing was
// created (after its message box). The box names shownName when one is given (a model built in a
// work file for the file it will be saved as).
bool new_model_from_template(const std::string& shownName = std::string());
// 1 when SaveAsPath is empty (nothing saved); 0 after saving; -1 when the save failed.
int save_model_as();

// A new model that a command builds from the template of variant (which becomes ModelVariant),
// and that becomes modelPath only when the build succeeds. It is made in a private work file, and
// build fills it (it may save it there; a false result gives its reason in *why). Then it is saved
// as modelPath (a file there is replaced: the user chose the name), announced ("New file has been
// created") and opened from there with what the build logged. A build or a save that fails writes
// nothing at modelPath, removes the work files and opens the model that was open before as it was
// in memory (unsaved changes, the log and ModelVariant included), or leaves none open. True when
// the new model is open; otherwise false with *error set.
bool BuildNewModelFromTemplate(int variant, const std::string& modelPath,
                               const std::function<bool(std::string* why)>& build, std::string* error);
