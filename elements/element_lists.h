#pragma once
// The lists behind the "Model data" window: the model's SBML-side elements as one text list per
// column, the text block that carries them in the model file, and the grid logic of the window
// (fill, store back, add and remove compartments), kept apart from the widgets so tests drive it.

#include <cstdio>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct SBMLUnitStructure {
  std::string kind;
  int exponent = 1;
  int scale = 0;
  double multiplier = 1.0;
  double offset = 0.0;
};

struct SBMLUnit_vlm {
  std::string id;
  std::string name;
  std::vector<SBMLUnitStructure> units;
};

struct SBMLReactionMore {
  bool reversible = false;
  bool fast = true;
  StringList modifiers;
};

struct SBMLEventAssignment {
  std::string variable;
  std::string formula;
};

struct SBMLEvent {
  std::string id, name, trigger, delay, timeUnits;
  std::vector<SBMLEventAssignment> assignments;
};

// A grid's cells: row 0 the headers, column 0 the row numbers.
using GridCells = std::vector<StringList>;

class ElementLists {
 public:
  // Compartment lists, in the order of the text block.
  enum Compartment {
    cName,
    cAlias,
    cId,
    cOutside,
    cConst,
    cUnits,
    cSize,
    cSpatialDimension,
    kCompartmentLists
  };
  // Species lists, in the order of the text block.
  enum Species {
    sName,
    sAlias,
    sCompartment,
    sInitialAmount,
    sInitialConcentration,
    sSubstanceUnits,
    sSpatialSizeUnits,
    sHasOnlySubstanceUnits,
    sBoundaryCondition,
    sCharge,
    sConstant,
    kSpeciesLists
  };
  enum Parameter { pName, pValue, pUnits, pConstant, kParameterLists };

  ElementLists();

  StringList functionNames, functionFormulas;
  std::vector<SBMLUnit_vlm> unitDefinitions;
  StringList compartments[kCompartmentLists];
  StringList species[kSpeciesLists];
  StringList parameters[kParameterLists];
  StringList algebraicFormulas, assignmentVariables, assignmentFormulas, rateVariables, rateFormulas;
  StringList reactionIds, reactionNames;
  std::vector<SBMLReactionMore> reactionExtras;
  std::vector<SBMLEvent> events;
  StringList unitNames;

  void ClearFunctions();
  void ClearUnitDefinitions();
  void ClearSpecies();
  void ClearCompartments();
  void ClearParameters();
  void ClearRules();
  void ClearReactions();
  void ClearEvents();
  // Appends n records with reversible off, fast on and no modifiers.
  void AddReactionExtras(int n);

  // The text block; false when a write failed.
  bool SaveToFile(FILE* file) const;
  // Reads the block from the end of the marker line before it; false when it was damaged (a
  // count that is not a number, or the end of the file inside the block). Lists read so far stay.
  bool LoadFromFile(FILE* file);

  // Grid contents. Each fill keeps cells that a shorter list does not reach.
  void FillSpeciesGrid(GridCells& grid) const;
  // Adds the default compartment first when there is none.
  void FillCompartmentGrid(GridCells& grid);
  void FillParameterGrid(GridCells& grid) const;
  void FillFunctionGrid(GridCells& grid) const;
  void FillRuleGrid(GridCells& grid) const;
  void StoreSpeciesGrid(const GridCells& grid);
  void StoreCompartmentGrid(const GridCells& grid);
  // The cells (columns 0 to 8) of a new compartment in row `row` of the grid, whose rows 1 to
  // row - 1 are the others.
  StringList NewCompartmentRow(const GridCells& grid, int row) const;
  // Removes compartment r (1-based) and empties the compartment of the species that named it;
  // false when there is no such compartment.
  bool RemoveCompartment(int r);

  static const StringList& SpeciesHeaders();
  static const StringList& CompartmentHeaders();
  static const StringList& ParameterHeaders();
  static const StringList& FunctionHeaders();
  static const StringList& RuleHeaders();
};

// Fills the "Model data" lists from the open model's network when they do not describe it (a
// model opened from the command line, by vlmrun or built by the designers): one species per
// compound in the default compartment, one reaction per network reaction.
void SyncElementListsWithModel(ElementLists& lists);
