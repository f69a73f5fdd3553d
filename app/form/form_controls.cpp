/*
 * Holds the main window's controls as one constant table and answers questions about it: the whole
 * table, a row by object name, the fixed items of the list controls, and the names that
 * model-control switching acts on. FindControl builds its name index once and stores pointers into
 * the table, so the table must stay unchanged for the program's life. Items come from kItems for
 * two combos and from one shared network list for six others; every other name has none. Lookups
 * use the exact, case-sensitive object name, because captions repeat across pages and cannot serve
 * as keys.
 */
#include "app/form/form_controls.h"

#include <map>

namespace {
using K = ControlKind;

// Each row is object name, kind, caption and parent. A parent is the object name of an earlier
// Page, Group or Menu row; it is empty for pages, top menus, tool bar buttons and the panel
// buttons. Row order is layout order: menus, then tool bar, then the eight pages each followed by
// their groups and controls, then the panel. Captions repeat (X Axis, Network, Maximum, Options
// ...) and some keep a trailing space. So a caption alone names no single control, and an exact
// caption match must include the space.
const std::vector<ControlSpec> kControls = {
    // ---- Menus ----
    {"File1", K::Menu, "File", ""},
    {"New1", K::MenuItem, "New", "File1"},
    {"Open1", K::MenuItem, "Open", "File1"},
    {"Save1", K::MenuItem, "Save", "File1"},
    {"SaveAs1", K::MenuItem, "Save As", "File1"},
    {"NewfromACSCII1", K::MenuItem, "Import RCT", "File1"},
    {"Newfrom1", K::MenuItem, "Import SBML", "File1"},
    {"ExportSBML1", K::MenuItem, "Export SBML", "File1"},
    {"AddRHSandIVfromanotherVMR1", K::MenuItem, "Add RHS and IV from VMR", "File1"},
    {"Exit1", K::MenuItem, "Exit", "File1"},
    {"Edit3", K::Menu, "Edit", ""},
    {"MetabolicRegulationNetwork1", K::MenuItem, "Metabolic Network", "Edit3"},
    {"RightHandSide1", K::MenuItem, "Right Hand Sides", "Edit3"},
    {"InitialValues1", K::MenuItem, "Initial Values", "Edit3"},
    {"ConservationEquations1", K::MenuItem, "Conservation Equations", "Edit3"},
    {"Comments1", K::MenuItem, "Comments", "Edit3"},
    {"ModelPreferences1", K::MenuItem, "Model Preferences", "Edit3"},
    {"Designer1", K::Menu, "Designer", ""},
    {"Gotodesignerpage1", K::MenuItem, "Go to designer page", "Designer1"},
    {"ODE1", K::Menu, "ODE", ""},
    {"GotoODEpage1", K::MenuItem, "Go to ODE page", "ODE1"},
    {"Options1", K::MenuItem, "Options ...", "ODE1"},
    {"Algbr1", K::Menu, "Explicit", ""},
    {"Gotoexplicitpage1", K::MenuItem, "Go to explicit page", "Algbr1"},
    {"Options2", K::MenuItem, "Options ...", "Algbr1"},
    {"ImplicitSolver1", K::Menu, "Implicit", ""},
    {"GotoImplicitpage1", K::MenuItem, "Go to Implicit page", "ImplicitSolver1"},
    {"Options3", K::MenuItem, "Options ...", "ImplicitSolver1"},
    {"Bifurcation1", K::Menu, "Bifurcation", ""},
    {"GotoBifurcation1", K::MenuItem, "Go to Bifurcation page", "Bifurcation1"},
    {"Options4", K::MenuItem, "Options ...", "Bifurcation1"},
    {"Fitter1", K::Menu, "Fitter", ""},
    {"GotoFitterPage1", K::MenuItem, "Go to Fitter Page", "Fitter1"},
    {"GotoExperimentaldatapage1", K::MenuItem, "Go to Experimental data page", "Fitter1"},
    {"Options5", K::MenuItem, "Options", "Fitter1"},
    {"Tools1", K::Menu, "Tools", ""},
    {"mPreferences", K::MenuItem, "Preferences", "Tools1"},
    {"Help1", K::Menu, "Help", ""},
    {"About1", K::MenuItem, "About", "Help1"},

    // ---- Tool bar ----
    {"SpeedButton5", K::SpeedButton, "New", ""},
    {"SpeedButton1", K::SpeedButton, "Open", ""},
    {"SpeedButton2", K::SpeedButton, "Save", ""},
    {"SpeedButton4", K::SpeedButton, "Save As", ""},
    {"SpeedButton8", K::SpeedButton, "Find", ""},
    {"SpeedButton7", K::SpeedButton, "Run", ""},
    {"SpeedButton6", K::SpeedButton, "Stop", ""},

    // ---- Model designer ----
    {"TabSheet1", K::Page, "Model designer", ""},
    {"GroupBoxNetwork", K::Group, "Network", "TabSheet1"},
    {"Edit747777", K::Edit, "Number of Active Metabolites", "GroupBoxNetwork"},
    {"Edit757777", K::Edit, "Number of Active Reactions", "GroupBoxNetwork"},
    {"GroupBoxMatrix", K::Group, "Matrix", "TabSheet1"},
    {"CheckBox47", K::Check, "Show Metabolic Structure Matrix", "GroupBoxMatrix"},
    {"CheckBox43", K::Check, "Prepare Model for optimization", "GroupBoxMatrix"},
    {"GroupBoxTools", K::Group, "Tools", "TabSheet1"},
    {"CheckBox51", K::Check, "Remove Zero Column", "GroupBoxTools"},

    // ---- ODE Solver ----
    {"TabSheet2", K::Page, "ODE Solver", ""},
    {"GroupBoxOde", K::Group, "Solver", "TabSheet2"},
    {"ComboBox4", K::Combo, "Network", "GroupBoxOde"},
    {"Edit17777", K::Edit, "Dimension", "GroupBoxOde"},
    {"Edit37777", K::Edit, "Time Limit ", "GroupBoxOde"},
    {"Edit27777", K::Edit, "Accuracy ", "GroupBoxOde"},
    {"Edit47777", K::Edit, "Initial step", "GroupBoxOde"},
    {"GroupBox2", K::Group, "Variables for plotting", "TabSheet2"},
    {"Edit23", K::Edit, "X Axis", "GroupBox2"},
    {"Edit21", K::Edit, "Y Axis", "GroupBox2"},
    {"Edit26", K::Edit, "Z Axis", "GroupBox2"},
    {"GroupBox10", K::Group, "Titles", "TabSheet2"},
    {"Edit76", K::Edit, "X Axis", "GroupBox10"},
    {"Edit77", K::Edit, "Y Axis", "GroupBox10"},
    {"Edit78", K::Edit, "Z Axis", "GroupBox10"},
    {"GroupBoxOdeAdvanced", K::Group, "Advanced Users", "TabSheet2"},
    {"Edit54", K::Edit, "Function", "GroupBoxOdeAdvanced"},
    {"Edit6", K::Edit, "Parameter", "GroupBoxOdeAdvanced"},
    {"CheckBox29", K::Check, "Calculate Control time coefficient", "GroupBoxOdeAdvanced"},
    {"GroupBoxOde3D", K::Group, "Plot 3D", "TabSheet2"},
    {"Edit100", K::Edit, "Interpolation quality", "GroupBoxOde3D"},
    {"Edit99", K::Edit, "Number of division", "GroupBoxOde3D"},
    {"Edit95", K::Edit, "Variable", "GroupBoxOde3D"},
    {"Edit94", K::Edit, "Maximum", "GroupBoxOde3D"},
    {"Edit1", K::Edit, "Minimum", "GroupBoxOde3D"},

    // ---- Explicit Solver ----
    {"TabSheet3", K::Page, "Explicit Solver", ""},
    {"GroupBoxExplicit", K::Group, "Solver", "TabSheet3"},
    {"ComboBox6", K::Combo, "Network", "GroupBoxExplicit"},
    {"Edit52", K::Edit, "Parameter to change", "GroupBoxExplicit"},
    {"Edit7", K::Edit, "Min of Parameter", "GroupBoxExplicit"},
    {"Edit8", K::Edit, "Max of Parameter", "GroupBoxExplicit"},
    {"Edit10", K::Edit, "Initial Step", "GroupBoxExplicit"},
    {"Edit107", K::Edit, "Maximum Steps Number", "GroupBoxExplicit"},
    {"GroupBox1", K::Group, "Variables for plotting", "TabSheet3"},
    {"Edit11", K::Edit, "X Axis", "GroupBox1"},
    {"Edit14", K::Edit, "Y Axis", "GroupBox1"},
    {"Edit17", K::Edit, "Z Axis", "GroupBox1"},
    {"GroupBox14", K::Group, "Titles", "TabSheet3"},
    {"Edit88", K::Edit, "X Axis", "GroupBox14"},
    {"Edit89", K::Edit, "Y Axis", "GroupBox14"},
    {"Edit90", K::Edit, "Z Axis", "GroupBox14"},

    // ---- Implicit Solver ----
    {"TabSheet4", K::Page, "Implicit Solver", ""},
    {"GroupBoxImplicit", K::Group, "Solver", "TabSheet4"},
    {"ComboBox8", K::Combo, "Network", "GroupBoxImplicit"},
    {"Edit9", K::Edit, "Parameter for continuation", "GroupBoxImplicit"},
    {"Edit56", K::Edit, "System dimension", "GroupBoxImplicit"},
    {"Edit57", K::Edit, "Index of Selected Variable", "GroupBoxImplicit"},
    {"Edit58", K::Edit, "Minimum of parameter", "GroupBoxImplicit"},
    {"Edit59", K::Edit, "Maximum of parameter", "GroupBoxImplicit"},
    {"Edit60", K::Edit, "Method Tolerance", "GroupBoxImplicit"},
    {"Edit61", K::Edit, "Initial Step", "GroupBoxImplicit"},
    {"Edit42", K::Edit, "Maximum Steps Number", "GroupBoxImplicit"},
    {"CheckBox27", K::Check, "Trace to both directions", "GroupBoxImplicit"},
    {"GroupBox5", K::Group, "Variables for plotting", "TabSheet4"},
    {"Edit47", K::Edit, "X Axis", "GroupBox5"},
    {"Edit50", K::Edit, "Y Axis", "GroupBox5"},
    {"Edit53", K::Edit, "Z Axis", "GroupBox5"},
    {"GroupBox13", K::Group, "Titles", "TabSheet4"},
    {"Edit85", K::Edit, "X Axis", "GroupBox13"},
    {"Edit86", K::Edit, "Y Axis", "GroupBox13"},
    {"Edit87", K::Edit, "Z Axis", "GroupBox13"},
    {"GroupBoxImplicit3D", K::Group, "Plot 3D", "TabSheet4"},
    {"Edit97", K::Edit, "Number of division", "GroupBoxImplicit3D"},
    {"Edit102", K::Edit, "Interpolation quality", "GroupBoxImplicit3D"},
    {"Edit98", K::Edit, "Variable", "GroupBoxImplicit3D"},
    {"Edit96", K::Edit, "Value", "GroupBoxImplicit3D"},

    // ---- Bifurcation ----
    {"TabSheet5", K::Page, "Bifurcation", ""},
    {"GroupBoxBifurcation", K::Group, "Solver", "TabSheet5"},
    {"ComboBox9", K::Combo, "Network", "GroupBoxBifurcation"},
    {"Edit62", K::Edit, "ODE's system Dimension", "GroupBoxBifurcation"},
    {"Edit63", K::Edit, "Index of Selected Variable", "GroupBoxBifurcation"},
    {"Edit64", K::Edit, "Minimum of Selected Variable", "GroupBoxBifurcation"},
    {"Edit65", K::Edit, "Maximum of Selected Variable", "GroupBoxBifurcation"},
    {"Edit66", K::Edit, "Method Tolerance", "GroupBoxBifurcation"},
    {"Edit67", K::Edit, "Initial Step", "GroupBoxBifurcation"},
    {"ComboBox3", K::Combo, "Type of the bifurcation curve", "GroupBoxBifurcation"},
    {"GroupBoxBifurcationParameters", K::Group, "Bifurcation parameters", "TabSheet5"},
    {"Edit43", K::Edit, "Parameter 1", "GroupBoxBifurcationParameters"},
    {"Edit46", K::Edit, "Maximum", "GroupBoxBifurcationParameters"},
    {"Edit49", K::Edit, "Minimum", "GroupBoxBifurcationParameters"},
    {"Edit45", K::Edit, "Parameter 2", "GroupBoxBifurcationParameters"},
    {"Edit48", K::Edit, "Maximum", "GroupBoxBifurcationParameters"},
    {"Edit51", K::Edit, "Minimum", "GroupBoxBifurcationParameters"},
    {"GroupBox4", K::Group, "Variables for plotting", "TabSheet5"},
    {"Edit38", K::Edit, "X Axis", "GroupBox4"},
    {"Edit41", K::Edit, "Y Axis", "GroupBox4"},
    {"Edit44", K::Edit, "Z Axis", "GroupBox4"},
    {"GroupBox12", K::Group, "Titles", "TabSheet5"},
    {"Edit82", K::Edit, "X Axis", "GroupBox12"},
    {"Edit83", K::Edit, "Y Axis", "GroupBox12"},
    {"Edit84", K::Edit, "Z Axis", "GroupBox12"},

    // ---- Fitter ----
    {"TabSheet6", K::Page, "Fitter", ""},
    {"GroupBoxFitMain", K::Group, "Main", "TabSheet6"},
    {"ComboBox11", K::Combo, "Network", "GroupBoxFitMain"},
    {"ComboBox2", K::Combo, "Algorithm", "GroupBoxFitMain"},
    {"Edit33", K::Edit, "Lambda", "GroupBoxFitMain"},
    {"Edit4", K::Edit, "Total number of Parameters", "GroupBoxFitMain"},
    {"Edit68", K::Edit, "Number of Active Parameters", "GroupBoxFitMain"},
    {"Edit72", K::Edit, "Minimum Desired", "GroupBoxFitMain"},
    {"Edit73", K::Edit, "Minimum Step", "GroupBoxFitMain"},
    {"CheckBox53", K::Check, "Fit initial points", "GroupBoxFitMain"},
    {"BitBtn18", K::Button, "Parameters ...", "GroupBoxFitMain"},
    {"BitBtn25", K::Button, "IV fit", "GroupBoxFitMain"},
    {"Button14", K::Button, "Fit condition", "GroupBoxFitMain"},
    {"GroupBoxFitInfo", K::Group, "Info", "TabSheet6"},
    {"BitBtn50", K::Button, "0", "GroupBoxFitInfo"},
    {"GroupBoxFitAdvanced", K::Group, "Advanced user", "TabSheet6"},
    {"CheckBox21", K::Check, "Use Experimental data", "GroupBoxFitAdvanced"},
    {"CheckBox22", K::Check, "Use Implicit Solver", "GroupBoxFitAdvanced"},
    {"CheckBox23", K::Check, "Use ODE's Solver", "GroupBoxFitAdvanced"},
    {"CheckBox24", K::Check, "Absolute Fitting", "GroupBoxFitAdvanced"},
    {"CheckBox25", K::Check, "Least Square Fitting", "GroupBoxFitAdvanced"},
    {"CheckBox28", K::Check, "Calculate STD", "GroupBoxFitAdvanced"},
    {"CheckBox48", K::Check, "Steady state via ODE", "GroupBoxFitAdvanced"},
    {"Edit2", K::Edit, "Time to SS", "GroupBoxFitAdvanced"},
    {"Button11", K::Button, "Save Results", "GroupBoxFitAdvanced"},
    {"GroupBoxGenetic", K::Group, "Genetic Algoritm", "TabSheet6"},
    {"Edit55", K::Edit, "Non-linear inequalities", "GroupBoxGenetic"},
    {"Edit69", K::Edit, "Non-linear equalities", "GroupBoxGenetic"},
    {"Edit70", K::Edit, "Total number of evaluations", "GroupBoxGenetic"},
    {"GroupBoxTembrel", K::Group, "Tembrel's Constraints and Optimization", "TabSheet6"},
    {"CheckBox56", K::Check, "Enable Combined Optimization", "GroupBoxTembrel"},
    {"BitBtn32", K::Button, "Advanced Options ...", "GroupBoxTembrel"},
    {"GroupBox3", K::Group, "Variables for plotting", "TabSheet6"},
    {"Edit29", K::Edit, "X Axis", "GroupBox3"},
    {"Edit32", K::Edit, "Y Axis", "GroupBox3"},
    {"Edit35", K::Edit, "Z Axis", "GroupBox3"},
    {"GroupBox11", K::Group, "Titles", "TabSheet6"},
    {"Edit79", K::Edit, "X Axis", "GroupBox11"},
    {"Edit80", K::Edit, "Y Axis", "GroupBox11"},
    {"Edit81", K::Edit, "Z Axis", "GroupBox11"},

    // ---- Experimental Data ----
    {"TabSheet7", K::Page, "Experimental Data", ""},
    {"GroupBoxExperimental", K::Group, "Experimental data", "TabSheet7"},
    {"ComboBox10", K::Combo, "Network", "GroupBoxExperimental"},
    {"ComboBox1", K::EditCombo, "Experimental data file", "GroupBoxExperimental"},
    {"StringGrid1", K::Grid, "", "TabSheet7"},

    // ---- Options ----
    {"TabSheet8", K::Page, "Options", ""},
    {"GroupBoxReport", K::Group, "Report", "TabSheet8"},
    {"Edit18", K::Edit, "File Name for Output", "GroupBoxReport"},
    {"CheckBox17", K::Check, "File Output", "GroupBoxReport"},
    {"CheckBox26", K::Check, "Message Window", "GroupBoxReport"},
    {"CheckBox44", K::Check, "HTML report", "GroupBoxReport"},
    {"CheckBox45", K::Check, "ASCII TAB delimitered", "GroupBoxReport"},
    {"CheckBox46", K::Check, "Zeroes report", "GroupBoxReport"},
    {"CheckBox42", K::Check, "Sorted Results", "GroupBoxReport"},
    {"CheckBox20", K::Check, "Change Initial Point", "GroupBoxReport"},
    {"CheckBox18", K::Check, "Calculate Control coefficients", "GroupBoxReport"},
    {"CheckBoxAutoFileName", K::Check, "Auto File Name", "GroupBoxReport"},
    {"CheckBoxFileDescriptor", K::Check, "Generate output file descriptor", "GroupBoxReport"},
    {"GroupBoxFileVariables", K::Group, "Variables for File Output", "TabSheet8"},
    {"Edit19", K::Edit, "1", "GroupBoxFileVariables"},
    {"Edit22", K::Edit, "2", "GroupBoxFileVariables"},
    {"Edit24", K::Edit, "3", "GroupBoxFileVariables"},
    {"Edit25", K::Edit, "4", "GroupBoxFileVariables"},
    {"Edit27", K::Edit, "5", "GroupBoxFileVariables"},
    {"Edit28", K::Edit, "6", "GroupBoxFileVariables"},
    {"Edit30", K::Edit, "7", "GroupBoxFileVariables"},
    {"Edit31", K::Edit, "8", "GroupBoxFileVariables"},
    {"Edit34", K::Edit, "9", "GroupBoxFileVariables"},
    {"Edit36", K::Edit, "10", "GroupBoxFileVariables"},
    {"Edit37", K::Edit, "11", "GroupBoxFileVariables"},
    {"Edit39", K::Edit, "12", "GroupBoxFileVariables"},
    {"GroupBoxPlot", K::Group, "Plot", "TabSheet8"},
    {"CheckBox54", K::Check, "Enable Plotting", "GroupBoxPlot"},
    {"CheckBox50", K::Check, "TechPlot 9.0 ", "GroupBoxPlot"},
    {"CheckBox19", K::Check, "Change Plot Window", "GroupBoxPlot"},
    {"Edit5", K::Edit, "Start chart from serie #", "GroupBoxPlot"},
    {"Button4", K::Button, "Create Models Options", "GroupBoxPlot"},
    {"GroupBoxValues", K::Group, "Variables values", "TabSheet8"},
    {"CheckBox16", K::Check, "Family of Curves", "GroupBoxValues"},
    {"Edit12", K::Edit, "Variable", "GroupBoxValues"},
    {"Edit13", K::Edit, "Value", "GroupBoxValues"},
    {"Edit15", K::Edit, "Sign", "GroupBoxValues"},
    {"Edit16", K::Edit, "Step", "GroupBoxValues"},
    {"Edit40", K::Edit, "Times", "GroupBoxValues"},
    {"CheckBox52", K::Check, "Use experimental data", "GroupBoxValues"},
    {"Edit20", K::Edit, "Experiment", "GroupBoxValues"},
    {"BitBtn13", K::Button, "Evaluate", "GroupBoxValues"},
    {"GroupBoxDovin", K::Group, "Dovin", "TabSheet8"},
    {"CheckBox55", K::Check, "Output all variables", "GroupBoxDovin"},
    {"Edit71", K::Edit, "Starting Index", "GroupBoxDovin"},
    {"Edit74", K::Edit, "Range", "GroupBoxDovin"},

    // ---- Panel below the pages ----
    {"BitBtn10", K::Button, "RHS", ""},
    {"BitBtn11", K::Button, "Initial values", ""},
    {"BitBtn14", K::Button, "Pools", ""},
    {"BitBtn27", K::Button, "Comments", ""},
    {"BitBtn129", K::Button, "Messages", ""},
    {"BitBtn8", K::Button, "0.0", ""},
};

// Fixed item lists by object name. An item index stored for one of these combos counts into its
// list from 0: index 1 of ComboBox2 is "Marquardt-Levenberg", and index 4 of ComboBox3 is the
// double eigenvalues curve. Items keep their trailing spaces. The six network combos are not keys
// here; ControlItems gives them kNetworkItems.
const std::map<std::string, std::vector<std::string>> kItems = {
    {"ComboBox2", {"Hook-Jeevse ", "Marquardt-Levenberg", "GA", "MSM"}},
    {"ComboBox3",
     {"Equilibrium Curve ", "Fold Curve", "Hopf Curve ", "Flip Curve",
      "Double eigenvalues (focus-node) Curve"}},
};

// The network combo boxes list the model variants the window can reach.
const std::vector<std::string> kNetworkItems = {
    "Total cellular",        "Metabolic",       "Genetic", "Protein interactions",
    "Total cellular (flux)", "Metabolic (flux)"};
}  // namespace

// Gives the table itself, not a copy; its rows and their addresses last for the whole program,
// which FindControl's stored pointers rely on.
const std::vector<ControlSpec>& MainFormControls() {
  return kControls;
}

// Finds a row by exact object name in an index built on first use. Names without a row give
// nullptr. That includes PageControl1, which ModelControls lists but the table does not, and any
// caption passed in place of a name.
const ControlSpec* FindControl(const std::string& name) {
  // A function-local static initialised by a lambda runs once, on the first call, and C++ makes
  // that initialisation thread-safe; later calls only search.
  static const std::map<std::string, const ControlSpec*> index = [] {
    std::map<std::string, const ControlSpec*> m;
    // Should two rows share a name, the later row replaces the earlier one in the index, so
    // FindControl would only ever return the later one.
    for (const ControlSpec& c : kControls) m[c.name] = &c;
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Returns a copy of the list. The fixed lists are checked first, then the network combos.
// Everything else gets an empty list, including the editable ComboBox1, unknown names and controls
// that are not lists. ControlItems("ComboBox9") gives the six network variants;
// ControlItems("Edit9") gives none.
std::vector<std::string> ControlItems(const std::string& name) {
  auto it = kItems.find(name);
  // A fixed list would win over the network list, though no name appears in both.
  if (it != kItems.end()) return it->second;
  // One network combo on each of the ODE, explicit, implicit, bifurcation, experimental data and
  // fitter pages, all sharing the same six items in the same order.
  for (const char* combo : {"ComboBox4", "ComboBox6", "ComboBox8", "ComboBox9", "ComboBox10", "ComboBox11"})
    if (name == combo) return kNetworkItems;
  // Every Combo row in the table is ComboBox2, ComboBox3 or a network combo, so only non-list and
  // unknown names end here.
  return {};
}

// The nineteen names, in the order they are switched. They mix the page control, tool bar buttons,
// panel buttons, menus and two File menu items. The tool bar's New, Open and Stop and the File
// menu itself are not among them, so switching these names leaves those reachable. PageControl1
// has no table row, and Edit3 is the Edit menu, not an edit box.
const std::vector<std::string>& ModelControls() {
  // Built once on the first call, as FindControl's index is; the reference returned stays valid
  // for the program's life.
  static const std::vector<std::string> names = {
      "PageControl1", "SpeedButton2", "SpeedButton4", "SpeedButton8",    "BitBtn10",
      "BitBtn11",     "BitBtn14",     "BitBtn27",     "BitBtn129",       "Edit3",
      "Designer1",    "ODE1",         "Algbr1",       "ImplicitSolver1", "Bifurcation1",
      "Fitter1",      "SaveAs1",      "Save1",        "SpeedButton7"};
  return names;
}
