#include "elements/sbml/sbml_import.h"

#include <sbml/SBMLTypes.h>
#include <sbml/SBMLTransforms.h>
#include <sbml/conversion/ConversionProperties.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "elements/element_lists.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_math.h"
#include "elements/sbml/sbml_messages.h"
#include "elements/sbml/sbml_names.h"
#include "elements/sbml/sbml_order.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_code.h"
#include "platform/dialogs.h"

namespace {

// The import always works on the metabolic context: the pools designer writes there.
constexpr int kContext = 1;
constexpr std::size_t kSlotLimit = kTextSlotSize - 1;  // 547,999 characters
// A pool this far below zero, relative to its species' values, is rounding (as the model check
// counts it).
constexpr double kPoolRounding = 1e-12;

std::string ImportedNotes;
// What the import reports; logged at its end, since the pools designer empties the log.
std::string ImportReport;

template <typename... Args>
void report(const char* format, Args... args) {
  ImportReport += FormatText(format, args...);
}

std::string joinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}
StringList ImportedParameterNames;
std::vector<double> ImportedParameterValues;

// An import that stops early, with why it stopped.
struct ImportFailure {
  std::string why;
};
// Why the last import stopped early; empty when it did not.
std::string ImportStopReason;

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

int appendTo(int slot, const std::string& addition) {
  char* target = Store().text(slot);
  const std::size_t length = std::strlen(target);
  if (length + addition.size() > kSlotLimit) {
    ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::None, MsgOk | MsgCancel);
    return -1;
  }
  std::memcpy(target + length, addition.data(), addition.size());
  target[length + addition.size()] = '\0';
  return 1;
}

ImportFailure textFull(const char* text) {
  return {FormatText("the %s would grow past %zu characters, the most it holds", text, kSlotLimit)};
}

void AppendInitialData(const std::string& s) {
  if (appendTo(IniSlot(kContext), s) < 0) throw textFull("initial data");
}
void AppendModelText(const std::string& s) {
  if (appendTo(RhsSlot(kContext), s) < 0) throw textFull("model text");
}

void CollectNotes(SBase_t* element) {
  if (!SBase_isSetNotes(element)) return;
  char* notes = SBase_getNotesString(element);
  ImportedNotes += "/*\r\n" + commentSafe(text(notes)) + "\r\n*/\r\n";
  std::free(notes);
}

// Whole names: ids longer than a compound name holds are refused before the import.
int FindCompoundIndex(const std::string& name) {
  const PathBlock& path = *Store().PATH;
  for (int i = 1; i <= path.N2; ++i)
    if (name == path.CompoundNames[i]) return i;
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

// A number of the model texts: the shortest text that reads back to the same double, so a value
// keeps every bit through the texts, a save and an export.
std::string numberText(double value) {
  return std::isfinite(value) ? ShortestNumberText(value) : ModelNumberText(value);
}

// A number of the "Model data" lists: the six-digit exponent text where it reads back to the same
// double, else the shortest text that does (the export takes compartment sizes from the list).
std::string listNumberText(double value) {
  const std::string six = SbmlExponentText(value);
  return std::isfinite(value) && std::strtod(six.c_str(), nullptr) != value ? ShortestNumberText(value) : six;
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
    bool fixed = false;  // boundary condition, constant, or given by a rule: reactions leave it
    bool constant = false;
    bool onlySubstance = false;  // its symbol in formulas is the amount
    double start = 0;            // initial concentration used in the model text
    double amount = NAN;         // the initial amount, when the file gives only that
    std::string factor;          // the conversion factor of its reactions' changes, or empty
  };
  std::map<std::string, SpeciesFacts> facts;
  // Rules by variable; the assignment rules (and initial assignments the converter left) in the
  // order their formulas need them.
  std::map<std::string, Rule_t*> assignmentRules, rateRules;
  std::vector<std::string> assignmentOrder;
  // Rule variables whose formulas name a reaction's rate, directly or through other rules: their
  // rules follow the rate laws.
  std::set<std::string> afterRates;
  // The flux V[n] of each reaction id (reactions are numbered in file order).
  std::map<std::string, int> reactionNumbers;
  // Variables that are not species and change by a rate rule: each is a state entry X[n].
  std::map<std::string, int> stateEntries;
  int dimension = 0;  // the model's state: species, rate-rule variables, or one placeholder
  // Substance-only species by name: the compartment their amount divides into.
  std::map<std::string, std::string> substanceOnly;
  // Species references whose stoichiometry a rule or a remaining initial assignment gives, or
  // whose id the maths name: their ids are variables of the model text, starting at the
  // stoichiometry the file states.
  std::map<std::string, double> referenceValues;
  // Those whose stoichiometry the rules give.
  std::set<std::string> variableReferences;
  // By species name (the pools designer orders the species anew) and reaction number: the signs and
  // ids of such references, and the sum of the other references' stoichiometries. The matrix
  // holds the starting values of all, for the network and the export.
  struct VariableTerms {
    std::vector<std::pair<int, std::string>> references;
    double fixed = 0;
  };
  std::map<std::string, std::map<int, VariableTerms>> variableTerms;
  std::set<std::string> variableSpecies;
  std::set<std::string> leftOutReported;
  // The identifier that names an SBML id in the model texts, and back.
  std::map<std::string, std::string> identifiers, idsOf;

  std::string ident(const std::string& id) const {
    const auto it = identifiers.find(id);
    return it == identifiers.end() ? id : it->second;
  }
  std::string idOf(const std::string& identifier) const {
    const auto it = idsOf.find(identifier);
    return it == idsOf.end() ? identifier : it->second;
  }

  // Species take their compounds' variable names; compartments and parameters get identifiers
  // that differ from those and from each other.
  void mapIdentifiers() {
    ConvertCompoundNamesToVariables();
    const PathBlock& path = *Store().PATH;
    std::vector<std::pair<std::string, std::string>> species;
    for (int i = 1; i <= path.N2; ++i)
      species.emplace_back(path.CompoundNames[i], path.CompoundVariableNames[i]);
    std::vector<std::string> others;
    for (unsigned c = 0; c < Model_getNumCompartments(model); ++c) {
      Compartment_t* comp = Model_getCompartment(model, c);
      others.push_back(idOrName(nullptr, Compartment_getId(comp), Compartment_getName(comp)));
    }
    for (unsigned k = 0; k < Model_getNumParameters(model); ++k) {
      Parameter_t* p = Model_getParameter(model, k);
      others.push_back(idOrName(nullptr, Parameter_getId(p), Parameter_getName(p)));
    }
    for (const auto& [id, start] : referenceValues) others.push_back(id);
    identifiers = SbmlModelIdentifiers(species, others);
    for (const auto& [id, identifier] : identifiers) {
      idsOf[identifier] = id;
      if (id != identifier)
        report("SBML import: %s is named %s in the model texts (%s)\n", id.c_str(), identifier.c_str(),
               IsModelIdentifier(id) ? "another element or a name of the generated texts has its id"
                                     : "the model language reserves its id");
    }
  }

  void leftOut(const std::string& what, const std::string& where) {
    if (leftOutReported.insert(what + where).second)
      report("SBML import: %s in %s is left out (the model language has no equivalent)\n", what.c_str(),
             where.c_str());
  }

  // The flux that an id stands for in maths, "V[n]": a reaction's id names its rate, and so does
  // the flux parameter V_flow_n_ of an exported model, whose rule gives V[n]. Empty otherwise.
  std::string fluxOf(const std::string& id) const {
    if (const auto it = reactionNumbers.find(id); it != reactionNumbers.end())
      return "V[" + std::to_string(it->second) + "]";
    const int n = id.find("V_flow_") == 0 ? ParseFlowNumber(id) : -1;
    if (n >= 1 && n <= Store().PATH->N1 && assignmentRules.count(id)) return "V[" + std::to_string(n) + "]";
    return {};
  }

  // The names that hold the arguments of the long forms of the maths (the hyperbolic functions):
  // SbmlArg1, SbmlArg2 ... past those the texts name elements by.
  int heldArguments = 0;
  std::string heldArgument() {
    std::string name;
    do name = "SbmlArg" + std::to_string(++heldArguments);
    while (idsOf.count(name));
    return name;
  }

  // The model-language text of an SBML formula: substance-only species stand for their amount.
  // `held` receives the statements that must come before the formula's statement: they assign the
  // arguments its long forms name.
  // A formula whose text, with the statements it needs, would not fit the model text is refused
  // with its element as soon as its text grows past that.
  std::string formulaText(const ASTNode_t* math, const std::string& where, std::string& held) {
    if (SbmlImportStopRequested()) throw ImportFailure{kSbmlImportStoppedText};
    std::string missing;
    std::string text;
    try {
      text = MathToModelText(
          math,
          [&](const std::string& id) {
            if (const std::string flux = fluxOf(id); !flux.empty()) return flux;
            const auto it = substanceOnly.find(id);
            return it == substanceOnly.end() ? ident(id) : "(" + ident(id) + "*" + ident(it->second) + ")";
          },
          missing,
          [&](const std::string& argument) {
            const std::string name = heldArgument();
            held += name + "=" + argument + ";\r\n";
            if (held.size() > kSlotLimit) throw SbmlMathTooLong{kSlotLimit};
            return name;
          },
          kSlotLimit);
    } catch (const SbmlMathTooLong& tooLong) {
      throw ImportFailure{
          FormatText("the text of %s would grow past %zu characters, the most the model text holds",
                     where.c_str(), tooLong.limit)};
    } catch (const SbmlMathTooDeep& tooDeep) {
      throw ImportFailure{FormatText(kSbmlNestingFormat, where.c_str(), tooDeep.entries, tooDeep.limit)};
    }
    if (!missing.empty()) leftOut(missing, where);
    return text;
  }

  // Sorts rules, rates and reactions before anything else is read.
  void classifyRules() {
    std::map<std::string, std::set<std::string>> needs;
    for (unsigned k = 0; k < Model_getNumRules(model); ++k) {
      Rule_t* rule = Model_getRule(model, k);
      if (!Rule_getMath(rule)) continue;
      const std::string variable = text(Rule_getVariable(rule));
      if (Rule_isAssignment(rule)) {
        assignmentRules[variable] = rule;
        CollectMathNames(Rule_getMath(rule), needs[variable]);
      } else if (Rule_isRate(rule)) {
        rateRules[variable] = rule;
        CollectMathNames(Rule_getMath(rule), needs[variable]);
      } else {
        leftOut("algebraic rule " + std::to_string(k + 1), "the rules");
      }
    }
    // Nothing checks a constraint during a run.
    for (unsigned k = 0; k < Model_getNumConstraints(model); ++k) {
      const SBase_t* c = reinterpret_cast<const SBase_t*>(Model_getConstraint(model, k));
      const std::string id =
          SBase_isSetIdAttribute(c) ? text(SBase_getIdAttribute(c)) : std::to_string(k + 1);
      report("SBML import: constraint %s is left out (constraints are not imported)\n", id.c_str());
    }
    // Each rule after the rules its formula names, depth first from the rules in file order (the
    // file has no cycles: they are refused before).
    std::vector<std::string> variables;
    std::map<std::string, std::size_t> position;
    for (unsigned k = 0; k < Model_getNumRules(model); ++k) {
      Rule_t* rule = Model_getRule(model, k);
      const std::string variable = text(Rule_getVariable(rule));
      if (Rule_isAssignment(rule) && Rule_getMath(rule) &&
          position.emplace(variable, variables.size()).second)
        variables.push_back(variable);
    }
    std::vector<std::vector<std::size_t>> ruleNeeds(variables.size());
    for (std::size_t k = 0; k < variables.size(); ++k)
      for (const std::string& name : needs[variables[k]])
        if (const auto it = position.find(name); it != position.end()) ruleNeeds[k].push_back(it->second);
    for (std::size_t k : OrderByNeeds(ruleNeeds).order) assignmentOrder.push_back(variables[k]);
    // A rule that needs a rate, itself or through the rules it reads, is computed after the rate
    // laws and has no place in the initial values. The flux rules of an exported model are rates
    // too. The assignment rules come in their order, each after those it reads.
    auto isRate = [&](const std::string& name) {
      return Model_getReactionById(model, name.c_str()) ||
             (name.rfind("V_flow_", 0) == 0 && assignmentRules.count(name));
    };
    auto readsARate = [&](const std::string& variable) {
      for (const std::string& name : needs[variable])
        if (isRate(name) || (assignmentRules.count(name) && afterRates.count(name))) return true;
      return false;
    };
    for (const std::string& variable : assignmentOrder)
      if (readsARate(variable)) afterRates.insert(variable);
    for (const auto& [variable, rule] : rateRules)
      if (readsARate(variable)) afterRates.insert(variable);
    for (unsigned k = 0; k < Model_getNumInitialAssignments(model); ++k) {
      InitialAssignment_t* a = Model_getInitialAssignment(model, k);
      leftOutInitial.push_back(a);
    }
    std::set<std::string> named;
    for (const auto& [variable, names] : needs) named.insert(names.begin(), names.end());
    for (InitialAssignment_t* a : leftOutInitial) CollectMathNames(InitialAssignment_getMath(a), named);
    for (unsigned k = 0; k < Model_getNumReactions(model); ++k)
      if (const KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, k)))
        CollectMathNames(KineticLaw_getMath(law), named);
    for (unsigned k = 0; k < Model_getNumReactions(model); ++k) {
      Reaction_t* r = Model_getReaction(model, k);
      const std::string id = text(Reaction_getId(r));
      if (Reaction_isSetFast(r) && Reaction_getFast(r)) leftOut("the fast flag", "reaction " + id);
      for (unsigned j = 0; j < Reaction_getNumReactants(r) + Reaction_getNumProducts(r); ++j) {
        SpeciesReference_t* ref = j < Reaction_getNumReactants(r)
                                      ? Reaction_getReactant(r, j)
                                      : Reaction_getProduct(r, j - Reaction_getNumReactants(r));
        if (SpeciesReference_isSetStoichiometryMath(ref))
          leftOut("stoichiometryMath of " + text(SpeciesReference_getSpecies(ref)), "reaction " + id);
        const std::string refId = text(SpeciesReference_getId(ref));
        if (refId.empty()) continue;
        const bool variable = assignmentRules.count(refId) || rateRules.count(refId) ||
                              Model_getInitialAssignmentBySym(model, refId.c_str());
        if (variable) variableReferences.insert(refId);
        if (variable || named.count(refId))
          referenceValues[refId] = orZero(SpeciesReference_getStoichiometry(ref));
      }
    }
  }
  // Initial assignments the converter could not evaluate: statements of the initial values.
  std::vector<InitialAssignment_t*> leftOutInitial;

  bool isSpecies(const std::string& id) const { return Model_getSpeciesById(model, id.c_str()) != nullptr; }

  // The statement that gives a rule's variable its value; empty for a flux rule without a reaction.
  std::string assignmentLine(const std::string& variable, const ASTNode_t* math, const std::string& where) {
    std::string held;
    const std::string f = formulaText(math, where, held);
    if (variable.find("V_flow_") != std::string::npos) {
      const int n = ParseFlowNumber(variable);
      if (n < 1) {
        report("SBML import: assignment rule for %s names no reaction and is skipped\n", variable.c_str());
        return {};
      }
      return held + "V[" + std::to_string(n) + "]=" + f + ";\r\n";
    }
    // A substance-only species holds its concentration; the rule gives its amount.
    const auto it = substanceOnly.find(variable);
    if (it != substanceOnly.end())
      return held + ident(variable) + "=(" + f + ")/" + ident(it->second) + ";\r\n";
    return held + ident(variable) + "=" + f + ";\r\n";
  }

  void numberStates() {
    dimension = Store().PATH->N2;
    for (const auto& [variable, rule] : rateRules)
      if (!isSpecies(variable)) stateEntries[variable] = ++dimension;
    if (dimension == 0) dimension = 1;  // one variable without dynamics, so a run has a state
    if (dimension > std::min(Store().networkDim, kModelTableLast)) {
      throw ImportFailure{FormatText("the model has %d state variables; the model holds at most %d",
                                     dimension, std::min(Store().networkDim, kModelTableLast))};
    }
  }

  // The initial values follow the rules: assignment rules (and initial assignments left to the
  // model) in their order, then the state entries of the rate-rule variables.
  void writeRuleInitialValues() {
    AppendInitialData("<?NB?><?Rules?>\r\n");
    for (InitialAssignment_t* a : leftOutInitial) {
      const std::string symbol = text(InitialAssignment_getSymbol(a));
      AppendInitialData(
          assignmentLine(symbol, InitialAssignment_getMath(a), "the initial assignment of " + symbol));
    }
    for (const std::string& variable : assignmentOrder)
      if (variable.find("V_flow_") == std::string::npos && !afterRates.count(variable))
        AppendInitialData(
            assignmentLine(variable, Rule_getMath(assignmentRules[variable]), "the rule for " + variable));
    for (const auto& [variable, entry] : stateEntries)
      AppendInitialData("X[" + std::to_string(entry) + "]=" + ident(variable) + ";\r\n");
    // An amount starts in the volume its compartment's rule gives at the start.
    for (const auto& [name, f] : facts)
      if (!std::isnan(f.amount) && !f.volume.empty() &&
          (assignmentRules.count(f.volume) || sizeComputed(f.volume)) && !assignmentRules.count(name))
        AppendInitialData(ident(name) + "=" + numberText(f.amount) + "/" + ident(f.volume) + ";\r\n");
    if (Store().PATH->N2 == 0 && stateEntries.empty()) AppendInitialData("X[1]=0;\r\n");
    AppendInitialData("<?NE?><?Rules?>\r\n");
  }

  // Species that change by a rate rule or by their compartment's growth, with their state entry:
  // the pools designer links only the species it keeps independent to their entries, so these
  // read theirs themselves.
  std::map<std::string, int> ownStateSpecies() const {
    std::map<std::string, int> result;
    const PathBlock& path = *Store().PATH;
    for (int i = 1; i <= path.N2; ++i) {
      const std::string name = path.CompoundNames[i];
      const SpeciesFacts& f = fact(i);
      if (assignmentRules.count(name)) continue;
      if (rateRules.count(name) || (variableSpecies.count(name) && !f.fixed) ||
          (!f.volume.empty() && compartmentVaries(f.volume)))
        result[name] = i;
    }
    return result;
  }

  // Their entries start at their initial values (after the designer fixed the compounds' order).
  void writeOwnStateInitialValues() {
    const auto own = ownStateSpecies();
    if (own.empty()) return;
    AppendInitialData("<?NB?><?State entries?>\r\n");
    for (const auto& [variable, entry] : own)
      AppendInitialData("X[" + std::to_string(entry) + "]=" + ident(variable) + ";\r\n");
    AppendInitialData("<?NE?><?State entries?>\r\n");
  }

  bool compartmentVaries(const std::string& id) const {
    return rateRules.count(id) || assignmentRules.count(id);
  }
  // A size that an initial assignment the converter could not evaluate gives: the initial values
  // compute it, and the size the file states does not hold.
  bool sizeComputed(const std::string& id) const {
    return !id.empty() && Model_getCompartmentById(model, id.c_str()) &&
           Model_getInitialAssignmentBySym(model, id.c_str());
  }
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
      L[ElementLists::cSize].push_back(listNumberText(size));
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
      L[ElementLists::sInitialAmount].push_back(listNumberText(amount));
      L[ElementLists::sInitialConcentration].push_back(listNumberText(concentration));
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
      f.constant = Species_getConstant(s);
      f.onlySubstance = Species_getHasOnlySubstanceUnits(s);
      f.fixed = Species_getBoundaryCondition(s) || f.constant || assignmentRules.count(name) ||
                rateRules.count(name);
      if (f.onlySubstance && !f.volume.empty()) substanceOnly[name] = f.volume;
      // A species given only as an amount starts at that amount in its compartment's volume.
      if (!std::isnan(concentration))
        f.start = concentration;
      else if (!std::isnan(amount))
        f.start = f.size != 0 ? amount / f.size : amount;
      if (std::isnan(concentration)) f.amount = amount;
      // The file leaves the start open: the model text needs a number, and the log says which.
      if (std::isnan(concentration) && std::isnan(amount) && !givenByRule(name))
        report("SBML import: species %s has no initial value and starts at 0\n", name.c_str());
      // A reaction changes a species by its rate times the stoichiometry times the conversion
      // factor: the species' own, else the model's.
      if (Species_isSetConversionFactor(s))
        f.factor = text(Species_getConversionFactor(s));
      else if (Model_isSetConversionFactor(model))
        f.factor = text(Model_getConversionFactor(model));
      if (!f.factor.empty() && !f.fixed)
        report("SBML import: the reactions change species %s times the conversion factor %s\n", name.c_str(),
               f.factor.c_str());
    }
  }

  void writeInitialConcentrations() {
    const PathBlock& path = *Store().PATH;
    AppendInitialData("<?NB?><?Initial concentration?>\r\n");
    for (int i = 1; i <= path.N2; ++i)
      AppendInitialData(ident(path.CompoundNames[i]) + " = " + numberText(fact(i).start) + ";\r\n");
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
          listNumberText(Parameter_isSetValue(p) ? Parameter_getValue(p) : NAN));
      L[ElementLists::pUnits].push_back(text(Parameter_getUnits(p)));
      L[ElementLists::pConstant].push_back(Parameter_getConstant(p) ? "true" : "false");
    }
  }

  static unsigned localCount(KineticLaw_t* law) { return KineticLaw_getNumParameters(law); }
  static Parameter_t* local(KineticLaw_t* law, unsigned k) { return KineticLaw_getParameter(law, k); }

  // A value the model's rules give is never read from the element itself.
  bool givenByRule(const std::string& id) const {
    return assignmentRules.count(id) || Model_getInitialAssignmentBySym(model, id.c_str());
  }

  // Once per parameter, though the kinetic parameters are written twice.
  std::set<std::string> unsetReported;
  void noteUnset(const Parameter_t* p, const std::string& name) {
    if (!Parameter_isSetValue(p) && !givenByRule(text(Parameter_getId(p))) &&
        unsetReported.insert(name).second)
      report("SBML import: parameter %s has no value and starts at 0\n", name.c_str());
  }

  void writeKineticParameters() {
    AppendInitialData("<?NB?><?Kinetic parameters?>\r\n");
    ImportedParameterNames.clear();
    ImportedParameterValues.clear();
    auto remember = [this](const std::string& name, double value) {
      std::string cut = name.substr(0, FieldCutLength(name.c_str(), name.size(), kNameSize));
      ImportedParameterNames.push_back(cut);
      ImportedParameterValues.push_back(value);
      AppendInitialData(ident(cut) + " = " + numberText(value) + ";\r\n");
    };
    for (unsigned k = 0; k < Model_getNumParameters(model); ++k) {
      Parameter_t* p = Model_getParameter(model, k);
      const std::string name = idOrName(nullptr, Parameter_getId(p), Parameter_getName(p));
      noteUnset(p, name);
      remember(name, orZero(Parameter_getValue(p)));
    }
    for (const auto& [id, start] : referenceValues) remember(id, start);
    const int n1 = Store().PATH->N1;
    for (int j = 1; j <= n1; ++j) {
      KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, j - 1));
      if (!law) continue;
      for (unsigned k = 0; k < localCount(law); ++k) {
        Parameter_t* p = local(law, k);
        const std::string name = idOrName(nullptr, Parameter_getId(p), Parameter_getName(p));
        std::string known;
        double value;
        if (!FindImportedParameter(name, known, value)) {
          noteUnset(p, name);
          remember(name, orZero(Parameter_getValue(p)));
        }
      }
    }
    AppendInitialData("<?NE?><?Kinetic parameters?>\r\n");
  }

  void writeCompartmentVolumes() {
    AppendInitialData("<?NB?><?Compartments volumes?>\r\n");
    const auto& names = lists.compartments[ElementLists::cName];
    for (std::size_t c = 0; c < compartmentSize.size(); ++c) {
      const std::string size = numberText(compartmentSize[c]);
      AppendInitialData("CMPSize" + std::to_string(c + 1) + " = " + size + ";\r\n");
      // Kinetic laws name compartments by id, so the id holds the size as well.
      if (!names[c].empty()) AppendInitialData(ident(names[c]) + " = " + size + ";\r\n");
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
      if (const char* sid = Reaction_getId(r); sid && *sid) reactionNumbers[sid] = i;
      lists.reactionIds.push_back(path.ReactionNames[i]);
      lists.reactionNames.push_back(text(Reaction_getName(r)));
      // The whole stoichiometries of the reaction's fixed references, by compound.
      std::vector<std::pair<int, double>> fixedHere;
      auto reference = [&](SpeciesReference_t* ref, double sign) {
        const int j = FindCompoundIndex(text(SpeciesReference_getSpecies(ref)));
        if (j < 0) {
          throw ImportFailure{FormatText("reaction %s names an unknown species %s", id.c_str(),
                                         text(SpeciesReference_getSpecies(ref)).c_str())};
        }
        const std::string refId = text(SpeciesReference_getId(ref));
        const bool variable = variableReferences.count(refId) != 0;
        if (variable) {
          variableTerms[path.CompoundNames[j]][i].references.emplace_back(sign < 0 ? -1 : 1, refId);
          variableSpecies.insert(path.CompoundNames[j]);
        }
        const double s = SpeciesReference_getStoichiometry(ref);
        const double t = std::trunc(std::isfinite(s) ? s : 0.0);
        if (!variable) fixedHere.emplace_back(j, sign * t);
        if (t != s && !variable)
          report("SBML import: stoichiometry %g of %s in reaction %s is cut to %g\n", s,
                 path.CompoundNames[j], id.c_str(), t);
        // A species named twice in one reaction takes part with the sum of its references.
        S[i][j] = static_cast<short>(std::clamp(S[i][j] + sign * t, -32768.0, 32767.0));
      };
      for (unsigned k = 0; k < Reaction_getNumReactants(r); ++k) reference(Reaction_getReactant(r, k), -1);
      for (unsigned k = 0; k < Reaction_getNumProducts(r); ++k) reference(Reaction_getProduct(r, k), 1);
      if (!variableTerms.empty())
        for (const auto& [j, t] : fixedHere)
          if (const auto v = variableTerms.find(path.CompoundNames[j]); v != variableTerms.end())
            if (const auto terms = v->second.find(i); terms != v->second.end()) terms->second.fixed += t;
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
    if (WriteModelFile() != 0) throw ImportFailure{"the model file could not be written"};
    PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    std::map<std::string, std::vector<short>> saved;
    for (int j = 1; j <= path.N2; ++j) {
      if (!fact(j).fixed && !variableSpecies.count(path.CompoundNames[j])) continue;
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
    EnterTaskCode(TaskCode::DesignerPools);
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
      ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::None, MsgOk | MsgCancel);
      throw textFull("initial data");
    }
    std::memcpy(Store().text(IniSlot(kContext)), ini.c_str(), ini.size() + 1);
  }

  // The pools text without the lines that would hold a species at its start while a rule or its
  // compartment's growth changes it (the designer sees only the reactions).
  std::string poolsOfReactions() const {
    const std::string pools = Store().text(PoolsSlot(kContext));
    std::string kept;
    for (std::size_t start = 0; start < pools.size();) {
      std::size_t end = pools.find('\n', start);
      end = end == std::string::npos ? pools.size() : end + 1;
      const std::string line = pools.substr(start, end - start);
      start = end;
      const std::size_t eq = line.find('=');
      const std::string left = eq == std::string::npos ? std::string() : line.substr(0, eq);
      const std::string id = idOf(left);
      const auto it = facts.find(id);
      if (line.find("Pool[") != std::string::npos && it != facts.end() &&
          (rateRules.count(id) || assignmentRules.count(id) || variableSpecies.count(id) ||
           compartmentVaries(it->second.volume)))
        continue;
      kept += line;
    }
    return kept;
  }

  // The species whose pool line ("S1=S2+Pool[1];//=-1.750000e-01 for S1") holds a value below zero
  // by more than rounding, measured as the model check measures it (against the magnitudes of the
  // species the line adds up); empty when there is none. Such a pool is no conserved total the
  // check could accept, and the designer's pools stand or fall together.
  std::string negativePool(const std::string& pools) const {
    for (std::size_t start = 0; start < pools.size();) {
      std::size_t end = pools.find('\n', start);
      if (end == std::string::npos) end = pools.size();
      const std::string line = pools.substr(start, end - start);
      start = end + 1;
      const std::size_t value = line.find("//=");
      if (value == std::string::npos || line.find("Pool[") == std::string::npos) continue;
      const double v = std::strtod(line.c_str() + value + 3, nullptr);
      double magnitude = 0;
      for (std::size_t p = 0; p < value;) {
        if (!(std::isalpha(static_cast<unsigned char>(line[p])) || line[p] == '_')) {
          ++p;
          continue;
        }
        std::size_t q = p;
        while (q < value && (std::isalnum(static_cast<unsigned char>(line[q])) || line[q] == '_')) ++q;
        const auto it = facts.find(idOf(line.substr(p, q - p)));
        if (it != facts.end()) magnitude += std::fabs(it->second.start);
        p = q;
      }
      if (v < -kPoolRounding * magnitude) return line.substr(0, line.find('='));
    }
    return {};
  }

  // Without pools the initial values define none either (the check tests every pool it finds).
  void dropPoolValues() {
    std::string ini = Store().text(IniSlot(kContext));
    const std::string begin = "<?NB?><?Pools initial?>", end = "<?NE?><?Pools initial?>";
    const std::size_t a = ini.find(begin), b = ini.find(end);
    if (a == std::string::npos || b == std::string::npos || b < a) return;
    std::size_t stop = b + end.size();
    while (stop < ini.size() && (ini[stop] == '\r' || ini[stop] == '\n')) ++stop;
    ini.erase(a, stop - a);
    std::memcpy(Store().text(IniSlot(kContext)), ini.c_str(), ini.size() + 1);
  }

  // Pools are sums of concentrations; they hold only while the changing species share one volume
  // and one conversion factor.
  bool poolsHold() const {
    const PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    double size = 0;
    const std::string* factor = nullptr;
    const std::string* volume = nullptr;
    for (int j = 1; j <= path.N2; ++j) {
      if (fact(j).fixed) continue;
      bool changes = false;
      for (int i = 1; i <= path.N1 && !changes; ++i) changes = S[i][j] != 0;
      if (!changes) continue;
      if (compartmentVaries(fact(j).volume)) return false;
      if (!factor)
        factor = &fact(j).factor;
      else if (*factor != fact(j).factor)
        return false;
      if (size == 0)
        size = fact(j).size;
      else if (fact(j).size != size)
        return false;
      // A size the initial values compute is known only in the run: only one compartment's.
      if (!volume)
        volume = &fact(j).volume;
      else if (*volume != fact(j).volume && (sizeComputed(*volume) || sizeComputed(fact(j).volume)))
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

  // The rule lists as the file has them; in the model text the reads of the rate-rule state
  // entries, then the assignment rules in the order their formulas need them, then the
  // derivatives of the rate rules. All run before the rates at every evaluation.
  void rules() {
    lists.ClearRules();
    for (unsigned k = 0; k < Model_getNumRules(model); ++k) {
      Rule_t* rule = Model_getRule(model, k);
      CollectNotes(reinterpret_cast<SBase_t*>(rule));
      const char* formula = Rule_getFormula(rule);
      if (!formula || !*formula) continue;
      if (Rule_isAssignment(rule)) {
        lists.assignmentVariables.push_back(text(Rule_getVariable(rule)));
        lists.assignmentFormulas.push_back(formula);
      } else if (Rule_isRate(rule)) {
        lists.rateVariables.push_back(text(Rule_getVariable(rule)));
        lists.rateFormulas.push_back(formula);
      } else {
        lists.algebraicFormulas.push_back(formula);
      }
    }
    for (const auto& [variable, entry] : stateEntries)
      AppendModelText(ident(variable) + "=X[" + std::to_string(entry) + "];\r\n");
    for (const auto& [variable, entry] : ownStateSpecies())
      AppendModelText(ident(variable) + "=X[" + std::to_string(entry) + "];\r\n");
    writeRuleStatements(false);
  }

  // The assignment rules in their order, then the rate rules: those that need no rate, or (after
  // the rate laws) those that do.
  void writeRuleStatements(bool needingRates) {
    for (const std::string& variable : assignmentOrder)
      if (afterRates.count(variable) == static_cast<std::size_t>(needingRates))
        AppendModelText(
            assignmentLine(variable, Rule_getMath(assignmentRules[variable]), "the rule for " + variable));
    writeRateRules(needingRates);
  }

  void writeRateRules(bool needingRates) {
    for (const auto& [variable, rule] : rateRules)
      if (afterRates.count(variable) == static_cast<std::size_t>(needingRates)) {
        std::string held;
        const std::string f = formulaText(Rule_getMath(rule), "the rate rule for " + variable, held);
        AppendModelText(held + "RATE_" + ident(variable) + "=" + f + ";\r\n");
      }
  }

  // A statement of the rate laws' part: a reaction's rate (with the local values set around it)
  // or a rule that reads a rate, with the rates and rules it reads.
  struct RateStatement {
    std::string text;
    std::string element;  // named when the statements read each other in a cycle
    std::set<std::string> reads;
  };

  // The rates of the kinetic laws and the assignment rules that read rates, each after the rates
  // and rules it reads (a law may name another reaction's rate); in file order where nothing asks
  // otherwise: the laws, then the rules. Statements that read each other in a cycle have no order
  // in which each reads current values: the model is refused, naming them.
  void rateLawsAndTheRulesThatReadThem() {
    std::vector<RateStatement> statements = rateLaws();
    for (const std::string& variable : assignmentOrder)
      if (afterRates.count(variable)) {
        RateStatement rule{
            assignmentLine(variable, Rule_getMath(assignmentRules[variable]), "the rule for " + variable),
            "the rule for " + variable,
            {}};
        CollectMathNames(Rule_getMath(assignmentRules[variable]), rule.reads);
        statements.push_back(std::move(rule));
      }
    // Which statement gives each name: a reaction's id and its flux V_flow_n_ the rate, a rule's
    // variable the rule.
    std::map<std::string, std::size_t> giver;
    for (std::size_t k = 0; k < statements.size(); ++k) giver[statements[k].element] = k;
    std::map<std::string, std::size_t> byName;
    for (const auto& [id, number] : reactionNumbers)
      if (const auto it = giver.find("the kinetic law of " + id); it != giver.end()) {
        byName[id] = it->second;
        byName["V_flow_" + std::to_string(number) + "_"] = it->second;
      }
    for (const std::string& variable : assignmentOrder)
      if (const auto it = giver.find("the rule for " + variable); it != giver.end()) {
        byName[variable] = it->second;
        const int n = variable.find("V_flow_") == 0 ? ParseFlowNumber(variable) : -1;
        for (const auto& [id, number] : reactionNumbers)
          if (number == n && !byName.count(id)) byName[id] = it->second;
      }
    std::vector<std::vector<std::size_t>> readers(statements.size());
    std::vector<std::size_t> waiting(statements.size(), 0);
    for (std::size_t k = 0; k < statements.size(); ++k) {
      std::set<std::size_t> needed;
      for (const std::string& name : statements[k].reads)
        if (const auto it = byName.find(name); it != byName.end()) needed.insert(it->second);
      for (std::size_t n : needed) readers[n].push_back(k);
      waiting[k] = needed.size();
    }
    std::set<std::size_t> ready;
    for (std::size_t k = 0; k < statements.size(); ++k)
      if (waiting[k] == 0) ready.insert(k);
    std::vector<bool> written(statements.size(), false);
    while (!ready.empty()) {
      const std::size_t k = *ready.begin();
      ready.erase(ready.begin());
      AppendModelText(statements[k].text);
      written[k] = true;
      for (std::size_t reader : readers[k])
        if (--waiting[reader] == 0) ready.insert(reader);
    }
    std::vector<std::string> cycle;
    for (std::size_t k = 0; k < statements.size(); ++k)
      if (!written[k]) cycle.push_back(statements[k].element);
    if (!cycle.empty())
      throw ImportFailure{"the values of " + joinIds(cycle) +
                          " read each other in a cycle: no order computes each from current values"};
  }

  std::vector<RateStatement> rateLaws() {
    std::vector<RateStatement> statements;
    const int n1 = Store().PATH->N1;
    // A kinetic law without maths (Level 3 Version 2 allows one) gives its reaction no rate: it
    // runs at 0, and the log says so.
    std::vector<std::string> withoutMaths;
    for (int j = 1; j <= n1; ++j) {
      Reaction_t* reaction = Model_getReaction(model, j - 1);
      KineticLaw_t* law = Reaction_getKineticLaw(reaction);
      if (!law) continue;
      if (!KineticLaw_getMath(law)) {
        withoutMaths.push_back(text(Reaction_getId(reaction)));
        continue;
      }
      const char* raw = KineticLaw_getFormula(law);
      if (raw && std::strstr(raw, "V_flow_")) continue;
      std::string set, restore;
      for (unsigned k = 0; k < localCount(law); ++k) {
        Parameter_t* p = local(law, k);
        const std::string name = idOrName(nullptr, Parameter_getId(p), Parameter_getName(p));
        const double value = orZero(Parameter_getValue(p));
        std::string known;
        double remembered = 0;
        if (FindImportedParameter(name, known, remembered) && remembered != value) {
          set += ident(name) + " = " + numberText(value) + ";\r\n";
          restore += ident(known) + " = " + numberText(remembered) + ";\r\n";
        }
      }
      const std::string where = "the kinetic law of " + text(Reaction_getId(reaction));
      std::string held;
      const std::string formula = formulaText(KineticLaw_getMath(law), where, held);
      RateStatement statement{
          set + held + "V[" + std::to_string(j) + "]=" + formula + ";\r\n" + restore, where, {}};
      CollectMathNames(KineticLaw_getMath(law), statement.reads);
      statements.push_back(std::move(statement));
    }
    if (!withoutMaths.empty())
      report("SBML import: kinetic laws without maths give their reactions no rate (0): %s\n",
             joinIds(withoutMaths).c_str());
    return statements;
  }

  // The derivative by time of a name's value as SBML maths; null when it is not known. Names that
  // are neither species nor given by rules keep their values through a run.
  ASTNode_t* nameDerivative(const std::string& id, std::set<std::string>& seen) {
    if (rateRules.count(id)) {
      ASTNode_t* rate = ASTNode_createWithType(AST_NAME);
      ASTNode_setName(rate, ("RATE_" + ident(id)).c_str());
      return rate;
    }
    if (const auto rule = assignmentRules.find(id); rule != assignmentRules.end()) {
      if (!seen.insert(id).second) return nullptr;
      std::string missing;
      ASTNode_t* d = MathDerivative(
          Rule_getMath(rule->second), [&](const std::string& name) { return nameDerivative(name, seen); },
          missing);
      seen.erase(id);
      return d;
    }
    // A species changes as its equation says (written out as the name's text). In a compartment
    // whose size follows an assignment rule, that equation needs the rule's derivative itself.
    const PathBlock& path = *Store().PATH;
    for (int i = 1; i <= path.N2; ++i) {
      if (id != path.CompoundNames[i]) continue;
      const SpeciesFacts& f = fact(i);
      if (!f.volume.empty() &&
          (assignmentRules.count(f.volume) || (f.onlySubstance && compartmentVaries(f.volume))))
        return nullptr;
      const std::string rate = speciesEquation(i);
      if (rate.empty()) break;
      // The symbol of a substance-only species is its amount.
      const std::string change =
          f.onlySubstance && !f.volume.empty() ? ident(f.volume) + "*(" + rate + ")" : rate;
      ASTNode_t* equation = ASTNode_createWithType(AST_NAME);
      ASTNode_setName(equation, ("(" + change + ")").c_str());
      return equation;
    }
    // A reaction's rate changes as the whole system does.
    if (!fluxOf(id).empty()) return nullptr;
    ASTNode_t* zero = ASTNode_createWithType(AST_REAL);
    ASTNode_setReal(zero, 0);
    return zero;
  }

  // The derivative of a compartment's size that follows an assignment rule, in parentheses;
  // empty when its formula names something whose derivative is not known.
  std::string sizeDerivative(const std::string& compartment) {
    std::set<std::string> seen;
    ASTNode_t* d = nameDerivative(compartment, seen);
    if (!d) return {};
    // A derivative holds no hyperbolic function (none has a derivative here), so no argument is held.
    std::string held;
    const std::string text = "(" + formulaText(d, "the growth of compartment " + compartment, held) + ")";
    ASTNode_free(d);
    return held.empty() ? text : std::string();
  }

  // The derivative of a species' concentration: the rates of its reactions per volume, or its rate
  // rule; species whose amount is kept dilute as their compartment grows. Empty when it has none.
  std::string speciesEquation(int i) {
    const PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    const std::string name = path.CompoundNames[i];
    const SpeciesFacts& f = fact(i);
    std::string terms;
    bool any = false;
    const auto ofSpecies = variableTerms.find(name);
    for (int j = 1; j <= path.N1; ++j) {
      // A stoichiometry that rules change multiplies the rate as the variable it is.
      const VariableTerms* variable = nullptr;
      if (ofSpecies != variableTerms.end())
        if (const auto it = ofSpecies->second.find(j); it != ofSpecies->second.end()) variable = &it->second;
      if (variable)
        for (const auto& [sign, id] : variable->references) {
          terms += (sign < 0 ? "-V[" : any ? "+V[" : "V[") + std::to_string(j) + "]*" + ident(id);
          any = true;
        }
      const double s = variable ? variable->fixed : S[j][i];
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
    if (any && !f.factor.empty()) terms = ident(f.factor) + "*(" + terms + ")";
    const bool varying = !f.volume.empty() && compartmentVaries(f.volume);
    const bool growing = !f.volume.empty() && rateRules.count(f.volume);
    std::string rate;
    bool keepsAmount = false;
    if (assignmentRules.count(name)) {
      rate = any ? "0" : "";
    } else if (f.constant) {
      // A constant species keeps its quantity as the file states it, its amount (with or without
      // only substance units): in a compartment whose size changes, its concentration follows.
      rate = any ? "0" : "";
      keepsAmount = true;
    } else if (rateRules.count(name)) {
      // The rule gives the derivative of the species' symbol: the amount of a substance-only one.
      rate = "RATE_" + ident(name);
      keepsAmount = f.onlySubstance;
      if (f.onlySubstance && !f.volume.empty()) rate += "/" + ident(f.volume);
    } else {
      keepsAmount = true;
      if (any && !f.fixed)
        rate = (f.size != 1 || varying || sizeComputed(f.volume)) && !f.volume.empty()
                   ? "(" + terms + ")/" + ident(f.volume)
                   : terms;
      else if (any)
        rate = "0";
    }
    if (keepsAmount && varying) {
      const std::string growth = growing ? "RATE_" + ident(f.volume) : sizeDerivative(f.volume);
      if (!growth.empty())
        rate += "-" + ident(name) + "*" + growth + "/" + ident(f.volume);
      else
        leftOut("the dilution of " + name + " as its compartment's size follows an assignment rule",
                "compartment " + f.volume);
    }
    return rate;
  }

  void differentialEquations() {
    const PathBlock& path = *Store().PATH;
    AppendModelText("<?NB?><?Differential Equations?>\r\n");
    for (int i = 1; i <= path.N2; ++i) {
      const std::string rate = speciesEquation(i);
      if (rate.empty()) continue;
      AppendModelText("// for " + std::string(path.CompoundNames[i]) + " \nF[" + std::to_string(i) +
                      "]=" + rate + ";\n");
    }
    for (const auto& [variable, entry] : stateEntries)
      AppendModelText("F[" + std::to_string(entry) + "]=RATE_" + ident(variable) + ";\n");
    if (path.N2 == 0 && stateEntries.empty()) AppendModelText("F[1]=0;\n");
    AppendModelText("<?NE?><?Differential Equations?>\r\n");
    AppendModelText("<?NB?><?Explicit Functions?>\r\n");
    AppendModelText("<?NE?><?Explicit Functions?>\r\n");
  }

  // The file's notes and name replace the template's comment; its model text starts empty.
  void notesAndName() {
    char* comments = Store().text(CommentsSlot(1));
    comments[0] = '\0';
    Store().text(RhsSlot(kContext))[0] = '\0';
    if (SBase_isSetNotes(reinterpret_cast<SBase_t*>(model))) {
      char* notes = SBase_getNotesString(reinterpret_cast<SBase_t*>(model));
      std::string safe = text(notes);
      std::free(notes);
      if (safe.size() < static_cast<std::size_t>(kTextSlotSize)) {
        std::replace(safe.begin(), safe.end(), '#', ' ');
        std::memcpy(comments, safe.c_str(), safe.size() + 1);
      }
    }
    if (auto* elements = dynamic_cast<ElementsModelData*>(&ModelData()); elements && elements->Model())
      elements->Model()->SetModelName(idOrName(nullptr, Model_getId(model), Model_getName(model)));
  }

  // The solver's tolerance is absolute as well as relative: it is kept below a thousandth of the
  // smallest non-zero initial concentration, so small species are integrated at all.
  void runAccuracy() {
    double smallest = 0;
    for (const auto& [name, f] : facts)
      if (f.start != 0 && std::isfinite(f.start) && (smallest == 0 || std::fabs(f.start) < smallest))
        smallest = std::fabs(f.start);
    const double wanted = std::max(smallest * 1e-3, 1e-15);
    if (smallest > 0 && OdeSettings.Tolerance > wanted) {
      report("SBML import: run accuracy %g (a thousandth of the smallest initial concentration, %g)\n",
             wanted, smallest);
      OdeSettings.Tolerance = wanted;
    }
  }

  void run() {
    ImportedNotes.clear();
    ModelContext = kContext;
    PathBlock& path = *Store().PATH;
    notesAndName();
    classifyRules();
    compartments();
    species();
    mapIdentifiers();
    // The new model's matrix may hold the template's network.
    for (int r = 1; r <= Store().networkDim; ++r)
      for (int c = 1; c <= Store().networkDim; ++c) Store().NetworkMatrices->Stoichiometric[r][c] = 0;
    writeInitialConcentrations();
    parameters();
    path.N1 = static_cast<int>(Model_getNumReactions(model));
    writeKineticParameters();
    reactions();
    // The species and the rate-rule variables are the state of the imported model.
    numberStates();
    ModelOptions.OdeDimension = dimension;
    saveModelAndCreatePools();
    Store().text(IniSlot(kContext))[0] = '\0';
    writeInitialConcentrations();
    writeKineticParameters();
    writeCompartmentVolumes();
    writeRuleInitialValues();
    saveModelAndCreatePools();
    writeOwnStateInitialValues();
    ModelOptions.OdeDimension = dimension;
    const std::string pools = poolsOfReactions();
    const std::string negative = negativePool(pools);
    if (!negative.empty()) {
      report("SBML import: the pool of %s is a difference with a negative value; no pools are used\n",
             negative.c_str());
      dropPoolValues();
    } else if (!pools.empty() && poolsHold()) {
      AppendModelText(pools);
    } else if (!pools.empty()) {
      report(
          "SBML import: the species are in compartments of different or changing sizes, or change by "
          "different conversion factors; no pools are used\n");
      dropPoolValues();
    }
    AppendModelText("<?NB?><?Rate Laws?>\r\n");
    functionDefinitions();
    events();
    unitDefinitions();
    rules();
    rateLawsAndTheRulesThatReadThem();
    writeRateRules(true);
    AppendModelText("<?NE?><?Rate Laws?>\r\n");
    AppendModelText(ImportedNotes);
    differentialEquations();
    runAccuracy();
    WriteModelTextTempFiles();
  }
};

// Runs one of libSBML's converters; false (reported) when it did not succeed.
bool convert(SBMLDocument_t* document, const char* option) {
  ConversionProperties_t* properties = ConversionProperties_create();
  ConversionProperties_addOptionWithKey(properties, option);
  ConversionProperties_setBoolValue(properties, option, 1);
  const int result = SBMLDocument_convert(document, properties);
  ConversionProperties_free(properties);
  if (result != LIBSBML_OPERATION_SUCCESS)
    report("SBML import: libSBML's converter \"%s\" did not succeed (code %d)\n", option, result);
  return result == LIBSBML_OPERATION_SUCCESS;
}

// libSBML's expansion of a call puts the arguments in place of the function's parameters one
// after the other, so an argument that names a later parameter (the model's x passed where the
// body has a parameter x) would be replaced again. Each function's parameters are first renamed
// to names that nothing in the model has.
void renameFunctionParameters(Model_t* model) {
  int fresh = 0;
  for (unsigned k = 0; k < Model_getNumFunctionDefinitions(model); ++k) {
    FunctionDefinition_t* f = Model_getFunctionDefinition(model, k);
    const ASTNode_t* math = FunctionDefinition_getMath(f);
    if (!math) continue;
    ASTNode_t* renamed = ASTNode_deepCopy(math);
    for (unsigned a = 0; a < FunctionDefinition_getNumArguments(f); ++a) {
      const ASTNode_t* parameter = FunctionDefinition_getArgument(f, a);
      if (!parameter || !ASTNode_getName(parameter)) continue;
      std::string name;
      do name = "SbmlParameter" + std::to_string(++fresh);
      while (SBase_getElementBySId(reinterpret_cast<SBase_t*>(model), name.c_str()));
      renamed->renameSIdRefs(ASTNode_getName(parameter), name);
    }
    FunctionDefinition_setMath(f, renamed);
    ASTNode_free(renamed);
  }
}

// The first call left in maths that the model text is built from, as "f (in the rule for x)";
// empty when there is none.
std::string callLeft(Model_t* model) {
  std::string call;
  const auto find = [&call](const ASTNode_t* math, const std::string& where) {
    AnyMathNode(math, [&](const ASTNode_t* node) {
      if (ASTNode_getType(node) == AST_FUNCTION) call = text(ASTNode_getName(node)) + " (in " + where + ")";
      return !call.empty();
    });
    return !call.empty();
  };
  for (unsigned k = 0; k < Model_getNumRules(model); ++k) {
    const Rule_t* r = Model_getRule(model, k);
    if (find(Rule_getMath(r), "the rule for " + text(Rule_getVariable(r)))) return call;
  }
  for (unsigned k = 0; k < Model_getNumReactions(model); ++k) {
    Reaction_t* r = Model_getReaction(model, k);
    const KineticLaw_t* law = Reaction_getKineticLaw(r);
    if (law && find(KineticLaw_getMath(law), "the kinetic law of " + text(Reaction_getId(r)))) return call;
  }
  for (unsigned k = 0; k < Model_getNumInitialAssignments(model); ++k) {
    const InitialAssignment_t* a = Model_getInitialAssignment(model, k);
    if (find(InitialAssignment_getMath(a),
             "the initial assignment of " + text(InitialAssignment_getSymbol(a))))
      return call;
  }
  return {};
}

// Calls visit for every maths of the model that may call a function.
template <typename Visit>
void forEachMaths(Model* m, Visit visit) {
  const auto each = [&visit](const ASTNode* math) {
    if (math) visit(const_cast<ASTNode*>(math));
  };
  for (unsigned k = 0; k < m->getNumRules(); ++k) each(m->getRule(k)->getMath());
  for (unsigned k = 0; k < m->getNumInitialAssignments(); ++k) each(m->getInitialAssignment(k)->getMath());
  for (unsigned k = 0; k < m->getNumConstraints(); ++k) each(m->getConstraint(k)->getMath());
  for (unsigned k = 0; k < m->getNumReactions(); ++k) {
    Reaction* r = m->getReaction(k);
    if (r->isSetKineticLaw()) each(r->getKineticLaw()->getMath());
    for (unsigned j = 0; j < r->getNumReactants() + r->getNumProducts(); ++j) {
      SpeciesReference* ref =
          j < r->getNumReactants() ? r->getReactant(j) : r->getProduct(j - r->getNumReactants());
      if (ref->isSetStoichiometryMath()) each(ref->getStoichiometryMath()->getMath());
    }
  }
  for (unsigned k = 0; k < m->getNumEvents(); ++k) {
    Event* e = m->getEvent(k);
    if (e->isSetTrigger()) each(e->getTrigger()->getMath());
    if (e->isSetDelay()) each(e->getDelay()->getMath());
    if (e->isSetPriority()) each(e->getPriority()->getMath());
    for (unsigned j = 0; j < e->getNumEventAssignments(); ++j) each(e->getEventAssignment(j)->getMath());
  }
}

// libSBML's converters for function calls and initial assignments first run every one of its
// checks again, in this process, where no Stop reaches them, with the unit checks and the search
// for cycles whose time grows as the fourth power of a chain. The document has passed the checks:
// the replacements the converters make are made here without them.
void expandFunctionCalls(Model* m) {
  forEachMaths(m, [m](ASTNode* math) { SBMLTransforms::replaceFD(math, m->getListOfFunctionDefinitions()); });
  while (m->getNumFunctionDefinitions() > 0)
    delete m->getListOfFunctionDefinitions()->remove(m->getNumFunctionDefinitions() - 1);
}

// Before the mapping, function calls, initial assignments and local parameters are given their
// meaning in plain SBML, by libSBML's transforms and converter: calls are replaced by the functions'
// bodies, initial assignments by the values they compute, and each local parameter becomes a
// global one named after its reaction, so it never shadows a species or a global of the same id.
// A function whose calls could not be expanded refuses the model: the refusal, or empty.
std::string ConvertDocument(SBMLDocument_t* document) {
  Model_t* model = SBMLDocument_getModel(document);
  std::vector<std::string> functions;
  for (unsigned k = 0; k < Model_getNumFunctionDefinitions(model); ++k)
    functions.push_back(text(FunctionDefinition_getId(Model_getFunctionDefinition(model, k))));
  if (!functions.empty()) {
    renameFunctionParameters(model);
    expandFunctionCalls(model);
    if (const std::string call = callLeft(model); !call.empty())
      return FormatText(kSbmlCallNotExpandedFormat, call.c_str());
    report("SBML import: function definitions expanded where they are called: %s\n",
           joinIds(functions).c_str());
  }

  // An initial assignment without maths (Level 3 Version 2 allows one) assigns nothing: its symbol
  // keeps the value its element states.
  std::vector<std::string> empty;
  for (unsigned k = 0; k < Model_getNumInitialAssignments(model);) {
    InitialAssignment_t* a = Model_getInitialAssignment(model, k);
    if (InitialAssignment_isSetMath(a)) {
      ++k;
      continue;
    }
    empty.push_back(text(InitialAssignment_getSymbol(a)));
    InitialAssignment_free(Model_removeInitialAssignment(model, k));
  }
  if (!empty.empty())
    report("SBML import: initial assignments without maths assign nothing: %s\n", joinIds(empty).c_str());

  // A parameter without a value starts at 0 (the log says so): the expansion then evaluates the
  // initial assignments that read it, rather than giving up on all of them.
  if (Model_getNumInitialAssignments(model) > 0)
    for (unsigned k = 0; k < Model_getNumParameters(model); ++k) {
      Parameter_t* p = Model_getParameter(model, k);
      const char* id = Parameter_getId(p);
      if (Parameter_isSetValue(p) || !id || Model_getInitialAssignmentBySym(model, id)) continue;
      const Rule_t* rule = Model_getRuleByVar(model, id);
      if (rule && Rule_isAssignment(rule)) continue;
      report("SBML import: parameter %s has no value and starts at 0\n", id);
      Parameter_setValue(p, 0);
    }

  std::vector<std::string> assigned;
  for (unsigned k = 0; k < Model_getNumInitialAssignments(model); ++k)
    assigned.push_back(text(InitialAssignment_getSymbol(Model_getInitialAssignment(model, k))));
  if (!assigned.empty()) {
    SBMLTransforms::expandInitialAssignments(model);
    std::vector<std::string> left;
    for (unsigned k = 0; k < Model_getNumInitialAssignments(model); ++k)
      left.push_back(text(InitialAssignment_getSymbol(Model_getInitialAssignment(model, k))));
    std::vector<std::string> evaluated;
    for (const std::string& id : assigned)
      if (std::find(left.begin(), left.end(), id) == left.end()) evaluated.push_back(id);
    if (!evaluated.empty())
      report("SBML import: initial assignments evaluated into initial values: %s\n",
             joinIds(evaluated).c_str());
    if (!left.empty())
      report("SBML import: initial assignments computed by the initial values: %s\n", joinIds(left).c_str());
  }

  unsigned locals = 0;
  for (unsigned k = 0; k < Model_getNumReactions(model); ++k)
    if (KineticLaw_t* law = Reaction_getKineticLaw(Model_getReaction(model, k)))
      locals += KineticLaw_getNumParameters(law);
  const unsigned globals = Model_getNumParameters(model);
  if (locals > 0 && convert(document, "promoteLocalParameters")) {
    std::vector<std::string> promoted;
    for (unsigned k = globals; k < Model_getNumParameters(model); ++k)
      promoted.push_back(text(Parameter_getId(Model_getParameter(model, k))));
    report("SBML import: local parameters made global: %s\n", joinIds(promoted).c_str());
  }

  // Packages of Level 3 are named by their namespaces.
  if (const XMLNamespaces_t* spaces = SBMLDocument_getNamespaces(document))
    for (int k = 0; k < XMLNamespaces_getNumNamespaces(spaces); ++k) {
      char* uri = XMLNamespaces_getURI(spaces, k);
      const std::string u = text(uri);
      std::free(uri);
      if (u.find("sbml.org/sbml/level3/") != std::string::npos && u.find("/core") == std::string::npos)
        report("SBML import: package %s is left out\n", u.c_str());
    }
  return {};
}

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

namespace {

// The document read once for the check and the import: validated, converted and within tables of
// tableCapacity entries; null when refused (the reason shown and logged, or, when the caller says
// it itself, neither).
SbmlDocument prepareDocument(const std::string& path, int tableCapacity, const SbmlImportOptions& options,
                             std::string& reason) {
  ImportReport.clear();
  SbmlDocument document =
      LoadSbmlDocument(path, reason, tableCapacity, options.checkUnits, options.showRefusal);
  if (document && options.checkUnits) {
    // Asked for, the unit checks' findings are reported; as warnings they do not stop the import.
    for (unsigned k = 0; k < SBMLDocument_getNumErrors(document.get()); ++k) {
      const XMLError_t* e = reinterpret_cast<const XMLError_t*>(SBMLDocument_getError(document.get(), k));
      if (XMLError_getCategory(e) != LIBSBML_CAT_UNITS_CONSISTENCY) continue;
      std::string message = text(XMLError_getMessage(e));
      message.erase(message.find_last_not_of(" \t\r\n") + 1);
      std::replace(message.begin(), message.end(), '\n', ' ');
      report("SBML import: units, line %u: %s\n", XMLError_getLine(e), message.c_str());
    }
  }
  if (document) {
    if (const std::string unconverted = ConvertDocument(document.get()); !unconverted.empty()) {
      reason = unconverted;
      if (options.showRefusal) ShowMessage(reason, kSbmlImportCaption, MsgIcon::Error);
      document.reset();
    } else if (!SbmlFitsStore(document.get(), reason, options.showRefusal)) {
      document.reset();
    }
  }
  if (!document && options.showRefusal) report("SBML import: %s: %s\n", path.c_str(), reason.c_str());
  return document;
}

int importDocument(SBMLDocument_t* document, ElementLists& lists) {
  Model_t* model = SBMLDocument_getModel(document);
  const unsigned capacity = static_cast<unsigned>(std::min(Store().networkDim, kMaxDimension));
  if (Model_getNumSpecies(model) > capacity || Model_getNumReactions(model) > capacity) {
    ImportStopReason =
        FormatText("the model has %u species and %u reactions; the open model holds at most %u",
                   Model_getNumSpecies(model), Model_getNumReactions(model), capacity);
    report("SBML import: %s\n", ImportStopReason.c_str());
    return -1;
  }
  Importer importer{model, lists};
  try {
    importer.run();
  } catch (const ImportFailure& failure) {
    ImportStopReason = failure.why;
    report("SBML import: %s; the import stops\n", failure.why.c_str());
    return -1;
  }
  return 0;
}

// The import's lines go to the open model's log; with no model open they stay in the report.
void logReport() {
  if (Store().allocated() && !ImportReport.empty()) log_message(ImportReport.c_str());
}

int newModelCapacity() {
  return std::clamp(StoreOptions.MaxNetworkDim, kMinDimension, kMaxDimension);
}

}  // namespace

std::string CheckSbmlFile(const std::string& path, const SbmlImportOptions& options) {
  std::string reason;
  if (!prepareDocument(path, newModelCapacity(), options, reason)) logReport();
  return reason;
}

int ImportSbmlModel(const std::string& path, ElementLists& lists) {
  if (!Store().allocated()) return -1;
  std::string reason;
  SbmlDocument document = prepareDocument(path, Store().networkDim, {}, reason);
  const int result = document ? importDocument(document.get(), lists) : -1;
  logReport();
  return result;
}

const std::string& LastSbmlImportReport() {
  return ImportReport;
}

bool ImportSbmlIntoNewModel(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                            std::string* error, const SbmlImportOptions& options) {
  std::string reason;
  SbmlDocument document = prepareDocument(sbmlPath, newModelCapacity(), options, reason);
  if (!document) {
    logReport();
    if (error) *error = reason;
    return false;
  }
  // The model is made aside and becomes modelPath only when the import ran to its end: one that
  // stops early leaves no model file, and the window the model (or none) and the lists it had.
  const ElementLists before = lists;
  const bool built = BuildNewModelFromTemplate(
      0, modelPath,
      [&](std::string* why) {
        ImportStopReason.clear();
        const bool imported = importDocument(document.get(), lists) == 0;
        logReport();
        document.reset();
        if (!imported) *why = "the import stopped early: " + ImportStopReason;
        return imported;
      },
      &reason);
  if (built) return true;
  lists = before;
  if (options.showRefusal)
    ShowMessage("The SBML file " + sbmlPath + " is not imported: " + reason, kSbmlImportCaption,
                MsgIcon::Error);
  if (error) *error = reason;
  return false;
}
