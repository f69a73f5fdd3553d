/*
 * Holds the model's element lists behind the editing grids (functions, unit definitions,
 * compartments, species, parameters, rules, reactions, events and unit names). It saves and loads
 * them as a line-based block, and copies them to and from grid cells. In the block, each list is a
 * count line followed by one line per entry, and LoadFromFile reads the items back in exactly the
 * order SaveToFile writes them. Grids have a header row and a row-number column, with list entry k
 * in row k + 1. SyncElementListsWithModel rebuilds the lists from the model store when the species
 * count no longer matches.
 */
#include "elements/element_lists.h"

#include <algorithm>
#include <cstdlib>

#include "core/store/model_store.h"

namespace {

// Species grid columns 1 to 11 and the lists they show.
const ElementLists::Species kSpeciesColumns[] = {ElementLists::sName,
                                                 ElementLists::sCompartment,
                                                 ElementLists::sInitialAmount,
                                                 ElementLists::sInitialConcentration,
                                                 ElementLists::sSubstanceUnits,
                                                 ElementLists::sSpatialSizeUnits,
                                                 ElementLists::sHasOnlySubstanceUnits,
                                                 ElementLists::sBoundaryCondition,
                                                 ElementLists::sCharge,
                                                 ElementLists::sConstant,
                                                 ElementLists::sAlias};
// Compartment grid columns 1 to 8.
const ElementLists::Compartment kCompartmentColumns[] = {
    ElementLists::cName,  ElementLists::cId,   ElementLists::cOutside,          ElementLists::cConst,
    ElementLists::cUnits, ElementLists::cSize, ElementLists::cSpatialDimension, ElementLists::cAlias};

// This is the first line of every block; LoadFromFile refuses a block that does not start with it.
const char* const kBlockStart = "0";
// Writes exponent, scale, multiplier and offset. Seventeen significant digits keep a double
// unchanged when it is read back with "%lf".
const char* const kUnitLineFormat = "%d %d %24.17lg %24.17lg\n";

// Entries are one line each: a line break inside one would shift every later line of the block.
std::string OneLine(const std::string& text) {
  // For example, "a\nb" is saved as "a b", and that changed text is what a later load returns.
  std::string out = text;
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

// ok_ turns false at the first failing fprintf and stays false; later writes are still attempted.
class BlockWriter {
 public:
  explicit BlockWriter(FILE* file) : file_(file) {}
  void Line(const std::string& text) {
    if (std::fprintf(file_, "%s\n", OneLine(text).c_str()) < 0) ok_ = false;
  }
  void Count(size_t n) {
    if (std::fprintf(file_, "%d\n", static_cast<int>(n)) < 0) ok_ = false;
  }
  void List(const StringList& list) {
    Count(list.size());
    for (const auto& entry : list) Line(entry);
  }
  // The format and values go straight to fprintf.
  void Raw(const char* format, auto... values) {
    if (std::fprintf(file_, format, values...) < 0) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  FILE* file_;
  bool ok_ = true;
};

// ok_ turns false when reading past the end of the file or on a count line that is not a number.
// Calls after that return empty text or 0, so the loaders still run to completion.
class BlockReader {
 public:
  explicit BlockReader(FILE* file) : file_(file) {}
  // One line without its line end; false at the end of the file.
  bool Line(std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!any) ok_ = false;
    return any;
  }
  // Returns empty text past the end of the file.
  std::string Entry() {
    std::string line;
    Line(line);
    return line;
  }
  // A decimal count at the start of the line; 0 for a line that does not start with one.
  int Count() {
    std::string line;
    if (!Line(line)) return 0;
    const char* text = line.c_str();
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) {
      ok_ = false;
      return 0;
    }
    // A line such as "12 abc" gives 12. Negative counts read as 0, and large counts are capped at
    // 2^30.
    return v < 0 ? 0 : static_cast<int>(std::min<long>(v, 1L << 30));
  }
  // Reading stops at the end of the file, so a truncated file gives a shorter list.
  void List(StringList& list) {
    list.clear();
    const int n = Count();
    for (int k = 0; k < n && !AtEnd(); ++k) list.push_back(Entry());
  }
  // Peeks at one character and pushes it back; reaching the end of the file also clears ok_.
  bool AtEnd() {
    const int c = std::fgetc(file_);
    if (c == EOF) {
      ok_ = false;
      return true;
    }
    std::ungetc(c, file_);
    return false;
  }
  bool ok() const { return ok_; }

 private:
  FILE* file_;
  bool ok_ = true;
};

// Row 0 holds the headers, with an empty corner cell, and column 0 numbers rows 1 to rows-1.
// headers needs columns-1 entries.
void SizeGrid(GridCells& grid, size_t rows, size_t columns, const StringList& headers) {
  grid.resize(rows);
  for (auto& row : grid) row.resize(columns);
  for (size_t c = 0; c < columns; ++c) grid[0][c] = c == 0 ? std::string() : headers[c - 1];
  for (size_t r = 1; r < rows; ++r) grid[r][0] = IntToString(static_cast<int>(r));
}

// List entry k goes to row k + 1; entries beyond the last grid row are dropped.
void FillColumn(GridCells& grid, size_t column, const StringList& list) {
  for (size_t k = 0; k < list.size() && k + 1 < grid.size(); ++k) grid[k + 1][column] = list[k];
}

// A cell outside the grid reads as empty, so short rows read back as empty entries.
std::string Cell(const GridCells& grid, size_t row, size_t column) {
  return (row < grid.size() && column < grid[row].size()) ? grid[row][column] : std::string();
}

}  // namespace

// The unit-name list starts with two entries.
ElementLists::ElementLists() : unitNames{"mm", "mole"} {}

void ElementLists::ClearFunctions() {
  functionNames.clear();
  functionFormulas.clear();
}
void ElementLists::ClearUnitDefinitions() {
  unitDefinitions.clear();
}
void ElementLists::ClearSpecies() {
  for (auto& list : species) list.clear();
}
void ElementLists::ClearCompartments() {
  for (auto& list : compartments) list.clear();
}
void ElementLists::ClearParameters() {
  for (auto& list : parameters) list.clear();
}
void ElementLists::ClearRules() {
  algebraicFormulas.clear();
  assignmentVariables.clear();
  assignmentFormulas.clear();
  rateVariables.clear();
  rateFormulas.clear();
}
void ElementLists::ClearReactions() {
  reactionIds.clear();
  reactionNames.clear();
  reactionExtras.clear();
}
void ElementLists::ClearEvents() {
  events.clear();
}

void ElementLists::AddReactionExtras(int n) {
  for (int k = 0; k < n; ++k) reactionExtras.push_back(SBMLReactionMore());
}

// Writes, in order: the start line, functions, unit definitions (id, name, unit count, then a kind
// line and a number line per unit), the compartment, species and parameter lists, the five rule
// lists, reactions, events, and unit names. Any change here must be made in LoadFromFile too.
bool ElementLists::SaveToFile(FILE* file) const {
  BlockWriter w(file);
  w.Line(kBlockStart);
  w.List(functionNames);
  w.List(functionFormulas);
  w.Count(unitDefinitions.size());
  for (const auto& definition : unitDefinitions) {
    w.Line(definition.id);
    w.Line(definition.name);
    w.Count(definition.units.size());
    for (const auto& unit : definition.units) {
      w.Line(unit.kind);
      w.Raw(kUnitLineFormat, unit.exponent, unit.scale, unit.multiplier, unit.offset);
    }
  }
  for (const auto& list : compartments) w.List(list);
  for (const auto& list : species) w.List(list);
  for (const auto& list : parameters) w.List(list);
  w.List(algebraicFormulas);
  w.List(assignmentVariables);
  w.List(assignmentFormulas);
  w.List(rateVariables);
  w.List(rateFormulas);
  // The three reaction lists run in step; a shorter one gives empty entries.
  w.Count(reactionIds.size());
  for (size_t k = 0; k < reactionIds.size(); ++k) {
    // The extras are copied per reaction, with defaults for a reaction that has no extras entry.
    const SBMLReactionMore extras = k < reactionExtras.size() ? reactionExtras[k] : SBMLReactionMore();
    w.Line(reactionIds[k]);
    w.Line(k < reactionNames.size() ? reactionNames[k] : std::string());
    w.Raw("%d %d\n", extras.reversible ? 1 : 0, extras.fast ? 1 : 0);
    w.List(extras.modifiers);
  }
  w.Count(events.size());
  for (const auto& event : events) {
    w.Line(event.id);
    w.Line(event.name);
    w.Line(event.trigger);
    w.Line(event.delay);
    w.Line(event.timeUnits);
    w.Count(event.assignments.size());
    for (const auto& assignment : event.assignments) {
      w.Line(assignment.variable);
      w.Line(assignment.formula);
    }
  }
  w.List(unitNames);
  return w.ok();
}

// When the first line is not the start line, the function returns false with the cleared lists
// left empty. Reactions and events are cleared only later, just before they are read, so in that
// case they keep their earlier entries.
bool ElementLists::LoadFromFile(FILE* file) {
  ClearFunctions();
  ClearUnitDefinitions();
  ClearSpecies();
  ClearCompartments();
  ClearParameters();
  ClearRules();
  BlockReader r(file);
  // The rest of the marker line (empty when the caller already read it), then the line "0".
  std::string line = r.Entry();
  if (line.find_first_not_of(" \t") == std::string::npos || line.find("#vlm#") != std::string::npos)
    line = r.Entry();
  if (line != kBlockStart) return false;

  r.List(functionNames);
  r.List(functionFormulas);
  const int definitions = r.Count();
  // The end-of-file check stops the loop, so a count larger than the remaining file adds no empty
  // records.
  for (int d = 0; d < definitions && !r.AtEnd(); ++d) {
    SBMLUnit_vlm definition;
    definition.id = r.Entry();
    definition.name = r.Entry();
    const int units = r.Count();
    for (int u = 0; u < units && !r.AtEnd(); ++u) {
      SBMLUnitStructure unit;
      unit.kind = r.Entry();
      const std::string numbers = r.Entry();
      // Fields that sscanf cannot read keep their values from the unit's construction.
      std::sscanf(numbers.c_str(), "%d %d %lf %lf", &unit.exponent, &unit.scale, &unit.multiplier,
                  &unit.offset);
      definition.units.push_back(unit);
    }
    unitDefinitions.push_back(definition);
  }
  for (auto& list : compartments) r.List(list);
  for (auto& list : species) r.List(list);
  for (auto& list : parameters) r.List(list);
  r.List(algebraicFormulas);
  r.List(assignmentVariables);
  r.List(assignmentFormulas);
  r.List(rateVariables);
  r.List(rateFormulas);
  ClearReactions();
  const int reactions = r.Count();
  for (int k = 0; k < reactions && !r.AtEnd(); ++k) {
    reactionIds.push_back(r.Entry());
    reactionNames.push_back(r.Entry());
    SBMLReactionMore extras;
    int reversible = 0, fast = 0;
    // "1 0" gives reversible true and fast false; any nonzero number counts as true.
    std::sscanf(r.Entry().c_str(), "%d %d", &reversible, &fast);
    extras.reversible = reversible != 0;
    extras.fast = fast != 0;
    r.List(extras.modifiers);
    reactionExtras.push_back(extras);
  }
  ClearEvents();
  const int eventCount = r.Count();
  for (int k = 0; k < eventCount && !r.AtEnd(); ++k) {
    SBMLEvent event;
    event.id = r.Entry();
    event.name = r.Entry();
    event.trigger = r.Entry();
    event.delay = r.Entry();
    event.timeUnits = r.Entry();
    const int assignments = r.Count();
    for (int a = 0; a < assignments && !r.AtEnd(); ++a) {
      SBMLEventAssignment assignment;
      assignment.variable = r.Entry();
      assignment.formula = r.Entry();
      event.assignments.push_back(assignment);
    }
    events.push_back(event);
  }
  r.List(unitNames);
  // Lists read before an early end of file are kept even when this returns false.
  return r.ok();
}

// The header order matches kSpeciesColumns, so header c names grid column c + 1.
const StringList& ElementLists::SpeciesHeaders() {
  static const StringList headers{"Name",
                                  "Compartment",
                                  "Initial amount",
                                  "Initial concentration",
                                  "substance Units",
                                  "spatial size Units",
                                  "has only substance units",
                                  "boundary condition",
                                  "charge",
                                  "constant",
                                  "Alias"};
  return headers;
}
const StringList& ElementLists::CompartmentHeaders() {
  static const StringList headers{"Name",  "Id",   "Outside",           "Const",
                                  "Units", "Size", "Spatial Dimension", "Alias"};
  return headers;
}
const StringList& ElementLists::ParameterHeaders() {
  static const StringList headers{"Name", "Value", "Units", "Constant"};
  return headers;
}
const StringList& ElementLists::FunctionHeaders() {
  static const StringList headers{"Name", "Formula"};
  return headers;
}
const StringList& ElementLists::RuleHeaders() {
  static const StringList headers{"Variable", "Formula", "Type"};
  return headers;
}

void ElementLists::FillSpeciesGrid(GridCells& grid) const {
  // There are 12 columns: the row number plus 11 lists. The row count comes from the name list,
  // and the other lists fill their columns as far as their entries go.
  SizeGrid(grid, species[sName].size() + 1, 12, SpeciesHeaders());
  for (size_t c = 0; c < 11; ++c) FillColumn(grid, c + 1, species[kSpeciesColumns[c]]);
}

// An empty compartment list first gets a "Default" compartment with id "0" added to the lists
// themselves, so filling the grid also changes the stored lists.
void ElementLists::FillCompartmentGrid(GridCells& grid) {
  if (compartments[cName].empty()) {
    compartments[cName].push_back("Default");
    compartments[cId].push_back("0");
    compartments[cOutside].push_back("");
    compartments[cConst].push_back("true");
    compartments[cUnits].push_back("");
    compartments[cSize].push_back("");
    compartments[cSpatialDimension].push_back("3");
    compartments[cAlias].push_back("Default");
  }
  SizeGrid(grid, compartments[cName].size() + 1, 9, CompartmentHeaders());
  for (size_t c = 0; c < 8; ++c) FillColumn(grid, c + 1, compartments[kCompartmentColumns[c]]);
}

void ElementLists::FillParameterGrid(GridCells& grid) const {
  SizeGrid(grid, parameters[pName].size() + 1, 5, ParameterHeaders());
  // Parameter lists are taken by index, so list c fills column c + 1 in header order.
  for (size_t c = 0; c < 4; ++c) FillColumn(grid, c + 1, parameters[c]);
}

void ElementLists::FillFunctionGrid(GridCells& grid) const {
  SizeGrid(grid, functionNames.size() + 1, 3, FunctionHeaders());
  FillColumn(grid, 1, functionNames);
  FillColumn(grid, 2, functionFormulas);
}

// Algebraic rules come first, labelled ALGEBRAIC[1], ALGEBRAIC[2] and so on, then assignment
// rules, then rate rules. For example, 2 algebraic and 1 assignment rule fill rows 1-2 and row 3.
// A missing formula leaves an empty cell.
void ElementLists::FillRuleGrid(GridCells& grid) const {
  const size_t rows = algebraicFormulas.size() + assignmentVariables.size() + rateVariables.size();
  SizeGrid(grid, rows + 1, 4, RuleHeaders());
  size_t row = 1;
  for (size_t k = 0; k < algebraicFormulas.size(); ++k, ++row) {
    grid[row][1] = "ALGEBRAIC[" + IntToString(static_cast<int>(k) + 1) + "]";
    grid[row][2] = algebraicFormulas[k];
    grid[row][3] = "ALGEBRAIC";
  }
  for (size_t k = 0; k < assignmentVariables.size(); ++k, ++row) {
    grid[row][1] = assignmentVariables[k];
    if (k < assignmentFormulas.size()) grid[row][2] = assignmentFormulas[k];
    grid[row][3] = "ASSIGNMENT";
  }
  for (size_t k = 0; k < rateVariables.size(); ++k, ++row) {
    grid[row][1] = rateVariables[k];
    if (k < rateFormulas.size()) grid[row][2] = rateFormulas[k];
    grid[row][3] = "RATE";
  }
}

// Column 0 is skipped. Each row adds one entry to each of the 11 lists, so all lists end up the
// same length.
void ElementLists::StoreSpeciesGrid(const GridCells& grid) {
  ClearSpecies();
  for (size_t r = 1; r < grid.size(); ++r)
    for (size_t c = 0; c < 11; ++c) species[kSpeciesColumns[c]].push_back(Cell(grid, r, c + 1));
}

void ElementLists::StoreCompartmentGrid(const GridCells& grid) {
  ClearCompartments();
  for (size_t r = 1; r < grid.size(); ++r)
    for (size_t c = 0; c < 8; ++c) compartments[kCompartmentColumns[c]].push_back(Cell(grid, r, c + 1));
}

// Picks the first name "c1", "c2", ... not used in column 1 of the rows above row, and the first
// numeric id not used in column 2. For example, with c1 and c3 taken, the name is "c2". The result
// has 9 cells: the row number, the name, the id, the remaining defaults, and the name again as
// alias.
StringList ElementLists::NewCompartmentRow(const GridCells& grid, int row) const {
  auto taken = [&](size_t column, const std::string& text) {
    for (int r = 1; r < row; ++r)
      if (Cell(grid, static_cast<size_t>(r), column) == text) return true;
    return false;
  };
  std::string name;
  for (int n = 1;; ++n) {
    name = "c" + IntToString(n);
    if (!taken(1, name)) break;
  }
  std::string id;
  for (int m = 1;; ++m) {
    id = IntToString(m);
    if (!taken(2, id)) break;
  }
  return StringList{IntToString(row), name, id, "Default", "true", "", "", "3", name};
}

// r is a 1-based row. Species in the removed compartment get an empty compartment. Each list loses
// entry r-1 only when it is long enough to have one.
bool ElementLists::RemoveCompartment(int r) {
  if (r < 1 || static_cast<size_t>(r) > compartments[cName].size()) return false;
  const std::string name = compartments[cName][static_cast<size_t>(r) - 1];
  for (auto& entry : species[sCompartment])
    if (entry == name) entry.clear();
  for (auto& list : compartments)
    if (static_cast<size_t>(r) <= list.size()) list.erase(list.begin() + (r - 1));
  return true;
}

// Does nothing when the store is not allocated. N1 is the reaction count and N2 the species count,
// clamped to [0, kMaxDimension], and the model's name arrays are read from index 1. When the
// species count differs, every list is rebuilt: reactions and species are named from the model,
// species are placed in "Default", flags are set to "false" and the other fields are left empty.
void SyncElementListsWithModel(ElementLists& lists) {
  if (!Store().allocated()) return;
  const PathBlock& path = *Store().PATH;
  const int n1 = std::clamp(path.N1, 0, kMaxDimension);
  const int n2 = std::clamp(path.N2, 0, kMaxDimension);
  if (static_cast<int>(lists.species[ElementLists::sName].size()) != n2) {
    lists.ClearSpecies();
    lists.ClearReactions();
    lists.ClearFunctions();
    lists.ClearCompartments();
    lists.ClearParameters();
    lists.ClearRules();
    lists.ClearUnitDefinitions();
    lists.ClearEvents();
    for (int i = 1; i <= n1; ++i) {
      lists.reactionIds.push_back(path.ReactionNames[i]);
      lists.reactionNames.push_back(path.ReactionNames[i]);
    }
    lists.AddReactionExtras(n1);
    for (int j = 1; j <= n2; ++j) {
      lists.species[ElementLists::sName].push_back(path.CompoundNames[j]);
      lists.species[ElementLists::sCompartment].push_back("Default");
      for (int list :
           {ElementLists::sConstant, ElementLists::sBoundaryCondition, ElementLists::sHasOnlySubstanceUnits})
        lists.species[list].push_back("false");
      for (int list : {ElementLists::sInitialAmount, ElementLists::sInitialConcentration,
                       ElementLists::sSubstanceUnits, ElementLists::sSpatialSizeUnits, ElementLists::sCharge})
        lists.species[list].push_back("");
    }
  }
  // The species name their compartment: the default one is there when the model has none.
  GridCells shown;
  // The grid is discarded; the call is made only to add the default compartment.
  lists.FillCompartmentGrid(shown);
  // A model built by the designers has its reactions in the network only.
  if (lists.reactionNames.empty() && n1 > 0) {
    lists.ClearReactions();
    for (int i = 1; i <= n1; ++i) {
      lists.reactionIds.push_back(path.ReactionNames[i]);
      lists.reactionNames.push_back(path.ReactionNames[i]);
    }
    lists.AddReactionExtras(n1);
  }
}
