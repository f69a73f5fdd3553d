#pragma once
// The copies between the open model's settings and the main window's controls (ModelToForm,
// FormToModel), the three control rules of the output and plot options, the fills and reads of
// the experimental-data grid and the network grid, and the model-control states. Everything acts
// on a FormView, so the window and the tests run the same code.

#include <string>
#include <vector>

#include "app/form/form_view.h"
#include "core/store/model_settings.h"
#include "engine/tasks/task_code.h"

// Settings the main window keeps for the program's run (not stored in the model file).
struct MainFormStateRecord {
  int StartSeriesNumber = 0;          // "Start chart from serie #"
  int TecplotFileNew = 1;             // the next Tecplot row starts a new point file
  int AutoOutputName = 0;             // the output file name follows the model file name
  int OutputRangeStart = 0;           // "Starting Index"
  int OutputRangeLength = 0;          // "Range"
  int ShowStructureMatrix = 0;        // "Show Metabolic Structure Matrix"
  int TwoDirections = 0;              // "Trace to both directions"
  int FitInitialPoints = 0;           // "Fit initial points"
  Name ZTitles[kPlotPageCount] = {};  // Z axis titles of the five solver pages
};
extern MainFormStateRecord MainFormState;

// How a control shows its value, and how its text is read back.
enum class ShowFormat { G4, I, F, T, C1, C0, X };
enum class ReadConversion { IntD, FltD, Flt, Trunc, Int, Text, Trim, Chk1, Chk, Idx };

// One control bound to one model value. Store-block values are reached only while a model store
// exists.
struct FormBinding {
  const char* control;
  ShowFormat show;
  ReadConversion read;
  // Numbers and flags.
  double (*getNumber)() = nullptr;
  void (*setNumber)(double) = nullptr;
  // Texts: the field and its capacity (terminator included).
  char* (*field)() = nullptr;
  size_t capacity = 0;
};
const std::vector<FormBinding>& FormBindings();
const FormBinding* FindBinding(const std::string& control);

// Shows one bound value in its control (the binding's format unless another is given).
void ShowBinding(FormView& view, const std::string& control);
void ShowBinding(FormView& view, const std::string& control, ShowFormat format);
// Reads one control into its value. Throws ConversionError for Flt, Trunc and Int texts that are
// not numbers.
void ReadBinding(FormView& view, const std::string& control);

// Copies the model into the controls.
void ModelToForm(FormView& view);
// Copies the controls into the model; 0 when done. A control that cannot be converted throws
// ConversionError: the values before it are stored, the rest keep their old values.
int FormToModel(FormView& view);

void UpdateOutputControls(FormView& view);
void UpdateOutputFileName(FormView& view);
void CheckPlotLimits(FormView& view);

void FillExperimentalGrid(FormView& view);
void ReadExperimentalGrid(FormView& view);
void FillNetworkGrid(FormView& view);
// The coefficients are read only while the grid shows the open model's matrix.
void ReadNetworkGrid(FormView& view, int showStructureMatrix);
// "Show Metabolic Structure Matrix" ticked (the coefficients are written into the network grid,
// which becomes editable) or cleared (they are emptied and the grid disabled).
void ShowStructureMatrix(FormView& view, bool shown);

void DisableModelControls(FormView& view);
void EnableModelControls(FormView& view);

// The page of a task code ("" when the code selects none).
std::string PageForTaskCode(TaskCode code);

// The program-start values of the settings the main window owns (its constructor's defaults).
void ResetMainFormDefaults();

// Size of the experimental-data grid.
inline constexpr int kExperimentalGridColumns = 313;
inline constexpr int kExperimentalGridRows = 304;
