#include "elements/sbml/sbml_import.h"

#include <sbml/SBMLTypes.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/util/messages.h"
#include "elements/element_lists.h"
#include "elements/sbml/sbml_document.h"
#include "engine/tasks/model_tasks.h"
#include "platform/dialogs.h"

namespace {

// The import always works on the metabolic context: the pools designer writes there.
constexpr int kContext = 1;
constexpr std::size_t kSlotLimit = kTextSlotSize - 1;  // 547,999 characters

std::string ImportedNotes;
// What the import reports; logged at its end, since the pools designer empties the log.
std::string ImportReport;

template <typename... Args>
void report(const char* format, Args... args) {
  ImportReport += FormatText(format, args...);
}
StringList ImportedParameterNames;
std::vector<double> ImportedParameterValues;

struct ImportFailure {};

std::string text(const char* s) {
  return s ? std::string(s) : std::string();
}

std::string idOrName(SBase_t* element, const char* id, const char* name) {
  (void)element;
  return id && *id ? std::string(id) : text(name);
}

// A text that goes into a model text comment: it may not close the comment early, and the model
// file keeps no "#" inside a text.
std::string commentSafe(std::string s) {
  for (std::size_t p = 0; (p = s.find("*/", p)) != std::string::npos;) s.replace(p, 2, "* /");
  std::replace(s.begin(), s.end(), '#', ' ');
  return s;
}

void memoryBox() {
  MessageRequest r;
  r.text = "Velmora Memory";
  r.caption = "Empty Buffer for Initial Data";
  r.hasCaption = true;
  r.buttons = MsgOk | MsgCancel;
  Dialogs().showMessage(r);
}

int appendTo(int slot, const std::string& addition) {
  char* target = Store().text(slot);
  const std::size_t length = std::strlen(target);
  if (length + addition.size() > kSlotLimit) {
    memoryBox();
    return -1;
  }
  std::memcpy(target + length, addition.data(), addition.size());
  target[length + addition.size()] = '\0';
  return 1;
}

void AppendInitialData(const std::string& s) {
  if (appendTo(IniSlot(kContext), s) < 0) throw ImportFailure{};
}
void AppendModelText(const std::string& s) {
  if (appendTo(RhsSlot(kContext), s) < 0) throw ImportFailure{};
}

void CollectNotes(SBase_t* element) {
  if (!SBase_isSetNotes(element)) return;
  char* notes = SBase_getNotesString(element);
  ImportedNotes += "/*\r\n" + commentSafe(text(notes)) + "\r\n*/\r\n";
  std::free(notes);
}

// A name as the 260-byte compound and reaction name fields keep it.
std::string fieldText(const std::string& name) {
  return name.substr(0, FieldCutLength(name.c_str(), name.size(), kNameSize));
}

int FindCompoundIndex(const std::string& name) {
  const PathBlock& path = *Store().PATH;
  const std::string cut = fieldText(name);
  for (int i = 1; i <= path.N2; ++i)
    if (cut == path.CompoundNames[i]) return i;
  return -1;
}

bool FindImportedParameter(const std::string& name, std::string& outName, double& outValue) {
  for (std::size_t k = 0; k < ImportedParameterNames.size(); ++k)
    if (ImportedParameterNames[k] == name) {
      outName = ImportedParameterNames[k];
      outValue = ImportedParameterValues[k];
      return true;
    }
  outName.clear();
  return false;
}

// The value a number takes in the model text: unset values count as 0.
double orZero(double v) {
  return std::isnan(v) ? 0.0 : v;
}

std::string fixed(double value, int decimals) {
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

struct Importer {
  Model_t* model;
  ElementLists& lists;
  std::vector<double> compartmentSize;  // per compartment, unset read as 1
  // Per species, by name: the pools designer may reorder the compounds of the network.
  struct SpeciesFacts {
    double size = 1;     // its compartment's size
    std::string volume;  // the compartment id dividing its rates
    bool fixed = false;  // boundary condition or constant
    double start = 0;    // initial concentration used in the model text
  };
  std::map<std::string, SpeciesFacts> facts;
  const SpeciesFacts& fact(int i) const {
    static const SpeciesFacts none;
    const auto it = facts.find(Store().PATH->CompoundNames[i]);
    return it == facts.end() ? none : it->second;
  }

  int compartmentIndex(const std::string& id) const {
    for (unsigned c = 0; c < Model_getNumCompartments(model); ++c) {
      Compartment_t* comp = Model_getCompartment(model, c);
      if (idOrName(nullptr, Compartment_getId(comp), Compartment_getName(comp)) == id)
        return static_cast<int>(c);
    }
    return -1;
  }

  void compartments() {
    lists.ClearCompartments();
    auto& L = lists.compartments;
    for (unsigned c = 0; c < Model_getNumCompartments(model); ++c) {
      Compartment_t* comp = Model_getCompartment(model, c);
      CollectNotes(reinterpret_cast<SBase_t*>(comp));
      L[ElementLists::cName].push_back(idOrName(nullptr, Compartment_getId(comp), Compartment_getName(comp)));
      L[ElementLists::cAlias].push_back(text(Compartment_getName(comp)));
      L[ElementLists::cId].push_back(std::to_string(c));
      L[ElementLists::cSpatialDimension].push_back(std::to_string(Compartment_getSpatialDimensions(comp)));
      const double size = Compartment_isSetSize(comp) ? Compartment_getSize(comp) : NAN;
      L[ElementLists::cSize].push_back(SbmlExponentText(size));
      compartmentSize.push_back(std::isfinite(size) ? size : 1.0);
      L[ElementLists::cUnits].push_back(text(Compartment_getUnits(comp)));
      L[ElementLists::cOutside].push_back(text(Compartment_getOutside(comp)));
      L[ElementLists::cConst].push_back(Compartment_getConstant(comp) ? "true" : "false");
    }
  }

  void species() {
    PathBlock& path = *Store().PATH;
    const int n = static_cast<int>(Model_getNumSpecies(model));
    path.N2 = n;
    lists.ClearSpecies();
    auto& L = lists.species;
    for (int i = 1; i <= n; ++i) {
      Species_t* s = Model_getSpecies(model, i - 1);
      CollectNotes(reinterpret_cast<SBase_t*>(s));
      std::string name = idOrName(nullptr, Species_getId(s), Species_getName(s));
      if (name.empty()) name = "(null)";
      CopyToField(path.CompoundNames[i], name.c_str());
      CopyToField(path.CompoundVariableNames[i], name.c_str());
      L[ElementLists::sName].push_back(path.CompoundNames[i]);
      L[ElementLists::sAlias].push_back(text(Species_getName(s)));
      const std::string compartment = text(Species_getCompartment(s));
      L[ElementLists::sCompartment].push_back(compartment);
      const double amount = Species_isSetInitialAmount(s) ? Species_getInitialAmount(s) : NAN;
      const double concentration =
          Species_isSetInitialConcentration(s) ? Species_getInitialConcentration(s) : NAN;
      L[ElementLists::sInitialAmount].push_back(SbmlExponentText(amount));
      L[ElementLists::sInitialConcentration].push_back(SbmlExponentText(concentration));
      L[ElementLists::sSubstanceUnits].push_back(text(Species_getSubstanceUnits(s)));
      L[ElementLists::sSpatialSizeUnits].push_back(text(Species_getSpatialSizeUnits(s)));
      L[ElementLists::sHasOnlySubstanceUnits].push_back(Species_getHasOnlySubstanceUnits(s) ? "true"
                                                                                            : "false");
      L[ElementLists::sBoundaryCondition].push_back(Species_getBoundaryCondition(s) ? "true" : "false");
      L[ElementLists::sCharge].push_back(std::to_string(Species_getCharge(s)));
      L[ElementLists::sConstant].push_back(Species_getConstant(s) ? "true" : "false");

      SpeciesFacts& f = facts[path.CompoundNames[i]];
      const int c = compartmentIndex(compartment);
      if (c >= 0) {
        f.size = compartmentSize[c];
        f.volume = lists.compartments[ElementLists::cName][c];
      }
      f.fixed = Species_getBoundaryCondition(s) || Species_getConstant(s);
      // A species given only as an amount starts at that amount in its compartment's volume.
      if (!std::isnan(concentration))
        f.start = concentration;
      else if (!std::isnan(amount))
        f.start = f.size != 0 ? amount / f.size : amount;
    }
  }

  void writeInitialConcentrations() {
    const PathBlock& path = *Store().PATH;
    AppendInitialData("<?NB?><?Initial concentration?>\r\n");
    for (int i = 1; i <= path.N2; ++i)
      AppendInitialData(std::string(path.CompoundNames[i]) + " = " + SbmlExponentText(fact(i).start) +
                        ";\r\n");
    AppendInitialData("<?NE?><?Initial concentration?>\r\n");
  }

  void parameters() {
    lists.ClearParameters();
    auto& L = lists.parameters;
    for (unsigned k = 0; k < Model_getNumParameters(model); ++k) {
      Parameter_t* p = Model_getParameter(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(p));
      L[ElementLists::pName].push_back(idOrName(nullptr, Parameter_getId(p), Parameter_getName(p)));
      L[ElementLists::pValue].push_back(
          SbmlExponentText(Parameter_isSetValue(p) ? Parameter_getValue(p) : NAN));
      L[ElementLists::pUnits].push_back(text(Parameter_getUnits(p)));
      L[ElementLists::pConstant].push_back(Parameter_getConstant(p) ? "true" : "false");
    }
  }

  static unsigned localCount(KineticLaw_t* law) { return KineticLaw_getNumParameters(law); }
  static Parameter_t* local(KineticLaw_t* law, unsigned k) { return KineticLaw_getParameter(law, k); }

  void writeKineticParameters() {
    AppendInitialData("<?NB?><?Kinetic parameters?>\r\n");
    ImportedParameterNames.clear();
    ImportedParameterValues.clear();
    auto remember = [](const std::string& name, double value) {
      std::string cut = name.substr(0, FieldCutLength(name.c_str(), name.size(), kNameSize));
      ImportedParameterNames.push_back(cut);
      ImportedParameterValues.push_back(value);
      AppendInitialData(cut + " = " + SbmlCText(value) + ";\r\n");
    };
    for (unsigned k = 0; k < Model_getNumParameters(model); ++k) {
      Parameter_t* p = Model_getParameter(model, k);
      remember(idOrName(nullptr, Parameter_getId(p), Parameter_getName(p)), orZero(Parameter_getValue(p)));
    }
    const int n1 = Store().PATH->N1;
    for (int j = 1; j <= n1; ++j) {
      KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, j - 1));
      if (!law) continue;
      for (unsigned k = 0; k < localCount(law); ++k) {
        Parameter_t* p = local(law, k);
        const std::string name = idOrName(nullptr, Parameter_getId(p), Parameter_getName(p));
        std::string known;
        double value;
        if (!FindImportedParameter(name, known, value)) remember(name, orZero(Parameter_getValue(p)));
      }
    }
    AppendInitialData("<?NE?><?Kinetic parameters?>\r\n");
  }

  void writeCompartmentVolumes() {
    AppendInitialData("<?NB?><?Compartments volumes?>\r\n");
    const auto& names = lists.compartments[ElementLists::cName];
    for (std::size_t c = 0; c < compartmentSize.size(); ++c) {
      const std::string size = SbmlExponentText(compartmentSize[c]);
      AppendInitialData("CMPSize" + std::to_string(c + 1) + " = " + size + ";\r\n");
      // Kinetic laws name compartments by id, so the id holds the size as well.
      if (!names[c].empty()) AppendInitialData(names[c] + " = " + size + ";\r\n");
    }
    AppendInitialData("<?NE?><?Compartments volumes?>\r\n");
  }

  void reactions() {
    PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    lists.ClearReactions();
    for (int i = 1; i <= path.N1; ++i) {
      Reaction_t* r = Model_getReaction(model, i - 1);
      CollectNotes(reinterpret_cast<SBase_t*>(r));
      const std::string id = idOrName(nullptr, Reaction_getId(r), Reaction_getName(r));
      CopyToField(path.ReactionNames[i], id.c_str());
      lists.reactionIds.push_back(path.ReactionNames[i]);
      lists.reactionNames.push_back(text(Reaction_getName(r)));
      auto reference = [&](SpeciesReference_t* ref, double sign) {
        const int j = FindCompoundIndex(text(SpeciesReference_getSpecies(ref)));
        if (j < 0) {
          report("SBML import: reaction %s names an unknown species %s\n", id.c_str(),
                 text(SpeciesReference_getSpecies(ref)).c_str());
          throw ImportFailure{};
        }
        const double s = SpeciesReference_getStoichiometry(ref);
        const double t = std::trunc(std::isfinite(s) ? s : 0.0);
        if (t != s)
          report("SBML import: stoichiometry %g of %s in reaction %s is cut to %g\n", s,
                 path.CompoundNames[j], id.c_str(), t);
        // A species named twice in one reaction takes part with the sum of its references.
        S[i][j] = static_cast<short>(std::clamp(S[i][j] + sign * t, -32768.0, 32767.0));
      };
      for (unsigned k = 0; k < Reaction_getNumReactants(r); ++k) reference(Reaction_getReactant(r, k), -1);
      for (unsigned k = 0; k < Reaction_getNumProducts(r); ++k) reference(Reaction_getProduct(r, k), 1);
      SBMLReactionMore more;
      more.reversible = Reaction_getReversible(r) != 0;
      more.fast = Reaction_getFast(r) != 0;
      for (unsigned k = 0; k < Reaction_getNumModifiers(r); ++k)
        more.modifiers.push_back(text(SpeciesReference_getSpecies(Reaction_getModifier(r, k))));
      lists.reactionExtras.push_back(more);
    }
  }

  // Saves the model file and runs the pools designer on the network, as "2. Create Pools" does.
  // Species that reactions do not change take no part in the pools; the pool values are defined
  // from the initial values rather than written rounded.
  void saveModelAndCreatePools() {
    if (WriteModelFile() != 0) throw ImportFailure{};
    PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    std::map<std::string, std::vector<short>> saved;
    for (int j = 1; j <= path.N2; ++j) {
      if (!fact(j).fixed) continue;
      std::vector<short>& column = saved[path.CompoundNames[j]];
      column.resize(path.N1 + 1);
      for (int i = 1; i <= path.N1; ++i) {
        column[i] = S[i][j];
        S[i][j] = 0;
      }
    }
    const int context = ModelContext;
    Store().text(PoolsSlot(kContext))[0] = '\0';
    DesignerAction = 1;
    RunFlags.VelmoraStep = 502;
    FreeModelProgram();
    ResetParserErrors();
    if (WriteModelTextTempFiles()) create_network_model();
    FreeModelProgram();
    ModelContext = context;
    for (int j = 1; j <= path.N2; ++j) {
      const auto it = saved.find(path.CompoundNames[j]);
      if (it != saved.end())
        for (int i = 1; i <= path.N1; ++i) S[i][j] = it->second[i];
    }
    exactPoolValues();
  }

  // "Pool[k]=0.0002;//B" becomes "Pool[k]=B-(-A);" from the pool line "B=-A+Pool[k];", so the
  // pool holds the exact sum of the initial values.
  void exactPoolValues() {
    const std::string pools = Store().text(PoolsSlot(kContext));
    std::string ini = Store().text(IniSlot(kContext));
    std::size_t lineStart = 0;
    while (lineStart < pools.size()) {
      std::size_t lineEnd = pools.find('\n', lineStart);
      if (lineEnd == std::string::npos) lineEnd = pools.size();
      const std::string line = pools.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 1;
      const std::size_t eq = line.find('=');
      const std::size_t at = line.find("Pool[");
      const std::size_t close = line.find(']', at == std::string::npos ? 0 : at);
      if (eq == std::string::npos || at == std::string::npos || at < eq || close == std::string::npos)
        continue;
      const std::string left = line.substr(0, eq);
      std::string terms = line.substr(eq + 1, at - eq - 1);
      if (!terms.empty() && terms.back() == '+') terms.pop_back();
      const std::string pool = line.substr(at, close - at + 1);
      const std::string exact = pool + "=" + left + (terms.empty() ? "" : "-(" + terms + ")") + ";";
      const std::size_t p = ini.find(pool + "=");
      if (p == std::string::npos) continue;
      const std::size_t end = ini.find(';', p);
      if (end != std::string::npos) ini.replace(p, end - p + 1, exact);
    }
    if (ini.size() > kSlotLimit) {
      memoryBox();
      throw ImportFailure{};
    }
    std::memcpy(Store().text(IniSlot(kContext)), ini.c_str(), ini.size() + 1);
  }

  // Pools are sums of concentrations; they hold only while the changing species share one volume.
  bool poolsHold() const {
    const PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    double size = 0;
    for (int j = 1; j <= path.N2; ++j) {
      if (fact(j).fixed) continue;
      bool changes = false;
      for (int i = 1; i <= path.N1 && !changes; ++i) changes = S[i][j] != 0;
      if (!changes) continue;
      if (size == 0)
        size = fact(j).size;
      else if (fact(j).size != size)
        return false;
    }
    return true;
  }

  void functionDefinitions() {
    lists.ClearFunctions();
    for (unsigned k = 0; k < Model_getNumFunctionDefinitions(model); ++k) {
      FunctionDefinition_t* f = Model_getFunctionDefinition(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(f));
      const std::string name = idOrName(nullptr, FunctionDefinition_getId(f), FunctionDefinition_getName(f));
      char* formula =
          FunctionDefinition_getMath(f) ? SBML_formulaToString(FunctionDefinition_getMath(f)) : nullptr;
      const std::string body = text(formula);
      std::free(formula);
      lists.functionNames.push_back(name);
      AppendModelText("/*\r\n" + commentSafe(name + "=" + body) + "\r\n*/\r\n");
      lists.functionFormulas.push_back(body);
      report("SBML import: function definition %s is kept as a comment\n", name.c_str());
    }
  }

  static std::string mathText(const ASTNode_t* math) {
    if (!math) return {};
    char* s = SBML_formulaToString(math);
    std::string result = text(s);
    std::free(s);
    return result;
  }

  void events() {
    lists.ClearEvents();
    for (unsigned k = 0; k < Model_getNumEvents(model); ++k) {
      Event_t* e = Model_getEvent(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(e));
      SBMLEvent record;
      record.id = text(Event_getId(e));
      record.name = text(Event_getName(e));
      if (Trigger_t* t = Event_getTrigger(e)) record.trigger = mathText(Trigger_getMath(t));
      if (Delay_t* d = Event_getDelay(e)) record.delay = mathText(Delay_getMath(d));
      record.timeUnits = text(Event_getTimeUnits(e));
      AppendModelText("/*\r\nEvent - " + commentSafe(record.id) + "\r\n");
      AppendModelText("   Trigger= " + commentSafe(record.trigger) + "\r\n");
      AppendModelText("   Delay= " + commentSafe(record.delay) + "\r\n");
      AppendModelText("   TimeUnit= " + commentSafe(record.timeUnits) + "\r\n");
      for (unsigned a = 0; a < Event_getNumEventAssignments(e); ++a) {
        EventAssignment_t* ea = Event_getEventAssignment(e, a);
        SBMLEventAssignment assignment{text(EventAssignment_getVariable(ea)),
                                       mathText(EventAssignment_getMath(ea))};
        AppendModelText("   Assignment " + commentSafe(assignment.variable + " = " + assignment.formula) +
                        "\r\n");
        record.assignments.push_back(assignment);
      }
      lists.events.push_back(record);
      AppendModelText("*/\r\n");
      report("SBML import: event %s is kept as a comment\n", record.id.c_str());
    }
  }

  void unitDefinitions() {
    lists.ClearUnitDefinitions();
    lists.unitNames.clear();
    for (unsigned k = 0; k < Model_getNumUnitDefinitions(model); ++k) {
      UnitDefinition_t* u = Model_getUnitDefinition(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(u));
      SBMLUnit_vlm record;
      record.id = idOrName(nullptr, UnitDefinition_getId(u), UnitDefinition_getName(u));
      record.name = text(UnitDefinition_getName(u));
      for (unsigned n = 0; n < UnitDefinition_getNumUnits(u); ++n) {
        Unit_t* unit = UnitDefinition_getUnit(u, n);
        SBMLUnitStructure s;
        s.kind = text(UnitKind_toString(Unit_getKind(unit)));
        s.exponent = Unit_getExponent(unit);
        s.scale = Unit_getScale(unit);
        s.multiplier = Unit_getMultiplier(unit);
        s.offset = Unit_getOffset(unit);
        record.units.push_back(s);
      }
      lists.unitNames.push_back(record.id);
      lists.unitDefinitions.push_back(record);
    }
  }

  void rules() {
    lists.ClearRules();
    int algebraic = 0;
    for (unsigned k = 0; k < Model_getNumRules(model); ++k) {
      Rule_t* rule = Model_getRule(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(rule));
      const char* formula = Rule_getFormula(rule);
      if (!formula || !*formula) continue;
      const std::string f = formula;
      std::string line;
      if (Rule_isAssignment(rule)) {
        const std::string variable = text(Rule_getVariable(rule));
        lists.assignmentVariables.push_back(variable);
        lists.assignmentFormulas.push_back(f);
        if (variable.find("V_flow_") != std::string::npos) {
          const int n = ParseFlowNumber(variable);
          if (n < 1) {
            report("SBML import: assignment rule for %s names no reaction and is skipped\n",
                   variable.c_str());
            continue;
          }
          line = "V[" + std::to_string(n) + "]=" + f + ";\r\n";
        } else {
          line = variable + "=" + f + ";\r\n";
        }
      } else if (Rule_isRate(rule)) {
        const std::string variable = text(Rule_getVariable(rule));
        lists.rateVariables.push_back(variable);
        lists.rateFormulas.push_back(f);
        line = "RATE_" + variable + "=" + f + ";\r\n";
      } else {
        lists.algebraicFormulas.push_back(f);
        line = "ALGEBRAIC[" + std::to_string(++algebraic) + "]=" + f + ";\r\n";
      }
      AppendModelText(line);
    }
  }

  void rateLaws() {
    const int n1 = Store().PATH->N1;
    for (int j = 1; j <= n1; ++j) {
      KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, j - 1));
      if (!law) continue;
      const char* raw = KineticLaw_getFormula(law);
      if (!raw || !*raw) continue;
      std::string formula = raw;
      const std::size_t brackets = formula.find("()");
      if (brackets != std::string::npos && brackets + 2 == formula.size()) formula.resize(brackets);
      if (formula.find("V_flow_") != std::string::npos) continue;
      std::string restore;
      for (unsigned k = 0; k < localCount(law); ++k) {
        Parameter_t* p = local(law, k);
        const std::string name = idOrName(nullptr, Parameter_getId(p), Parameter_getName(p));
        const double value = orZero(Parameter_getValue(p));
        std::string known;
        double remembered = 0;
        if (FindImportedParameter(name, known, remembered) && remembered != value) {
          AppendModelText(name + " = " + SbmlCText(value) + ";\r\n");
          restore += known + " = " + SbmlCText(remembered) + ";\r\n";
        }
      }
      AppendModelText("V[" + std::to_string(j) + "]=" + formula + ";\r\n" + restore);
    }
  }

  void differentialEquations() {
    const PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    AppendModelText("<?NB?><?Differential Equations?>\r\n");
    for (int i = 1; i <= path.N2; ++i) {
      std::string terms;
      bool any = false;
      for (int j = 1; j <= path.N1; ++j) {
        const double s = S[j][i];
        if (std::fabs(s) < 1e-20) continue;
        if (s < 0) {
          terms += "-V[" + std::to_string(j) + "]";
          if (std::fabs(s) != 1) terms += "*" + fixed(std::fabs(s), 0);
        } else {
          terms += (any ? "+V[" : "V[") + std::to_string(j) + "]";
          if (std::fabs(s) != 1) terms += "*" + fixed(std::fabs(s), 3);
        }
        any = true;
      }
      if (!any) continue;
      const std::string head =
          "// for " + std::string(path.CompoundNames[i]) + " \nF[" + std::to_string(i) + "]=";
      if (fact(i).fixed) {
        // Reactions do not change a species held at its value.
        AppendModelText(head + "0;\n");
      } else if (fact(i).size != 1 && !fact(i).volume.empty()) {
        // Rates are amounts per time; the equation is for the concentration.
        AppendModelText(head + "(" + terms + ")/" + fact(i).volume + ";\n");
      } else {
        AppendModelText(head + terms + ";\n");
      }
    }
    AppendModelText("<?NE?><?Differential Equations?>\r\n");
    AppendModelText("<?NB?><?Explicit Functions?>\r\n");
    AppendModelText("<?NE?><?Explicit Functions?>\r\n");
  }

  void run() {
    ImportedNotes.clear();
    ModelContext = kContext;
    PathBlock& path = *Store().PATH;
    if (SBase_isSetNotes(reinterpret_cast<SBase_t*>(model))) {
      char* notes = SBase_getNotesString(reinterpret_cast<SBase_t*>(model));
      const std::string n = text(notes);
      std::free(notes);
      char* comments = Store().text(CommentsSlot(1));
      comments[0] = '\0';
      if (n.size() < static_cast<std::size_t>(kTextSlotSize)) {
        std::string safe = n;
        std::replace(safe.begin(), safe.end(), '#', ' ');
        std::memcpy(comments, safe.c_str(), safe.size() + 1);
      }
    }
    compartments();
    species();
    // The new model's matrix may hold the template's network.
    for (int r = 1; r <= Store().networkDim; ++r)
      for (int c = 1; c <= Store().networkDim; ++c) Store().NetworkMatrices->Stoichiometric[r][c] = 0;
    writeInitialConcentrations();
    parameters();
    path.N1 = static_cast<int>(Model_getNumReactions(model));
    writeKineticParameters();
    reactions();
    // Every species is a state variable of the imported model.
    ModelOptions.OdeDimension = path.N2;
    saveModelAndCreatePools();
    Store().text(IniSlot(kContext))[0] = '\0';
    writeInitialConcentrations();
    writeKineticParameters();
    writeCompartmentVolumes();
    saveModelAndCreatePools();
    const std::string pools = Store().text(PoolsSlot(kContext));
    if (!pools.empty() && poolsHold())
      AppendModelText(pools);
    else if (!pools.empty())
      report("SBML import: the species are in compartments of different sizes; no pools are used\n");
    AppendModelText("<?NB?><?Rate Laws?>\r\n");
    functionDefinitions();
    events();
    unitDefinitions();
    rules();
    rateLaws();
    AppendModelText("<?NE?><?Rate Laws?>\r\n");
    AppendModelText(ImportedNotes);
    differentialEquations();
    WriteModelTextTempFiles();
  }
};

}  // namespace

std::string SbmlExponentText(double value) {
  if (std::isnan(value)) return {};
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 5);
  std::string s(buffer, r.ptr);
  // to_chars writes at least two exponent digits; the text keeps no leading zeros there.
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return mantissa + "E" + sign + digits;
}

std::string SbmlCText(double value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  return std::string(buffer, r.ptr);
}

int ParseFlowNumber(const std::string& name) {
  const std::size_t at = name.find("V_flow_");
  if (at == std::string::npos || name.empty()) return -1;
  const std::size_t from = at + 7;
  if (from >= name.size()) return -1;
  const std::string middle = name.substr(from, name.size() - 1 - from);
  int value = 0;
  if (middle.empty() || std::sscanf(middle.c_str(), "%d", &value) != 1) return -1;
  return value;
}

std::string CheckSbmlFile(const std::string& path) {
  std::string reason;
  SbmlDocument document = LoadSbmlDocument(path, reason);
  return document ? std::string() : reason;
}

int ImportSbmlModel(const std::string& path, ElementLists& lists) {
  if (!Store().allocated()) return -1;
  std::string reason;
  SbmlDocument document = LoadSbmlDocument(path, reason);
  if (!document) return -1;
  Importer importer{SBMLDocument_getModel(document.get()), lists, {}, {}};
  ImportReport.clear();
  int result = 0;
  try {
    importer.run();
  } catch (const ImportFailure&) {
    result = -1;
  }
  if (!ImportReport.empty()) log_message(ImportReport.c_str());
  return result;
}

bool ImportSbmlIntoNewModel(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                            std::string* error) {
  const std::string reason = CheckSbmlFile(sbmlPath);
  if (!reason.empty()) {
    if (error) *error = reason;
    return false;
  }
  ModelVariant = 0;
  ModelFilePath = modelPath;
  if (!new_model_from_template()) {
    if (error) *error = "the new model file could not be created from the template";
    return false;
  }
  const std::size_t logStart = std::strlen(MessageLogText());
  const int imported = ImportSbmlModel(sbmlPath, lists);
  // The log is not part of the model file: what the import reported is carried over the reopen.
  const std::string reported = std::string(MessageLogText()).substr(logStart);
  // The model is saved and opened again whatever the import's result, as the command does.
  WriteModelFile();
  lists.ClearSpecies();
  lists.ClearCompartments();
  const int reopened = open_model();
  if (reopened == 0 && !reported.empty()) log_message(reported.c_str());
  if (reopened != 0) {
    if (error) *error = "the imported model could not be opened again";
    return false;
  }
  if (imported != 0) {
    if (error) *error = "the import stopped early (see the message log)";
    return false;
  }
  return true;
}
