#pragma once
// SBML import: one SBML file into the open model (network tables, stoichiometric matrix, the
// "Model data" lists and generated sections of the model texts), and the File/Import SBML work
// after its dialogs (new model from the blank template, import, save, reopen).

#include <string>

class ElementLists;

struct SbmlImportOptions {
  // libSBML's unit consistency checks as well (slow on large models; asked for by the user).
  bool checkUnits = false;
  // A refused file's or a stopped import's reason in a message box and the log; false where the
  // caller says it once itself (the headless driver).
  bool showRefusal = true;
};

// Largest file the import reads; larger files are refused before parsing.
inline constexpr long long kMaxSbmlFileBytes = 64ll * 1024 * 1024;
// Deepest nesting of elements the import reads (maths is read recursively).
inline constexpr int kMaxSbmlDepth = 1000;

// Imports the SBML file into the open model, which should be fresh from the blank template. 0 on
// success; -1 on failure after a message box (the model is unchanged when the file could not be
// read, is not valid SBML or exceeds the store). Works in model context 1.
int ImportSbmlModel(const std::string& path, ElementLists& lists);

// What the last import reported (conversions, mapping choices, what was left out), one line each.
const std::string& LastSbmlImportReport();

// Checks that the file can be imported into a new model (readable, SBML without errors, within the
// store's capacity) without touching the open model. Empty when it can, else the reason, already
// shown.
std::string CheckSbmlFile(const std::string& path, const SbmlImportOptions& options = {});

// File/Import SBML after its dialogs: reads and checks the file once, builds the model from
// "bl.vmr" in a work file, imports, writes it as modelPath and opens it from there. A refused file
// or an import that stops early writes no model file and keeps the previously open model (or none)
// and the lists as they were; the result is false with *error set (and the reason shown when
// options.showRefusal). True when the new model is open.
bool ImportSbmlIntoNewModel(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                            std::string* error, const SbmlImportOptions& options = {});

// Number texts of the import (exposed for tests).
// Six significant digits in exponent form with "." always: 1.00000E+2, 2.50000E-3, 0.00000E+0.
std::string SbmlExponentText(double value);
// The number after "V_flow_" up to the name's last character; -1 when there is none.
int ParseFlowNumber(const std::string& name);
