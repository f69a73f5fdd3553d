/*
 * Ties the main window's controls to the global settings records and the open model store.
 * kBindings gives each control a show format, a read conversion and either a getter/setter pair
 * for a number or a pointer to a fixed-size text field; ShowBinding and ReadBinding are driven by
 * it through FindBinding's name index. ModelToForm shows everything in a fixed step order and
 * FormToModel reads it back, both ending with the same control rules. The experimental and network
 * grids have their own fill and read functions, and networkGridHoldsMatrix carries state from
 * filling the network grid to reading it.
 */
#include "app/form/main_form.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/form/form_controls.h"
#include "app/form/general_format.h"
#include "core/store/experimental_data.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/dimension_checks.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"
#include "platform/paths.h"

// Settings kept only for the form. The bindings read and write its fields like those of the other
// records, and ResetMainFormDefaults replaces it with a default-constructed record.
MainFormStateRecord MainFormState;

namespace {

// Capacities the controls' text fields hold (terminator included): names of variables and
// parameters 40, titles and file names 260.
constexpr size_t kShortText = 40;
constexpr size_t kLongText = 260;

// Store-backed bindings and the grid functions check this before touching the blocks of Store().
bool StoreOpen() {
  return Store().allocated();
}

// Stores a control's number into a field of any arithmetic type; for integer fields the
// static_cast drops the fraction, so 2.9 becomes 2.
template <typename T>
void Assign(T& target, double value) {
  target = static_cast<T>(value);
}

// Expands to the last four FormBinding initializers: getter, setter, no text field and capacity 0.
// The unary + turns each captureless lambda into a plain function pointer.
#define VALUE(expr) \
  +[]() -> double { return static_cast<double>(expr); }, +[](double v) { Assign(expr, v); }, nullptr, 0
// Like VALUE, but with no store allocated the getter yields 0 and the setter does nothing, so
// these controls can be shown and read without an open model.
#define STORE_VALUE(expr)                                                    \
  +[]() -> double { return StoreOpen() ? static_cast<double>(expr) : 0.0; }, \
      +[](double v) {                                                        \
        if (StoreOpen()) Assign(expr, v);                                    \
      },                                                                     \
      nullptr, 0
// A text binding has no number accessors, a pointer to the field, and a capacity capped by
// sizeof(expr). For a char array field that is its own size, so a field shorter than cap bounds
// the copy.
#define TEXT(expr, cap) \
  nullptr, nullptr, +[]() -> char* { return (expr); }, std::min<size_t>(cap, sizeof(expr))

using S = ShowFormat;
using R = ReadConversion;

// One entry per bound control: name, show format, read conversion, then the four values a macro
// supplies. Edit42 and Edit107 write the same field. Of the six network combo boxes only ComboBox4
// is listed; ModelToForm sets the others directly.
const std::vector<FormBinding> kBindings = {
    // Genetic algorithm
    {"Edit55", S::G4, R::Trunc, VALUE(RunOptions.NonlinearInequalities)},
    {"Edit69", S::G4, R::Trunc, VALUE(RunOptions.NonlinearEqualities)},
    {"Edit70", S::G4, R::Trunc, VALUE(RunOptions.TotalEvaluations)},
    // Network combo boxes: all show the model variant, the ODE page's is read
    {"ComboBox4", S::X, R::Idx, VALUE(ModelContext)},
    // Check boxes of the Options, implicit and designer pages
    {"CheckBox48", S::C1, R::Chk1, VALUE(FitterSettings.SteadyStateViaOde)},
    {"CheckBox46", S::C1, R::Chk1, VALUE(RunFlags.ZeroesReport)},
    {"CheckBox45", S::C1, R::Chk1, VALUE(RunOptions.TabReport)},
    {"CheckBox44", S::C1, R::Chk1, VALUE(RunOptions.HtmlReport)},
    {"CheckBox43", S::C1, R::Chk1, VALUE(ModelOptions.PrepareForOptimization)},
    {"CheckBox19", S::C1, R::Chk1, VALUE(ModelOptions.RedrawPlotWindow)},
    {"CheckBox42", S::C1, R::Chk1, VALUE(RunOptions.SortedResults)},
    {"CheckBox20", S::C1, R::Chk1, VALUE(RunFlags.TransferLastPoint)},
    {"CheckBox17", S::C1, R::Chk1, VALUE(RunFlags.FileOutput)},
    {"CheckBox26", S::C1, R::Chk1, VALUE(RunFlags.Logging)},
    {"CheckBox27", S::C1, R::Chk1, VALUE(MainFormState.TwoDirections)},
    {"CheckBox16", S::C1, R::Chk, VALUE(FamilySettings.Enabled)},
    {"CheckBox18", S::C1, R::Chk1, VALUE(FitterSettings.UseSensitivity)},
    {"CheckBox47", S::C1, R::Chk1, VALUE(MainFormState.ShowStructureMatrix)},
    // Options texts
    {"Edit18", S::T, R::Text, TEXT(OdeSettings.OutputFileName, kLongText)},
    {"Edit19", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[1], kShortText)},
    {"Edit22", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[2], kShortText)},
    {"Edit24", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[3], kShortText)},
    {"Edit25", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[4], kShortText)},
    {"Edit27", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[5], kShortText)},
    {"Edit28", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[6], kShortText)},
    {"Edit30", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[7], kShortText)},
    {"Edit31", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[8], kShortText)},
    {"Edit34", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[9], kShortText)},
    {"Edit36", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[10], kShortText)},
    {"Edit37", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[11], kShortText)},
    {"Edit39", S::T, R::Text, TEXT(ModelOptions.FileOutputVariables[12], kShortText)},
    {"Edit12", S::T, R::Trim, TEXT(FamilySettings.VariableName, kShortText)},
    {"Edit15", S::T, R::Text, TEXT(FamilySettings.RuleText, kShortText)},
    {"Edit13", S::G4, R::Flt, VALUE(FamilySettings.Start)},
    {"Edit16", S::G4, R::Flt, VALUE(FamilySettings.Step)},
    {"Edit40", S::I, R::Trunc, VALUE(FamilySettings.Count)},
    {"Edit5", S::I, R::Trunc, VALUE(MainFormState.StartSeriesNumber)},
    {"Edit54", S::T, R::Text, TEXT(RunOptions.ControlFunctionName, kShortText)},
    {"Edit6", S::T, R::Text, TEXT(RunOptions.ControlParameterName, kShortText)},
    {"CheckBox54", S::C0, R::Chk, VALUE(RunFlags.Plotting)},
    {"CheckBox50", S::C0, R::Chk, VALUE(RunOptions.AllVariablesToFile)},
    {"CheckBox52", S::C0, R::Chk, VALUE(MainFormState.AutoOutputName)},
    {"CheckBox55", S::C0, R::Chk, VALUE(RunOptions.OutputAllVariables)},
    {"Edit71", S::I, R::Int, VALUE(MainFormState.OutputRangeStart)},
    {"Edit74", S::I, R::Int, VALUE(MainFormState.OutputRangeLength)},
    {"CheckBox56", S::C0, R::Chk, VALUE(OptimizationOptions.Combined)},
    // Fitter
    {"CheckBox22", S::C1, R::Chk1, VALUE(FitterSettings.UseImplicitSolver)},
    {"CheckBox21", S::C1, R::Chk1, VALUE(FitterSettings.UseExperimentalData)},
    {"CheckBox23", S::C1, R::Chk1, VALUE(FitterSettings.UseOdeSolver)},
    {"CheckBox24", S::C1, R::Chk1, VALUE(FitterSettings.AbsoluteFitting)},
    {"CheckBox25", S::C1, R::Chk1, VALUE(FitterSettings.LeastSquares)},
    {"CheckBox28", S::C1, R::Chk1, VALUE(FitterSettings.CalculateStd)},
    {"Edit33", S::G4, R::Flt, VALUE(FitterSettings.Lambda)},
    {"ComboBox2", S::X, R::Idx, VALUE(FitterSettings.Method)},
    {"Edit2", S::G4, R::Flt, VALUE(FitterSettings.TimeToSteadyState)},
    {"Edit4", S::G4, R::Trunc, VALUE(FitParameterTable.Count)},
    {"Edit68", S::G4, R::Trunc, VALUE(FitParameterTable.ActiveCount)},
    {"Edit72", S::G4, R::Flt, VALUE(FitParameterTable.MinimumDesired)},
    {"Edit73", S::G4, R::Flt, VALUE(FitParameterTable.MinimumStep)},
    // ODE page
    {"Edit27777", S::G4, R::Flt, VALUE(OdeSettings.Tolerance)},
    {"Edit37777", S::G4, R::Flt, VALUE(OdeSettings.TimeLimit)},
    {"Edit17777", S::G4, R::Trunc, VALUE(ModelOptions.OdeDimension)},
    {"Edit47777", S::G4, R::Flt, VALUE(OdeSettings.InitialStep)},
    // Plot variables and titles of the five solver pages
    {"Edit23", S::T, R::Text, TEXT(PlotSettings[kPlotOde].Variable1, kShortText)},
    {"Edit21", S::T, R::Text, TEXT(PlotSettings[kPlotOde].Variable2, kShortText)},
    {"Edit26", S::T, R::Text, TEXT(PlotSettings[kPlotOde].ZTitle, kLongText)},
    {"Edit76", S::T, R::Text, TEXT(PlotSettings[kPlotOde].XTitle, kLongText)},
    {"Edit77", S::T, R::Text, TEXT(PlotSettings[kPlotOde].YTitle, kLongText)},
    {"Edit78", S::T, R::Text, TEXT(MainFormState.ZTitles[kPlotOde], kLongText)},
    {"Edit47", S::T, R::Text, TEXT(PlotSettings[kPlotBet].Variable1, kShortText)},
    {"Edit50", S::T, R::Text, TEXT(PlotSettings[kPlotBet].Variable2, kShortText)},
    {"Edit53", S::T, R::Text, TEXT(PlotSettings[kPlotBet].ZTitle, kLongText)},
    {"Edit85", S::T, R::Text, TEXT(PlotSettings[kPlotBet].XTitle, kLongText)},
    {"Edit86", S::T, R::Text, TEXT(PlotSettings[kPlotBet].YTitle, kLongText)},
    {"Edit87", S::T, R::Text, TEXT(MainFormState.ZTitles[kPlotBet], kLongText)},
    {"Edit11", S::T, R::Text, TEXT(PlotSettings[kPlotAlg].Variable1, kShortText)},
    {"Edit14", S::T, R::Text, TEXT(PlotSettings[kPlotAlg].Variable2, kShortText)},
    {"Edit17", S::T, R::Text, TEXT(PlotSettings[kPlotAlg].ZTitle, kLongText)},
    {"Edit88", S::T, R::Text, TEXT(PlotSettings[kPlotAlg].XTitle, kLongText)},
    {"Edit89", S::T, R::Text, TEXT(PlotSettings[kPlotAlg].YTitle, kLongText)},
    {"Edit90", S::T, R::Text, TEXT(MainFormState.ZTitles[kPlotAlg], kLongText)},
    {"Edit38", S::T, R::Text, TEXT(PlotSettings[kPlotBif].Variable1, kShortText)},
    {"Edit41", S::T, R::Text, TEXT(PlotSettings[kPlotBif].Variable2, kShortText)},
    {"Edit44", S::T, R::Text, TEXT(PlotSettings[kPlotBif].ZTitle, kLongText)},
    {"Edit82", S::T, R::Text, TEXT(PlotSettings[kPlotBif].XTitle, kLongText)},
    {"Edit83", S::T, R::Text, TEXT(PlotSettings[kPlotBif].YTitle, kLongText)},
    {"Edit84", S::T, R::Text, TEXT(MainFormState.ZTitles[kPlotBif], kLongText)},
    {"Edit29", S::T, R::Text, TEXT(PlotSettings[kPlotFit].Variable1, kShortText)},
    {"Edit32", S::T, R::Text, TEXT(PlotSettings[kPlotFit].Variable2, kShortText)},
    {"Edit35", S::T, R::Text, TEXT(PlotSettings[kPlotFit].ZTitle, kLongText)},
    {"Edit79", S::T, R::Text, TEXT(PlotSettings[kPlotFit].XTitle, kLongText)},
    {"Edit80", S::T, R::Text, TEXT(PlotSettings[kPlotFit].YTitle, kLongText)},
    {"Edit81", S::T, R::Text, TEXT(MainFormState.ZTitles[kPlotFit], kLongText)},
    // Experimental data file
    {"ComboBox1", S::T, R::Text, TEXT(ModelOptions.ExperimentalDataFileName, kLongText)},
    // Designer page
    {"Edit747777", S::G4, R::Trunc, STORE_VALUE(Store().PATH->N2)},
    {"Edit757777", S::G4, R::Trunc, STORE_VALUE(Store().PATH->N1)},
    // Implicit page
    {"Edit9", S::T, R::Text, TEXT(ContinuationSettings.ParameterName, kLongText)},
    {"Edit42", S::G4, R::Trunc, VALUE(ContinuationSettings.MaximumSteps)},
    {"Edit107", S::G4, R::Trunc, VALUE(ContinuationSettings.MaximumSteps)},
    {"Edit56", S::G4, R::Trunc, VALUE(ContinuationSettings.SystemDimension)},
    {"Edit57", S::G4, R::Trunc, VALUE(ContinuationSettings.SelectedIndex)},
    {"Edit58", S::G4, R::Flt, VALUE(ContinuationSettings.Minimum)},
    {"Edit59", S::G4, R::Flt, VALUE(ContinuationSettings.Maximum)},
    {"Edit60", S::G4, R::Flt, VALUE(ContinuationSettings.Tolerance)},
    {"Edit61", S::G4, R::Flt, VALUE(ContinuationSettings.InitialStep)},
    // Explicit page
    {"Edit7", S::G4, R::Flt, VALUE(ContinuationSettings.ExplicitMinimum)},
    {"Edit8", S::G4, R::Flt, VALUE(ContinuationSettings.ExplicitMaximum)},
    {"Edit10", S::G4, R::Flt, VALUE(ContinuationSettings.ExplicitStep)},
    {"Edit52", S::T, R::Text, TEXT(ContinuationSettings.ExplicitParameterName, kLongText)},
    // Bifurcation page
    {"Edit62", S::G4, R::Trunc, VALUE(BifurcationPageSettings.SystemDimension)},
    {"Edit63", S::G4, R::Trunc, VALUE(BifurcationPageSettings.SelectedIndex)},
    {"Edit64", S::G4, R::Flt, VALUE(BifurcationPageSettings.Minimum)},
    {"Edit65", S::G4, R::Flt, VALUE(BifurcationPageSettings.Maximum)},
    {"Edit66", S::G4, R::Flt, VALUE(BifurcationPageSettings.Tolerance)},
    {"Edit67", S::G4, R::Flt, VALUE(BifurcationPageSettings.InitialStep)},
    {"Edit43", S::T, R::Text, TEXT(ModelOptions.BifurcationParameterNames[1], kShortText)},
    {"Edit45", S::T, R::Text, TEXT(ModelOptions.BifurcationParameterNames[2], kShortText)},
    {"Edit46", S::G4, R::Flt, STORE_VALUE(Store().BifurcationData->ParameterMinimum[1])},
    {"Edit48", S::G4, R::Flt, STORE_VALUE(Store().BifurcationData->ParameterMinimum[2])},
    {"Edit49", S::G4, R::Flt, STORE_VALUE(Store().BifurcationData->ParameterMaximum[1])},
    {"Edit51", S::G4, R::Flt, STORE_VALUE(Store().BifurcationData->ParameterMaximum[2])},
    {"ComboBox3", S::X, R::Idx, STORE_VALUE(Store().BifurcationData->IKR)},
    // 3D plots
    {"Edit100", S::I, R::IntD, VALUE(Plot3DSettings.OdeQuality)},
    {"Edit99", S::I, R::IntD, VALUE(Plot3DSettings.OdeDivisions)},
    {"Edit95", S::T, R::Text, TEXT(Plot3DSettings.OdeVariable, kLongText)},
    {"Edit94", S::F, R::FltD, VALUE(Plot3DSettings.OdeMaximum)},
    {"Edit1", S::F, R::FltD, VALUE(Plot3DSettings.OdeMinimum)},
    {"Edit97", S::I, R::IntD, VALUE(Plot3DSettings.ImplicitDivisions)},
    {"Edit102", S::I, R::IntD, VALUE(Plot3DSettings.ImplicitQuality)},
    {"Edit98", S::T, R::Text, TEXT(Plot3DSettings.ImplicitVariable, kLongText)},
    {"Edit96", S::F, R::FltD, VALUE(Plot3DSettings.ImplicitValue)},
};

#undef VALUE
#undef STORE_VALUE
#undef TEXT

// Every name passed to Show, Read, ShowBinding or ReadBinding must appear in kBindings; an unknown
// name throws std::logic_error rather than being skipped.
const FormBinding& Binding(const std::string& control) {
  const FormBinding* b = FindBinding(control);
  if (!b) throw std::logic_error("no binding for " + control);
  return *b;
}

// G4 gives four significant digits and F gives fifteen. Any other format, such as I, truncates
// toward zero through long long, so 3.7 shows as "3".
std::string NumberText(double value, ShowFormat format) {
  switch (format) {
    case S::G4:
      return FormatG4(value);
    case S::F:
      return FormatFloat(value);
    default:
      return std::to_string(static_cast<long long>(value));
  }
}

// A text of blanks only gives an empty string; " ab " gives "ab".
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void Show(FormView& v, const char* control) {
  ShowBinding(v, control);
}
void Read(FormView& v, const char* control) {
  ReadBinding(v, control);
}

// A stored title that is empty takes its variable's text before the titles are shown.
void DefaultTitles(int page) {
  PlotSet& set = PlotSettings[page];
  if (!set.XTitle[0]) CopyToField(set.XTitle, set.Variable1);
  if (!set.YTitle[0]) CopyToField(set.YTitle, set.Variable2);
  // The Z title falls back to the plot set's ZTitle, and it is kept in MainFormState.ZTitles
  // rather than in the plot set.
  if (!MainFormState.ZTitles[page][0]) CopyToField(MainFormState.ZTitles[page], set.ZTitle);
}

// The six control names of one plot row: the two variables and the Z text, then the three titles,
// matching the fields kBindings ties them to.
struct PlotControls {
  const char* x;
  const char* y;
  const char* z;
  const char* xTitle;
  const char* yTitle;
  const char* zTitle;
};
// Indexed by plot page, and each row must name the controls kBindings binds to PlotSettings at
// that same index. The rows follow kPlotOde, kPlotBet, kPlotAlg, kPlotBif and kPlotFit as the
// bindings list them.
const PlotControls kPlotControls[kPlotPageCount] = {
    {"Edit23", "Edit21", "Edit26", "Edit76", "Edit77", "Edit78"},
    {"Edit47", "Edit50", "Edit53", "Edit85", "Edit86", "Edit87"},
    {"Edit11", "Edit14", "Edit17", "Edit88", "Edit89", "Edit90"},
    {"Edit38", "Edit41", "Edit44", "Edit82", "Edit83", "Edit84"},
    {"Edit29", "Edit32", "Edit35", "Edit79", "Edit80", "Edit81"},
};

void ShowVariables(FormView& v, int page) {
  Show(v, kPlotControls[page].x);
  Show(v, kPlotControls[page].y);
  Show(v, kPlotControls[page].z);
}
void ShowTitles(FormView& v, int page) {
  Show(v, kPlotControls[page].xTitle);
  Show(v, kPlotControls[page].yTitle);
  Show(v, kPlotControls[page].zTitle);
}
// Reads the variables before the titles, all through their Text bindings.
void ReadPlotRow(FormView& v, int page) {
  const PlotControls& c = kPlotControls[page];
  for (const char* name : {c.x, c.y, c.z, c.xTitle, c.yTitle, c.zTitle}) Read(v, name);
}

// CheckMaxDimension receives a callback that writes whatever number the check hands it into
// `control` as decimal text.
void CheckDimension(FormView& v, int& value, int max, const char* name, const char* control) {
  CheckMaxDimension(value, max, name, [&](int shown) { v.setText(control, std::to_string(shown)); });
}

// Codes 0, 1 and 2 give the names ReadExperimentalGrid parses back to the same codes. Any other
// code leaves the method cell empty, which that read takes as no experiment.
const char* MethodText(int type) {
  switch (type) {
    case 0:
      return "Explicit";
    case 1:
      return "ODE";
    case 2:
      return "Implicit";
    default:
      return "";
  }
}

}  // namespace

const std::vector<FormBinding>& FormBindings() {
  return kBindings;
}

// The name index is built once, on the first call, from kBindings. Its pointers stay valid because
// the table is a const vector that is never resized. If a name appeared twice, the later entry
// would win; unknown names give nullptr.
const FormBinding* FindBinding(const std::string& control) {
  static const std::map<std::string, const FormBinding*> index = [] {
    std::map<std::string, const FormBinding*> m;
    for (const FormBinding& b : kBindings) m[b.control] = &b;
    return m;
  }();
  auto it = index.find(control);
  return it == index.end() ? nullptr : it->second;
}

// Uses the table's own format; the overload below lets ModelToForm show a control in another
// format.
void ShowBinding(FormView& view, const std::string& control) {
  ShowBinding(view, control, Binding(control).show);
}

// C1 checks the box only for exactly 1 and C0 for any nonzero value, so a stored 2 shows unchecked
// under C1 and checked under C0. Number formats pass both the text and the exact value to
// showNumber, which is the value heldNumber gives back later.
void ShowBinding(FormView& view, const std::string& control, ShowFormat format) {
  const FormBinding& b = Binding(control);
  switch (format) {
    case S::T:
      view.setText(control, b.field());
      break;
    case S::C1:
      view.setChecked(control, b.getNumber() == 1);
      break;
    case S::C0:
      view.setChecked(control, b.getNumber() != 0);
      break;
    case S::X:
      view.setItemIndex(control, static_cast<int>(b.getNumber()));
      break;
    default:
      view.showNumber(control, NumberText(b.getNumber(), format), b.getNumber());
      break;
  }
}

void ReadBinding(FormView& view, const std::string& control) {
  const FormBinding& b = Binding(control);
  // A number the control still shows as it was given is read back whole, not from its short text.
  if (b.setNumber && b.read != R::Chk1 && b.read != R::Chk && b.read != R::Idx) {
    if (const std::optional<double> held = view.heldNumber(control)) {
      // Trunc applies FloatToInt to the held value as well, so both paths store a whole number.
      // Text bindings have no setNumber and never take this path.
      b.setNumber(b.read == R::Trunc ? FloatToInt(*held) : *held);
      return;
    }
  }
  switch (b.read) {
    // IntD and FltD store 0 when the text does not parse; the other numeric conversions hand the
    // text as it is to StrToInt or StrToFloat.
    case R::IntD:
      b.setNumber(TryStrToInt(view.text(control)).value_or(0));
      break;
    case R::FltD:
      b.setNumber(TryStrToFloat(view.text(control)).value_or(0.0));
      break;
    case R::Flt:
      b.setNumber(StrToFloat(view.text(control)));
      break;
    case R::Trunc:
      b.setNumber(FloatToInt(StrToFloat(view.text(control))));
      break;
    case R::Int:
      b.setNumber(StrToInt(view.text(control)));
      break;
    case R::Text:
      CopyToField(b.field(), b.capacity, view.text(control).c_str());
      break;
    case R::Trim:
      CopyToField(b.field(), b.capacity, TrimBlanks(view.text(control)).c_str());
      break;
    case R::Chk1:
    case R::Chk:
      // Chk and Chk1 read alike, storing 1 when checked and 0 otherwise.
      b.setNumber(view.checked(control) ? 1 : 0);
      break;
    case R::Idx:
      b.setNumber(view.itemIndex(control));
      break;
  }
}

// A task whose kind has no page gives an empty string, and ModelToForm then leaves the active page
// unchanged.
std::string PageForTaskCode(TaskCode code) {
  switch (KindOfTask(code).page) {
    case TaskPage::Ode:
      return kPageOde;
    case TaskPage::Implicit:
      return kPageImplicit;
    case TaskPage::Explicit:
      return kPageExplicit;
    case TaskPage::Bifurcation:
      return kPageBifurcation;
    case TaskPage::Designer:
      return kPageDesigner;
    case TaskPage::Fitter:
      return kPageFitter;
    case TaskPage::None:
      break;
  }
  return std::string();
}

void DisableModelControls(FormView& view) {
  for (const std::string& name : ModelControls()) view.setEnabled(name, false);
}

void EnableModelControls(FormView& view) {
  for (const std::string& name : ModelControls()) view.setEnabled(name, true);
}

// Only the form-owned records are replaced wholesale. The lines after them change single fields of
// other records and leave their remaining fields as they are.
void ResetMainFormDefaults() {
  MainFormState = MainFormStateRecord{};
  Plot3DSettings = Plot3DSettingsRecord{};
  Plot3DSettings.ImplicitValue = 1.0;
  SurfaceOverride.Active = 0;
  FitterSettings.AbsoluteFitting = 1;
  FitterSettings.LeastSquares = 1;
  FitterSettings.CalculateStd = 0;
  RunFlags.Plotting = 1;
  reset_optimization_options();
}

// ---- The three control rules ----

void UpdateOutputControls(FormView& view) {
  // The file-output boxes are enabled from the stored flags, so they reflect the last read or
  // show.
  const bool fileOutput = RunFlags.FileOutput != 0;
  for (const char* name : {"CheckBox55", "CheckBoxAutoFileName", "CheckBoxFileDescriptor"})
    view.setEnabled(name, fileOutput);
  const bool allVariables = RunOptions.OutputAllVariables != 0;
  view.setEnabled("Edit71", allVariables);
  view.setEnabled("Edit74", allVariables);
  view.setEnabled("BitBtn32", OptimizationOptions.Combined != 0);
  // Taken from the view, so the experimental box governs the ODE and implicit boxes even before it
  // has been read.
  const bool experimental = view.checked("CheckBox21");
  view.setEnabled("CheckBox23", !experimental);
  view.setEnabled("CheckBox22", !experimental);
}

// A blank output name forces automatic naming on. With automatic naming, the name is rebuilt from
// ModelFilePath by ReplaceExtension with ".vmr" and ".out", shown, and the edit is disabled.
// Otherwise the edit is enabled and the stored name is left alone.
void UpdateOutputFileName(FormView& view) {
  if (IsBlank(OdeSettings.OutputFileName)) {
    MainFormState.AutoOutputName = 1;
    view.setChecked("CheckBox52", true);
  }
  if (MainFormState.AutoOutputName) {
    const std::string name = ReplaceExtension(ModelFilePath, 0, ".vmr", ".out");
    CopyToField(OdeSettings.OutputFileName, name.c_str());
    view.setText("Edit18", OdeSettings.OutputFileName);
    view.setEnabled("Edit18", false);
  } else {
    view.setEnabled("Edit18", true);
  }
}

// Without a family, output of all variables is switched off and its box disabled. Plotting is then
// turned off when all variables go out or when the family count plus the start series number plus
// 12 exceeds 53: count 40 and start 2 give 54, so plotting goes off. The warning appears only
// while plotting is still on, so later calls stay silent.
void CheckPlotLimits(FormView& view) {
  constexpr int kSeriesLimit = 53;
  if (FamilySettings.Enabled) {
    view.setEnabled("CheckBox55", true);
  } else {
    RunOptions.OutputAllVariables = 0;
    view.setChecked("CheckBox55", false);
    view.setEnabled("CheckBox55", false);
  }
  // Summed in long long so a large count cannot overflow int.
  const bool tooMany =
      FamilySettings.Enabled &&
      static_cast<long long>(FamilySettings.Count) + MainFormState.StartSeriesNumber + 12 > kSeriesLimit;
  if (RunOptions.OutputAllVariables || tooMany) {
    if (RunFlags.Plotting)
      WarningBox(FormatText("For now plotting is disabled when sweeping, or when family is larger than %d",
                            kSeriesLimit)
                     .c_str());
    RunFlags.Plotting = 0;
    view.setChecked("CheckBox54", false);
  }
}

// ---- Change handlers ----

void ApplyTextChangeRule(FormView& view, const std::string& name) {
  // Editing a key control copies its text, and its held exact number if any, to each listed
  // control. For example, Edit23, the ODE page's first variable, goes into Edit76, its X title.
  static const std::map<std::string, std::vector<const char*>> mirrors = {
      {"Edit23", {"Edit76"}}, {"Edit21", {"Edit77"}},  {"Edit11", {"Edit88"}}, {"Edit14", {"Edit89"}},
      {"Edit9", {"Edit47"}},  {"Edit47", {"Edit85"}},  {"Edit50", {"Edit86"}}, {"Edit43", {"Edit38"}},
      {"Edit45", {"Edit41"}}, {"Edit38", {"Edit82"}},  {"Edit41", {"Edit83"}}, {"Edit29", {"Edit79"}},
      {"Edit32", {"Edit80"}}, {"Edit107", {"Edit42"}},
  };
  // A held exact number is preferred to the shown text.
  if (name == "Edit33") {
    // "Lambda" is taken at once; a text that is no number keeps the old value.
    const std::string text = view.text(name);
    if (const std::optional<double> held = view.heldNumber(name))
      FitterSettings.Lambda = *held;
    else if (const std::optional<double> value = TryStrToFloat(text))
      FitterSettings.Lambda = *value;
    else
      ErrorBox(("'" + text + "' is not a valid floating point value").c_str());
    return;
  }
  auto it = mirrors.find(name);
  if (it == mirrors.end()) return;
  const std::string text = view.text(name);
  const std::optional<double> held = view.heldNumber(name);
  for (const char* target : it->second) {
    if (held)
      view.showNumber(target, text, *held);
    else
      view.setText(target, text);
  }
}

// Most branches copy a box's state into its setting at once, while CheckBox49 and CheckBox29 flip
// their setting instead. CheckBox50 and CheckBox51 both mark the Tecplot file as new and take the
// flag from CheckBox50, whichever was clicked. Names not listed do nothing.
void ApplyClickRule(FormView& view, const std::string& name) {
  if (name == "CheckBox56") {
    // "Advanced Options ..." follows the box at once, not only at the next exchange.
    view.setEnabled("BitBtn32", view.checked(name));
  } else if (name == "CheckBox54") {
    RunFlags.Plotting = view.checked(name) ? 1 : 0;
  } else if (name == "CheckBox50" || name == "CheckBox51") {
    MainFormState.TecplotFileNew = 1;
    RunOptions.AllVariablesToFile = view.checked("CheckBox50") ? 1 : 0;
  } else if (name == "CheckBox24") {
    FitterSettings.AbsoluteFitting = view.checked(name) ? 1 : 0;
  } else if (name == "CheckBox25") {
    FitterSettings.LeastSquares = view.checked(name) ? 1 : 0;
  } else if (name == "CheckBox49") {
    // Each click flips the report flag, whatever the box shows.
    RunOptions.AllCompoundsReport = RunOptions.AllCompoundsReport == 0 ? 1 : 0;
  } else if (name == "CheckBox53") {
    MainFormState.FitInitialPoints = view.checked(name) ? 1 : 0;
  } else if (name == "CheckBox29") {
    // 1 becomes 0 and any other value becomes 1.
    RunOptions.ControlTimeCoefficient = RunOptions.ControlTimeCoefficient == 1 ? 0 : 1;
  }
}

// ---- Grids ----

namespace {
// A grid number is shown in four digits and read back whole while its cell is untouched.
void ShowGridNumber(FormGrid& g, int column, int row, double value) {
  g.showNumber(column, row, FormatG4(value), value);
}
double GridNumber(const FormGrid& g, int column, int row, const std::string& text) {
  // An untouched cell returns the exact value it was shown with; otherwise the text goes through
  // StrToFloat.
  if (const std::optional<double> held = g.heldNumber(column, row)) return *held;
  return StrToFloat(text);
}
}  // namespace

// Each experiment e owns six columns from 6e-5: X, Y, weight and deviation per point, then the
// names and values of its named values, so experiment 2 uses columns 7 to 12. Row 0 holds headers,
// row 1 the method, row 2 the include flag and row 3 the variable and title. Points and named
// values start at row 4, and column 0 labels rows 1 to 3.
void FillExperimentalGrid(FormView& view) {
  FormGrid& g = view.grid("StringGrid1");
  // The grid is only grown, never shrunk.
  if (g.columnCount() < kExperimentalGridColumns || g.rowCount() < kExperimentalGridRows)
    g.resize(kExperimentalGridColumns, kExperimentalGridRows);
  g.setCell(0, 1, "Method");
  g.setCell(0, 2, "Include");
  g.setCell(0, 3, "Variables");
  // Every data column is emptied and held numbers are forgotten first, so nothing from a
  // previously shown model is left behind or read back as exact.
  g.clearColumns(1, kExperimentalGridColumns - 1);
  g.forgetHeldNumbers();
  const ExperimentalDataBlock* data = StoreOpen() ? Store().ExperimentalData.get() : nullptr;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    const int x = 6 * e - 5;
    // A zero or negative stored count shows nothing but the headers; a larger one is capped at
    // kPointsPerExperiment.
    const int count = data ? std::min(data->PointCount[e], kPointsPerExperiment) : 0;
    if (count > 0) {
      for (int j = 1; j <= kNamedValues; ++j) {
        g.setCell(6 * e - 1, j + 3, data->ValueNames[e][j]);
        ShowGridNumber(g, 6 * e, j + 3, data->Values[e][j]);
      }
      for (int k = 1; k <= count; ++k) {
        const int p = PointIndex(e, k);
        ShowGridNumber(g, x, k + 3, data->X[p]);
        ShowGridNumber(g, x + 1, k + 3, data->Y[p]);
        ShowGridNumber(g, x + 2, k + 3, data->Weight[p]);
        ShowGridNumber(g, x + 3, k + 3, data->Deviation[p]);
      }
      // Method, flag, variable and title are written only for experiments with points. An
      // experiment without points therefore keeps an empty method cell and is skipped when read.
      g.setCell(x, 1, MethodText(data->Type[e]));
      ShowGridNumber(g, x, 2, data->UseFlag[e]);
      g.setCell(x, 3, data->VariableName[e]);
      g.setCell(x + 1, 3, data->Title[e]);
    }
    const std::string n = std::to_string(e);
    g.setCell(x, 0, "X#" + n);
    g.setCell(x + 1, 0, "Y#" + n);
    g.setCell(x + 2, 0, "Weight#" + n);
    g.setCell(x + 3, 0, "+/-#" + n);
    g.setCell(x + 4, 0, "Vars #" + n);
    g.setCell(x + 5, 0, "Values #" + n);
  }
}

// Does nothing without an open store. It collects the grid per the note below, then resets every
// experiment's count and flag and writes back only the experiments found.
void ReadExperimentalGrid(FormView& view) {
  if (!StoreOpen()) return;
  FormGrid& g = view.grid("StringGrid1");
  // Commits a cell still being edited so its text is part of the read.
  g.finishEditing();
  // What the filled experiments of the grid say, read in full before any of it is stored: a cell
  // that is not a number stops the read with the conversion error and leaves the stored data as it
  // was. Only what the grid holds is kept here, not a copy of the whole block, which is most of a
  // megabyte of fresh memory at every run.
  struct ReadPoint {
    double x = 0, weight = 0, deviation = 0, y = 0;
    bool hasY = false;
  };
  struct ReadExperiment {
    int e = 0;
    int type = -1;
    std::vector<std::pair<int, double>> values;
    std::vector<std::string> valueNames;
    std::vector<ReadPoint> points;
    int useFlag = 0;
    std::string variable, title;
  };
  std::vector<ReadExperiment> read;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    const int x = 6 * e - 5;
    const std::string method = g.cell(x, 1);
    // An empty method cell means no experiment. Text other than the three method names is replaced
    // by "Unknown", and the experiment is kept with type -1, so only its type is stored.
    if (method.empty()) continue;
    ReadExperiment& r = read.emplace_back();
    r.e = e;
    if (method == "Explicit") {
      r.type = 0;
    } else if (method == "Implicit") {
      r.type = 2;
    } else if (method == "ODE") {
      r.type = 1;
    } else {
      r.type = -1;
      g.setCell(x, 1, "Unknown");
      continue;
    }
    // Slot 0 stays unused, matching the 1-based ValueNames.
    r.valueNames.resize(kNamedValues + 1);
    for (int j = 1; j <= kNamedValues; ++j) {
      const std::string value = g.cell(6 * e, j + 3);
      // Empty value cells are skipped and leave the stored value as it was, while names are always
      // copied, empty ones included.
      if (!value.empty()) r.values.emplace_back(j, GridNumber(g, 6 * e, j + 3, value));
      r.valueNames[j] = g.cell(6 * e - 1, j + 3);
    }
    // Points are kept contiguous: the k-th filled row becomes point k, so a gap in the grid
    // neither leaves a stale point in use nor drops the last filled row.
    for (int row = 4; row < 4 + kPointsPerExperiment; ++row) {
      const std::string xText = g.cell(x, row);
      if (xText.empty()) continue;
      ReadPoint& point = r.points.emplace_back();
      point.x = GridNumber(g, x, row, xText);
      const std::string weight = g.cell(x + 2, row);
      // A missing weight or deviation stores 0; a missing Y keeps the stored Y of that point slot.
      point.weight = weight.empty() ? 0.0 : GridNumber(g, x + 2, row, weight);
      const std::string deviation = g.cell(x + 3, row);
      point.deviation = deviation.empty() ? 0.0 : GridNumber(g, x + 3, row, deviation);
      const std::string y = g.cell(x + 1, row);
      if (!y.empty()) {
        point.y = GridNumber(g, x + 1, row, y);
        point.hasY = true;
      }
    }
    // The include flag from row 2 is truncated by FloatToInt.
    r.useFlag = FloatToInt(GridNumber(g, x, 2, g.cell(x, 2)));
    r.variable = g.cell(x, 3);
    r.title = g.cell(x + 1, 3);
  }
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  // Every slot is cleared first, so experiments no longer in the grid end with no points and flag
  // 0.
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    data.PointCount[e] = 0;
    data.UseFlag[e] = 0;
  }
  for (const ReadExperiment& r : read) {
    const int e = r.e;
    data.Type[e] = r.type;
    if (r.type < 0) continue;
    for (const auto& [j, value] : r.values) data.Values[e][j] = value;
    for (int j = 1; j <= kNamedValues; ++j) CopyToField(data.ValueNames[e][j], r.valueNames[j].c_str());
    int count = 0;
    for (const ReadPoint& point : r.points) {
      // Points go to PointIndex(e, 1), (e, 2) and so on in row order; filled grid rows 4, 6 and 9
      // become points 1 to 3.
      const int p = PointIndex(e, ++count);
      data.X[p] = point.x;
      data.Weight[p] = point.weight;
      data.Deviation[p] = point.deviation;
      if (point.hasY) data.Y[p] = point.y;
    }
    data.PointCount[e] = count;
    data.UseFlag[e] = r.useFlag;
    CopyToField(data.VariableName[e], r.variable.c_str());
    CopyToField(data.Title[e], r.title.c_str());
  }
}

namespace {
// True only while the network grid's coefficient cells were written from the open model's matrix;
// a grid that never showed the matrix is never read back into it.
bool networkGridHoldsMatrix = false;

// Writes only nonzero coefficients, with coefficient (i, j) at column j+1, row i+1; zero entries
// leave their cells as they were. Without a matrix it returns before setting the flag, so the grid
// is not read as a matrix.
void WriteNetworkCoefficients(FormGrid& g, int n1, int n2) {
  const ModelStore& s = Store();
  if (!s.NetworkMatrices || !s.NetworkMatrices->Stoichiometric) return;
  for (int i = 1; i <= n1; ++i)
    for (int j = 1; j <= n2; ++j) {
      const int value = s.NetworkMatrices->Stoichiometric[i][j];
      if (value != 0) g.setCell(j + 1, i + 1, std::to_string(value));
    }
  networkGridHoldsMatrix = true;
}
}  // namespace

// Row 0 and column 0 carry numbered labels such as "3-<name>", and row 1 and column 1 carry the
// plain names that ReadNetworkGrid reads back. Coefficients start at cell (2, 2).
void FillNetworkGrid(FormView& view) {
  // Cleared first, so any return before the coefficients are written leaves the grid unread as a
  // matrix.
  networkGridHoldsMatrix = false;
  FormGrid& g = view.grid("StringGrid2");
  // Two label rows and columns plus one per network dimension.
  const int size = StoreOptions.MaxNetworkDim + 2;
  if (g.columnCount() < size || g.rowCount() < size) g.resize(size, size);
  g.clearRows(0, 1);
  g.clearColumns(0, 1);
  const int flag = MainFormState.ShowStructureMatrix;
  // Coefficient rows are emptied only when the flag is exactly 1.
  if (flag == 1) g.clearRows(2, StoreOptions.MaxNetworkDim + 1);
  if (!StoreOpen()) {
    g.setEnabled(flag != 0);
    return;
  }
  const ModelStore& s = Store();
  const PathBlock& path = *s.PATH;
  // Counts are clamped to 0 through min(kMaxDimension, networkDim), so a negative N1 shows no
  // reaction rows.
  const int n1 = std::clamp(path.N1, 0, std::min(kMaxDimension, s.networkDim));
  const int n2 = std::clamp(path.N2, 0, std::min(kMaxDimension, s.networkDim));
  if (flag != 0) WriteNetworkCoefficients(g, n1, n2);
  for (int i = 1; i <= n1; ++i) {
    g.setCell(1, i + 1, path.ReactionNames[i]);
    g.setCell(0, i + 1, std::to_string(i) + "-<" + path.ReactionNames[i] + ">");
  }
  for (int j = 1; j <= n2; ++j) {
    g.setCell(j + 1, 1, path.CompoundNames[j]);
    g.setCell(j + 1, 0, std::to_string(j) + "-<" + path.CompoundNames[j] + ">");
  }
  g.setCell(0, 1, "Reaction");
  g.setCell(1, 0, "Compound");
  g.setEnabled(flag != 0);
}

// Coefficients are read only when the caller's flag is set, the grid was last written from the
// matrix and a matrix exists. Empty cells store 0, and other cells go through StrToFloat and
// FloatToInt before the cast to short. Names come back from row 1 and column 1 for the clamped
// counts.
void ReadNetworkGrid(FormView& view, int showStructureMatrix) {
  if (!StoreOpen()) return;
  FormGrid& g = view.grid("StringGrid2");
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  const int n1 = std::clamp(path.N1, 0, std::min(kMaxDimension, s.networkDim));
  const int n2 = std::clamp(path.N2, 0, std::min(kMaxDimension, s.networkDim));
  if (showStructureMatrix != 0 && networkGridHoldsMatrix && s.NetworkMatrices &&
      s.NetworkMatrices->Stoichiometric)
    for (int i = 1; i <= n1; ++i)
      for (int j = 1; j <= n2; ++j) {
        const std::string cell = g.cell(j + 1, i + 1);
        s.NetworkMatrices->Stoichiometric[i][j] =
            cell.empty() ? 0 : static_cast<short>(FloatToInt(StrToFloat(cell)));
      }
  for (int i = 1; i <= n1; ++i) CopyToField(path.ReactionNames[i], g.cell(1, i + 1).c_str());
  for (int j = 1; j <= n2; ++j) CopyToField(path.CompoundNames[j], g.cell(j + 1, 1).c_str());
}

// Switching on writes the coefficients when a model is open, which sets the flag again. Switching
// off empties columns 2 to n2+1, then writes the compound names and labels back into rows 0 and 1
// of those columns.
void ShowStructureMatrix(FormView& view, bool shown) {
  FormGrid& g = view.grid("StringGrid2");
  MainFormState.ShowStructureMatrix = shown ? 1 : 0;
  // Reset in both cases; only WriteNetworkCoefficients sets it again.
  networkGridHoldsMatrix = false;
  const bool open = StoreOpen();
  const int n1 = open ? std::clamp(Store().PATH->N1, 0, std::min(kMaxDimension, Store().networkDim)) : 0;
  const int n2 = open ? std::clamp(Store().PATH->N2, 0, std::min(kMaxDimension, Store().networkDim)) : 0;
  if (shown) {
    if (open) WriteNetworkCoefficients(g, n1, n2);
  } else {
    if (n2 > 0) g.clearColumns(2, n2 + 1);
    for (int k = 1; k <= n2; ++k) {
      g.setCell(k + 1, 1, Store().PATH->CompoundNames[k]);
      g.setCell(k + 1, 0, std::to_string(k) + "-<" + Store().PATH->CompoundNames[k] + ">");
    }
  }
  g.setEnabled(shown);
}

// ---- The two copies ----

void ModelToForm(FormView& v) {
  // 1. Genetic algorithm.
  for (const char* c : {"Edit55", "Edit69", "Edit70"}) Show(v, c);
  // 2. The network combo boxes of every page.
  for (const char* c : {"ComboBox4", "ComboBox6", "ComboBox8", "ComboBox9", "ComboBox10", "ComboBox11"})
    v.setItemIndex(c, ModelContext);
  // 3. Experimental data file: a missing file is reported when its page is shown.
  RunOptions.AllCompoundsReport = 0;
  // The steps run in order, and a later step that shows the same control overrides an earlier one.
  // ReadExperimentalData runs only with a store open, before the grid is filled in step 13.
  ReportMissingExpData = 0;
  if (StoreOpen()) ReadExperimentalData();
  // 4, 5.
  if (ModelOpen == 1) EnableModelControls(v);
  // An empty page name leaves the active page as it is.
  const std::string page = PageForTaskCode(CurrentTaskCode());
  if (!page.empty()) v.setActivePage(page);
  // 6.
  for (const char* c :
       {"CheckBox48", "CheckBox46", "CheckBox45", "CheckBox44", "CheckBox43", "CheckBox19", "CheckBox42",
        "CheckBox20", "CheckBox17", "CheckBox26", "CheckBox27", "CheckBox16", "CheckBox18"})
    ShowBinding(v, c, S::C1);
  // 7.
  for (const char* c :
       {"Edit18", "Edit19", "Edit22", "Edit24", "Edit25", "Edit27", "Edit28", "Edit30", "Edit31", "Edit34",
        "Edit36", "Edit37", "Edit39", "Edit12", "Edit15", "Edit13", "Edit16"})
    Show(v, c);
  // The step 6 boxes were shown as C1, checked only at exactly 1. Edit40 and Edit5 appear here in
  // four-digit form and again in step 8 with their own integer format, which is the one that
  // stays.
  ShowBinding(v, "Edit40", S::G4);
  ShowBinding(v, "Edit5", S::G4);
  Show(v, "Edit54");
  Show(v, "Edit6");
  // 8. Second pass; the later value wins.
  Show(v, "CheckBox54");
  Show(v, "CheckBox50");
  // CheckBox53 always starts unchecked; FitInitialPoints is not reset with it here.
  v.setChecked("CheckBox53", false);
  Show(v, "Edit18");
  Show(v, "CheckBox52");
  // Replaces step 6's C1 display of CheckBox16 with C0, so a stored 2 ends up checked.
  ShowBinding(v, "CheckBox16", S::C0);
  for (const char* c :
       {"Edit15", "Edit13", "Edit16", "Edit40", "Edit5", "CheckBox55", "Edit71", "Edit74", "CheckBox56"})
    Show(v, c);
  // 9, 10.
  for (const char* c : {"CheckBox22", "CheckBox21", "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox28",
                        "Edit33", "ComboBox2", "Edit2"})
    Show(v, c);
  // 11. ODE page.
  for (const char* c : {"Edit27777", "Edit37777", "Edit17777", "Edit47777"}) Show(v, c);
  // 12. ODE plot row.
  ShowVariables(v, kPlotOde);
  // Filled before being shown, so empty titles appear with their variables' text.
  DefaultTitles(kPlotOde);
  ShowTitles(v, kPlotOde);
  // 13. Experimental data page.
  Show(v, "ComboBox1");
  // Runs after the experimental data was loaded in step 3.
  FillExperimentalGrid(v);
  // 14, 15. Designer page and the network grid.
  Show(v, "Edit747777");
  Show(v, "Edit757777");
  // Lays out the grid from the stored N1 and N2 just shown in the designer edits.
  FillNetworkGrid(v);
  // 16. Implicit page.
  Show(v, "Edit9");
  ShowVariables(v, kPlotBet);
  DefaultTitles(kPlotBet);
  ShowTitles(v, kPlotBet);
  for (const char* c : {"Edit42", "Edit107", "Edit56", "Edit57", "Edit58", "Edit59", "Edit60", "Edit61"})
    Show(v, c);
  // 17. Explicit page: titles before variables, so a changed variable mirrors into its title.
  Show(v, "Edit7");
  Show(v, "Edit8");
  DefaultTitles(kPlotAlg);
  Show(v, "Edit10");
  ShowTitles(v, kPlotAlg);
  Show(v, "Edit52");
  ShowVariables(v, kPlotAlg);
  // 18. Bifurcation page.
  for (const char* c : {"Edit62", "Edit63", "Edit64", "Edit65", "Edit66", "Edit67"}) Show(v, c);
  DefaultTitles(kPlotBif);
  for (const char* c : {"Edit43", "Edit45", "Edit46", "Edit48", "Edit49", "Edit51", "ComboBox3"}) Show(v, c);
  ShowTitles(v, kPlotBif);
  ShowVariables(v, kPlotBif);
  // 19. Fitter page.
  for (const char* c : {"Edit4", "Edit68", "Edit72", "Edit73"}) Show(v, c);
  DefaultTitles(kPlotFit);
  ShowTitles(v, kPlotFit);
  ShowVariables(v, kPlotFit);
  // 20. Header of the variable grid of "Edit and View".
  FormGrid& variables = v.grid("StringGrid4");
  // The header needs at least four columns; an existing row count is kept.
  if (variables.columnCount() < 4 || variables.rowCount() < 1)
    variables.resize(4, std::max(1, variables.rowCount()));
  variables.setCell(0, 0, "Variable");
  variables.setCell(1, 0, "Value");
  variables.setCell(2, 0, "File");
  variables.setCell(3, 0, "Plot");
  // 21. 3D plots.
  for (const char* c :
       {"Edit100", "Edit99", "Edit95", "Edit94", "Edit1", "Edit97", "Edit102", "Edit98", "Edit96"})
    Show(v, c);
  // 22. Control rules.
  UpdateOutputControls(v);
  UpdateRunCounts();
  UpdateOutputFileName(v);
  // Runs last and may still switch plotting off and uncheck CheckBox54 after step 8 showed it.
  // UpdateOutputControls above reads CheckBox21 from the view, which step 9 has already shown.
  CheckPlotLimits(v);
}

// Reads the controls back in numbered steps, checking each dimension right after it is read and
// before the grids that depend on it. It returns 0 whatever values were read.
int FormToModel(FormView& v) {
  // 1. 3D plots (never refused).
  for (const char* c :
       {"Edit100", "Edit99", "Edit95", "Edit94", "Edit1", "Edit97", "Edit102", "Edit98", "Edit96"})
    Read(v, c);
  // 2. Genetic algorithm.
  for (const char* c : {"Edit55", "Edit69", "Edit70"}) Read(v, c);
  // 3. Network dimensions.
  if (StoreOpen()) {
    Read(v, "Edit747777");
    // Checked right after the read, so ReadNetworkGrid below uses the checked N1 and N2.
    CheckDimension(v, Store().PATH->N2, StoreOptions.MaxNetworkDim, "PATH->N2", "Edit747777");
    Read(v, "Edit757777");
    CheckDimension(v, Store().PATH->N1, StoreOptions.MaxNetworkDim, "PATH->N1", "Edit757777");
  }
  // 4.
  Read(v, "ComboBox4");
  // 5, 6. The network grid, with the matrix flag as it was before step 7.
  ReadNetworkGrid(v, MainFormState.ShowStructureMatrix);
  // 7.
  for (const char* c :
       {"CheckBox48", "CheckBox46", "CheckBox47", "CheckBox44", "CheckBox45", "CheckBox43", "CheckBox42",
        "CheckBox19", "CheckBox20", "CheckBox17", "CheckBox26", "CheckBox27", "CheckBox16", "CheckBox18"})
    Read(v, c);
  // 8.
  for (const char* c : {"Edit19", "Edit22", "Edit24", "Edit25", "Edit27", "Edit28", "Edit30", "Edit31",
                        "Edit34", "Edit36", "Edit37", "Edit39"})
    Read(v, c);
  // Runs only after all twelve variable names have been read.
  CopyFileOutputVariables();
  // 9 - 15.
  for (const char* c :
       {"CheckBox50", "Edit18", "CheckBox52", "Edit12", "Edit6", "Edit54", "CheckBox16", "Edit15"})
    Read(v, c);
  // The family rule is the first character of RuleText that is not a space or tab, or '+' when
  // there is none: "  *2" gives '*'.
  FamilySettings.Rule = '+';
  for (const char* p = FamilySettings.RuleText; *p; ++p)
    if (*p != ' ' && *p != '\t') {
      FamilySettings.Rule = *p;
      break;
    }
  // 16 - 21.
  for (const char* c : {"Edit13", "Edit16", "Edit40", "Edit5", "CheckBox55", "Edit71", "Edit74", "CheckBox56",
                        "CheckBox22", "CheckBox21", "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox28",
                        "Edit33", "ComboBox2", "ComboBox1"})
    Read(v, c);
  // 22. Experimental data.
  ReadExperimentalGrid(v);
  // 23, 24. Fitter time to steady state, ODE page.
  for (const char* c : {"Edit2", "Edit27777", "Edit47777", "Edit37777", "Edit17777"}) Read(v, c);
  // The ODE dimension is checked against MaxSolverDim once Edit17777 has been read.
  CheckDimension(v, ModelOptions.OdeDimension, StoreOptions.MaxSolverDim, "NDEQAN", "Edit17777");
  // 25, 26. ODE and implicit plot rows.
  ReadPlotRow(v, kPlotOde);
  ReadPlotRow(v, kPlotBet);
  // 27, 28. Implicit page (the explicit page's step count is not read), parameter names.
  for (const char* c :
       {"Edit42", "Edit56", "Edit57", "Edit58", "Edit59", "Edit60", "Edit61", "Edit9", "Edit52"})
    Read(v, c);
  // 29. Explicit page.
  for (const char* c : {"Edit7", "Edit8", "Edit10"}) Read(v, c);
  ReadPlotRow(v, kPlotAlg);
  // 30, 31. Bifurcation.
  ReadPlotRow(v, kPlotBif);
  // Edit46 to Edit51 and ComboBox3 write into the store only while it is open.
  for (const char* c : {"Edit62", "Edit63", "Edit64", "Edit65", "Edit66", "Edit67", "Edit46", "Edit48",
                        "Edit49", "Edit51", "Edit43", "Edit45", "ComboBox3"})
    Read(v, c);
  // 32. Fitter.
  for (const char* c : {"Edit4", "Edit68", "Edit72", "Edit73"}) Read(v, c);
  ReadPlotRow(v, kPlotFit);
  // 33.
  UpdateOutputControls(v);
  UpdateRunCounts();
  UpdateOutputFileName(v);
  CheckPlotLimits(v);
  return 0;
}
