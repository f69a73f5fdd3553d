#include "elements/sbml/sbml_export.h"

#include <sbml/SBMLTypes.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/lang/rhs_parser.h"
#include "core/store/model_helpers.h"
#include "core/util/model_names.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/element_lists.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_document.h"
#include "elements/sbml/sbml_math.h"
#include "elements/sbml/sbml_messages.h"
#include "elements/sbml/sbml_names.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_control.h"
#include "platform/safe_save.h"

namespace {

constexpr int kContext = 1;

struct ExportFailure {
  std::string reason;
};

// Stop, SIGINT and SIGTERM end an export as they end an import.
void stopIfAsked() {
  if (SbmlImportStopRequested()) throw ExportFailure{kSbmlExportStoppedText};
}

std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string at(const StringList& list, std::size_t i) {
  return i < list.size() ? list[i] : std::string();
}

// The model's comment as notes: kept as it is when it is XHTML notes already, else one paragraph.
void setNotes(Model_t* model, const std::string& comment) {
  const std::size_t first = comment.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  // Plain text goes straight into a paragraph: the library's parse of text that is not XML leaks
  // its copy of the text.
  if (comment[first] == '<' &&
      SBase_setNotesString(reinterpret_cast<SBase_t*>(model), comment.c_str()) == LIBSBML_OPERATION_SUCCESS &&
      SBase_isSetNotes(reinterpret_cast<SBase_t*>(model)))
    return;
  const std::string wrapped =
      "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>" + escapeXml(comment) + "</p></body>";
  SBase_setNotesString(reinterpret_cast<SBase_t*>(model), wrapped.c_str());
}

struct Exporter {
  const ElementLists& lists;
  Model_t* model;
  NameList written;
  TextList references;
  // Species written with only substance units, with their compartments.
  std::map<std::string, std::string> substanceOnly;
  // The SBML id of each identifier that names another id in the model texts (as the import maps).
  std::map<std::string, std::string> sbmlIds;

  std::string sbmlId(const std::string& identifier) const {
    const auto it = sbmlIds.find(identifier);
    return it == sbmlIds.end() ? identifier : it->second;
  }

  // After the initial values, which give the compounds their variable names.
  void mapIdentifiers() {
    const PathBlock& path = *Store().PATH;
    std::vector<std::pair<std::string, std::string>> species;
    for (int i = 1; i <= path.N2; ++i)
      species.emplace_back(path.CompoundNames[i], path.CompoundVariableNames[i]);
    std::vector<std::string> others = lists.compartments[ElementLists::cName];
    const auto& parameters = lists.parameters[ElementLists::pName];
    others.insert(others.end(), parameters.begin(), parameters.end());
    for (const auto& [id, identifier] : SbmlModelIdentifiers(species, others))
      if (id != identifier) sbmlIds[identifier] = id;
  }

  bool isWritten(const std::string& name) const { return written.Find(name) == 0; }

  void functions() {
    for (std::size_t k = 0; k < lists.functionNames.size(); ++k) {
      FunctionDefinition_t* f = Model_createFunctionDefinition(model);
      FunctionDefinition_setId(f, lists.functionNames[k].c_str());
      ASTNode_t* math = SBML_parseFormula(at(lists.functionFormulas, k).c_str());
      if (math) FunctionDefinition_setMath(f, math);
      ASTNode_free(math);
    }
  }

  void units() {
    for (const SBMLUnit_vlm& record : lists.unitDefinitions) {
      UnitDefinition_t* u = Model_createUnitDefinition(model);
      UnitDefinition_setId(u, record.id.c_str());
      if (!record.name.empty()) UnitDefinition_setName(u, record.name.c_str());
      for (const SBMLUnitStructure& s : record.units) {
        Unit_t* unit = UnitDefinition_createUnit(u);
        Unit_setKind(unit, UnitKind_forName(s.kind.c_str()));
        if (s.exponent != 1) Unit_setExponent(unit, s.exponent);
        if (s.scale != 0) Unit_setScale(unit, s.scale);
        if (s.multiplier != 1.0) Unit_setMultiplier(unit, s.multiplier);
        if (s.offset != 0.0) Unit_setOffset(unit, s.offset);
      }
    }
  }

  void compartments() {
    const auto& L = lists.compartments;
    for (std::size_t k = 0; k < L[ElementLists::cName].size(); ++k) {
      const std::string id = L[ElementLists::cName][k];
      Compartment_t* c = Model_createCompartment(model);
      Compartment_setId(c, id.c_str());
      const std::string alias = at(L[ElementLists::cAlias], k);
      if (!alias.empty()) Compartment_setName(c, alias.c_str());
      const std::string dimension = at(L[ElementLists::cSpatialDimension], k);
      int d = 3;
      if (!dimension.empty()) {
        bool valid = false;
        d = StringToInt(dimension, valid);
        if (!valid || d < 0) throw ExportFailure{"'" + dimension + "' is not a valid integer value"};
        if (d != 3) Compartment_setSpatialDimensions(c, static_cast<unsigned>(d));
      }
      double size = 0;
      if (std::sscanf(at(L[ElementLists::cSize], k).c_str(), "%lf", &size) != 1) size = 0;
      // A compartment without dimensions has no size.
      if (d != 0) Compartment_setSize(c, size > 0 ? size : 1.0);
      const std::string units = at(L[ElementLists::cUnits], k);
      if (!units.empty()) Compartment_setUnits(c, units.c_str());
      const std::string outside = at(L[ElementLists::cOutside], k);
      if (!outside.empty()) Compartment_setOutside(c, outside.c_str());
      Compartment_setConstant(c, at(L[ElementLists::cConst], k) == "true");
      written.Add(id);
    }
  }

  void initialValues() {
    const ModelEvaluator model;
    model.compileInitialValuesOf(kContext);
    model.keepCompiled();
  }

  void species() {
    const PathBlock& path = *Store().PATH;
    const auto& L = lists.species;
    const std::size_t n = std::min<std::size_t>(path.N2, L[ElementLists::sCompartment].size());
    for (std::size_t i = 1; i <= n; ++i) {
      const std::string name = path.CompoundNames[i];
      // The designers may reorder the compounds; the list entry of the same name belongs to it.
      const auto& names = L[ElementLists::sName];
      const auto found = std::find(names.begin(), names.end(), name);
      const std::size_t e = found != names.end() && static_cast<std::size_t>(found - names.begin()) < n
                                ? static_cast<std::size_t>(found - names.begin())
                                : i - 1;
      Species_t* s = Model_createSpecies(model);
      Species_setId(s, name.c_str());
      const std::string alias = at(L[ElementLists::sAlias], e);
      Species_setName(s, alias.empty() ? name.c_str() : alias.c_str());
      Species_setCompartment(s, L[ElementLists::sCompartment][e].c_str());
      Species_setConstant(s, at(L[ElementLists::sConstant], e) == "true");
      Species_setBoundaryCondition(s, at(L[ElementLists::sBoundaryCondition], e) == "true");
      // A species of a compartment without dimensions has an amount only.
      const auto& cNames = lists.compartments[ElementLists::cName];
      const auto c = std::find(cNames.begin(), cNames.end(), L[ElementLists::sCompartment][e]);
      const bool noDimensions = c != cNames.end() && at(lists.compartments[ElementLists::cSpatialDimension],
                                                        static_cast<std::size_t>(c - cNames.begin())) == "0";
      const double concentration = GetVariable(path.CompoundVariableNames[i]);
      // A species from one with only substance units is one again: its symbol is its amount.
      const bool onlySubstance =
          at(L[ElementLists::sHasOnlySubstanceUnits], e) == "true" && !noDimensions && c != cNames.end();
      if (onlySubstance) {
        Species_setHasOnlySubstanceUnits(s, 1);
        substanceOnly[name] = *c;
        Species_setInitialAmount(s, concentration * GetVariable(*c));
      } else if (noDimensions) {
        Species_setInitialAmount(s, concentration);
      } else {
        Species_setInitialConcentration(s, concentration);
      }
      written.Add(name);
    }
  }

  Parameter_t* parameter(const std::string& id, double value, bool constant) {
    Parameter_t* p = Model_createParameter(model);
    Parameter_setId(p, id.c_str());
    Parameter_setValue(p, value);
    Parameter_setConstant(p, constant);
    written.Add(id);
    return p;
  }

  void parameters(const RhsParser& analyser) {
    for (int n = 1; n <= analyser.ReferenceCount(); ++n) {
      const std::string name = analyser.GetReference(n);
      std::string id;
      const int number = BracketNumber(name);
      // State entries stand for species and rate-rule variables, which are written as such.
      if (name.rfind("X[", 0) == 0) continue;
      if (number == -1)
        id = sbmlId(name);
      else if (name.find("V[") != std::string::npos)
        id = "V_flow_" + std::to_string(number) + "_";
      else if (name.find("ALGEBRAIC[") != std::string::npos || name.find("RATE[") != std::string::npos)
        continue;
      else
        id = RewriteBrackets(name);
      if (isWritten(id)) continue;
      std::string right;
      const double value =
          analyser.FindStatement(name, right) == 0 ? GetVariable(number == -1 ? name : id) : 0.0;
      parameter(id, value, analyser.CheckRateNames(n));
    }
  }

  // Replaces whole names that the right-hand sides set to numbers by those numbers.
  static std::string substitute(const std::string& formula,
                                const std::map<std::string, std::string>& values) {
    if (values.empty()) return formula;
    std::string out;
    for (std::size_t p = 0; p < formula.size();) {
      const char c = formula[p];
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        std::size_t q = p;
        while (q < formula.size() &&
               (std::isalnum(static_cast<unsigned char>(formula[q])) || formula[q] == '_'))
          ++q;
        const std::string name = formula.substr(p, q - p);
        const auto it = values.find(name);
        out += it != values.end() ? "(" + it->second + ")" : name;
        p = q;
      } else {
        out += c;
        ++p;
      }
    }
    return out;
  }

  // "X[4]" alone.
  static bool isStateEntry(const std::string& right) {
    std::string trimmed;
    for (char c : right)
      if (!std::isspace(static_cast<unsigned char>(c))) trimmed += c;
    return trimmed.rfind("X[", 0) == 0 && trimmed.back() == ']' && BracketNumber(trimmed) > 0 &&
           trimmed.find(']') == trimmed.size() - 1;
  }

  // The symbol of a species with only substance units is its amount in SBML maths, while the
  // model text means its concentration: each such name becomes the amount over the volume.
  // Names become SBML ids on the way.
  ASTNode_t* toAmounts(ASTNode_t* node) const {
    if (ASTNode_getType(node) != AST_NAME || !ASTNode_getName(node)) return node;
    const std::string id = sbmlId(ASTNode_getName(node));
    if (id != ASTNode_getName(node)) ASTNode_setName(node, id.c_str());
    const auto it = substanceOnly.find(id);
    if (it == substanceOnly.end()) return node;
    ASTNode_t* volume = ASTNode_createWithType(AST_NAME);
    ASTNode_setName(volume, it->second.c_str());
    ASTNode_t* quotient = ASTNode_createWithType(AST_DIVIDE);
    ASTNode_addChild(quotient, node);
    ASTNode_addChild(quotient, volume);
    return quotient;
  }

  // The formula as SBML maths: the model's time and its conditionals become SBML's own. The rule
  // of a species with only substance units gives its amount: the concentration times the volume.
  void setMath(Rule_t* rule, const std::string& formula) const {
    ASTNode_t* math = ModelTextToMath(formula, SbmlImportStopRequested);
    if (math)
      math = ReplaceMathNodes(
          math, [this](ASTNode_t* node) { return toAmounts(node); }, SbmlImportStopRequested);
    if (!math) {
      stopIfAsked();
      Rule_setFormula(rule, RewriteBrackets(formula).c_str());
      return;
    }
    const char* variable = Rule_getVariable(rule);
    const auto it = variable ? substanceOnly.find(variable) : substanceOnly.end();
    if (it != substanceOnly.end() && Rule_isAssignment(rule)) {
      ASTNode_t* volume = ASTNode_createWithType(AST_NAME);
      ASTNode_setName(volume, it->second.c_str());
      ASTNode_t* amount = ASTNode_createWithType(AST_TIMES);
      ASTNode_addChild(amount, volume);
      ASTNode_addChild(amount, math);
      math = amount;
    }
    Rule_setMath(rule, math);
    ASTNode_free(math);
  }

  // A parameter that a rule assigns is not constant, also when the initial values give it a number
  // (the flux parameters of a model imported from an export).
  void ruleAssigns(const std::string& variable) const {
    if (Parameter_t* p = Model_getParameterById(model, variable.c_str())) Parameter_setConstant(p, 0);
  }

  void rules(const RhsParser& analyser, const RhsParser& initial) {
    // A constant of the initial values set to a number in the right-hand sides (a reaction's own
    // value of a shared parameter name) holds for the statements after it: it is written into
    // their formulas rather than as a rule, which would hold at all times.
    std::map<std::string, std::string> overrides, rateFormulas, speciesEquations;
    const PathBlock& path = *Store().PATH;
    for (const RhsStatement& st : analyser.Statements()) {
      if (!st.left) continue;
      if (st.left->rfind("RATE_", 0) == 0) rateFormulas[*st.left] = st.right;
      const int i = st.left->rfind("F[", 0) == 0 ? BracketNumber(*st.left) : -1;
      if (i >= 1 && i <= path.N2 && st.right.find("RATE_") != std::string::npos)
        speciesEquations[path.CompoundNames[i]] = st.right;
    }
    for (const RhsStatement& st : analyser.Statements()) {
      if (!st.left || st.right.empty()) continue;
      stopIfAsked();
      const std::string& left = *st.left;
      std::string unused;
      if (st.rightNames.Size() == 0 && BracketNumber(left) == -1 && left.find("RATE_") == std::string::npos &&
          initial.FindStatement(left, unused) == 0 && !unused.empty()) {
        overrides[left] = st.right;
        continue;
      }
      if (st.right.find("Pool[") != std::string::npos || left.find("F[") != std::string::npos) continue;
      // The read of a variable's state entry: the variable's rate rule carries its meaning.
      if (isStateEntry(st.right)) continue;
      if (left.find("ALGEBRAIC[") != std::string::npos) {
        Rule_t* rule = Model_createAlgebraicRule(model);
        setMath(rule, st.right);
      } else if (const std::size_t rate = left.find("RATE_"); rate != std::string::npos) {
        const std::string variable = sbmlId(left.substr(rate + 5));
        Rule_t* rule = Model_createRateRule(model);
        Rule_setVariable(rule, variable.c_str());
        ruleAssigns(variable);
        // A species' rule is the derivative of its concentration: its equation, which divides the
        // rate of an amount by the volume and dilutes as the compartment grows. A species with
        // only substance units keeps the rule of its amount.
        const auto equation =
            substanceOnly.count(variable) ? speciesEquations.end() : speciesEquations.find(variable);
        setMath(rule,
                substitute(equation != speciesEquations.end() ? substitute(equation->second, rateFormulas)
                                                              : st.right,
                           overrides));
      } else {
        if (isWritten("AssignmentRule" + left)) continue;
        const int number = BracketNumber(left);
        const std::string named = number != -1 ? "V_flow_" + std::to_string(number) + "_" : left;
        const std::string variable = sbmlId(named);
        Rule_t* rule = Model_createAssignmentRule(model);
        Rule_setVariable(rule, variable.c_str());
        ruleAssigns(variable);
        setMath(rule, substitute(st.right, overrides));
        written.Add("AssignmentRule" + left);
        written.Add(variable);
        if (IsNotInList(references, named)) parameter(variable, 0, false);
      }
    }
  }

  // True when an element written so far, a function or an event has the id.
  bool idTaken(const std::string& id) const {
    if (isWritten(id)) return true;
    if (std::find(lists.functionNames.begin(), lists.functionNames.end(), id) != lists.functionNames.end())
      return true;
    return std::any_of(lists.events.begin(), lists.events.end(),
                       [&](const SBMLEvent& e) { return e.id == id; });
  }

  // A reaction keeps the network's name as its id, so an import gives it back; a name that is no
  // SBML id, or that another element has, gives way to "Reac_n".
  std::string reactionId(int i) {
    std::string id = Store().PATH->ReactionNames[i];
    if (!SyntaxChecker_isValidSBMLSId(id.c_str()) || idTaken(id)) {
      id = "Reac_" + std::to_string(i);
      while (idTaken(id)) id += "_";
    }
    written.Add(id);
    return id;
  }

  void reactions() {
    const PathBlock& path = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    const int n = std::min<int>(path.N1, static_cast<int>(lists.reactionNames.size()));
    for (int i = 1; i <= n; ++i) {
      Reaction_t* r = Model_createReaction(model);
      Reaction_setId(r, reactionId(i).c_str());
      if (!lists.reactionNames[i - 1].empty()) Reaction_setName(r, lists.reactionNames[i - 1].c_str());
      if (static_cast<std::size_t>(i - 1) < lists.reactionExtras.size()) {
        const SBMLReactionMore& more = lists.reactionExtras[i - 1];
        Reaction_setReversible(r, more.reversible);
        Reaction_setFast(r, more.fast);
        for (const std::string& m : more.modifiers)
          SpeciesReference_setSpecies(Reaction_createModifier(r), m.c_str());
      }
      for (int j = 1; j <= path.N2 && j <= Store().networkDim; ++j) {
        const int s = S[i][j];
        if (s == 0) continue;
        SpeciesReference_t* ref = s > 0 ? Reaction_createProduct(r) : Reaction_createReactant(r);
        SpeciesReference_setSpecies(ref, path.CompoundNames[j]);
        SpeciesReference_setStoichiometry(ref, s > 0 ? s : -s);
      }
      // A reaction without a rate in the model (an imported kinetic law without maths) gets no law:
      // its flux parameter does not exist.
      const std::string flux = "V_flow_" + std::to_string(i) + "_";
      if (!isWritten(flux)) continue;
      KineticLaw_t* law = Reaction_createKineticLaw(r);
      KineticLaw_setFormula(law, flux.c_str());
    }
  }

  // The id, or, when an element written so far or a function has it (a name the import generated,
  // such as CMPSize1 or SbmlArg1, is a parameter of the model), the id followed by as many "_" as
  // make it free. The id is taken from then on.
  std::string freeId(std::string id) {
    while (isWritten(id) ||
           std::find(lists.functionNames.begin(), lists.functionNames.end(), id) != lists.functionNames.end())
      id += "_";
    written.Add(id);
    return id;
  }

  void events() {
    for (const SBMLEvent& record : lists.events) {
      Event_t* e = Model_createEvent(model);
      if (!record.id.empty()) Event_setId(e, freeId(record.id).c_str());
      if (!record.name.empty()) Event_setName(e, record.name.c_str());
      if (!record.trigger.empty()) {
        ASTNode_t* math = SBML_parseFormula(record.trigger.c_str());
        if (math) Trigger_setMath(Event_createTrigger(e), math);
        ASTNode_free(math);
      }
      if (!record.delay.empty()) {
        ASTNode_t* math = SBML_parseFormula(record.delay.c_str());
        if (math) Delay_setMath(Event_createDelay(e), math);
        ASTNode_free(math);
      }
      for (const SBMLEventAssignment& a : record.assignments) {
        EventAssignment_t* ea = Event_createEventAssignment(e);
        EventAssignment_setVariable(ea, a.variable.c_str());
        if (!a.formula.empty()) {
          ASTNode_t* math = SBML_parseFormula(a.formula.c_str());
          if (math) EventAssignment_setMath(ea, math);
          ASTNode_free(math);
        }
      }
    }
  }
};

// The value libSBML wrote for an attribute of a compartment, species or parameter: its size,
// initial concentration or amount, or value; NaN for any other attribute.
double writtenValue(Model_t* model, const std::string& element, const std::string& id,
                    const std::string& attribute) {
  if (element == "compartment" && attribute == "size")
    if (Compartment_t* c = Model_getCompartmentById(model, id.c_str())) return Compartment_getSize(c);
  if (element == "species")
    if (Species_t* s = Model_getSpeciesById(model, id.c_str())) {
      if (attribute == "initialConcentration") return Species_getInitialConcentration(s);
      if (attribute == "initialAmount") return Species_getInitialAmount(s);
    }
  if (element == "parameter" && attribute == "value")
    if (Parameter_t* p = Model_getParameterById(model, id.c_str())) return Parameter_getValue(p);
  return NAN;
}

// libSBML writes numbers with 15 significant digits: a size, start value or parameter value that
// needs more is written again in full (the shortest text that reads back to it), so an export and
// a new import keep every bit of it.
std::string WithFullPrecision(const std::string& xml, Model_t* model) {
  std::string out;
  out.reserve(xml.size());
  std::size_t copied = 0;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    std::size_t nameEnd = at + 1;
    while (nameEnd < xml.size() && !std::strchr(" \t\r\n/>", xml[nameEnd])) ++nameEnd;
    const std::string element = xml.substr(at + 1, nameEnd - at - 1);
    if (element != "compartment" && element != "species" && element != "parameter") continue;
    const std::size_t end = xml.find('>', nameEnd);
    if (end == std::string::npos) break;
    // The tag's attributes: name="value" (ids and numbers hold no quotes).
    struct Attribute {
      std::string name;
      std::size_t from, to;  // the value's text
    };
    std::vector<Attribute> attributes;
    std::string id;
    for (std::size_t p = nameEnd; p < end;) {
      const std::size_t eq = xml.find('=', p);
      if (eq == std::string::npos || eq >= end || xml[eq + 1] != '"') break;
      const std::size_t close = xml.find('"', eq + 2);
      if (close == std::string::npos || close >= end) break;
      std::size_t nameStart = eq;
      while (nameStart > p && !std::isspace(static_cast<unsigned char>(xml[nameStart - 1]))) --nameStart;
      const std::string name = xml.substr(nameStart, eq - nameStart);
      if (name == "id") id = xml.substr(eq + 2, close - eq - 2);
      attributes.push_back({name, eq + 2, close});
      p = close + 1;
    }
    for (const Attribute& a : attributes) {
      const double exact = writtenValue(model, element, id, a.name);
      if (!std::isfinite(exact)) continue;
      const std::string written = xml.substr(a.from, a.to - a.from);
      if (std::strtod(written.c_str(), nullptr) == exact) continue;
      out.append(xml, copied, a.from - copied);
      out += ShortestNumberText(exact);
      copied = a.to;
    }
    at = end;
  }
  out.append(xml, copied, std::string::npos);
  return out;
}

// Leaves the interpreter without compiled programs whatever way the export ends.
struct ProgramRelease {
  ~ProgramRelease() {
    CloseModelInput();
    FreeModelProgram();
  }
};

}  // namespace

int BracketNumber(const std::string& text) {
  const std::size_t open = text.find('[');
  const std::size_t close = text.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  int value = 0;
  if (std::sscanf(text.substr(open + 1, close - open - 1).c_str(), "%d", &value) != 1) return -1;
  return value;
}

std::string RewriteBrackets(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '[')
      out += "_flow_";
    else if (c == ']')
      out += "_";
    else if (c != '\0')
      out += c;
  }
  return out;
}

bool IsNotInList(const TextList& list, const std::string& text) {
  if (list.empty()) return false;
  for (const std::string& entry : list)
    if (entry == text) return false;
  return true;
}

bool ExportSbmlModel(const std::string& path, const ElementLists& lists, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (!Store().allocated()) return fail("no model is open");
  // The export reads model context 1; the context in force is restored afterwards.
  struct ContextRestore {
    int context = ModelContext;
    ~ContextRestore() { ModelContext = context; }
  } contextRestore;
  SbmlDocument document(SBMLDocument_createWithLevelAndVersion(2, 4));
  Model_t* model = SBMLDocument_createModel(document.get());
  // The model's name, and its id where the name is one, as the import took them (the id once the
  // elements have theirs, so that it never repeats one).
  std::string modelName;
  if (auto* elements = dynamic_cast<ElementsModelData*>(&ModelData()); elements && elements->Model()) {
    modelName = elements->Model()->ModelName();
    if (!modelName.empty()) Model_setName(model, modelName.c_str());
  }
  Exporter ex{lists, model, {}, {}, {}, {}};
  try {
    ProgramRelease release;
    stopIfAsked();
    setNotes(model, Store().text(CommentsSlot(1)));
    ex.functions();
    ex.units();
    ex.compartments();

    auto analyser = std::make_unique<RhsParser>();
    ModelContext = kContext;
    WriteModelTextTempFiles();
    analyser->SetFileName(ModelTextTempFileName(kContext, 0));
    analyser->Parse();
    analyser->CollectReferences();
    for (int n = 1; n <= analyser->ReferenceCount(); ++n) ex.references.push_back(analyser->GetReference(n));
    ex.initialValues();
    ex.mapIdentifiers();
    ex.species();
    ex.parameters(*analyser);

    auto rhs = std::make_unique<RhsParser>();
    rhs->SetFileName(ModelTextTempFileName(kContext, 1));
    rhs->Parse();
    stopIfAsked();
    ex.rules(*rhs, *analyser);
    analyser = std::move(rhs);
    ex.reactions();
    ex.events();
    if (SyntaxChecker_isValidSBMLSId(modelName.c_str())) Model_setId(model, ex.freeId(modelName).c_str());
    SetCurrentRhsParser(std::move(analyser));
  } catch (const ExportFailure& failure) {
    return fail(failure.reason);
  }
  // The document is written whole into memory and saved beside the target before replacing it, so
  // a full disk keeps the older file and two exports never mix.
  std::unique_ptr<char, void (*)(void*)> text(writeSBMLToString(document.get()), std::free);
  if (SbmlImportStopRequested()) return fail(kSbmlExportStoppedText);
  if (!text) return fail("cannot write " + path);
  const std::string whole = WithFullPrecision(text.get(), model);
  std::string reason;
  if (!SafeSaveBytes(path, whole, &reason)) return fail("cannot write " + path + ": " + reason);
  return true;
}

bool ExportSbmlCommand(const std::string& path, ElementLists& lists, std::string* error) {
  // A command of its own: a Stop that ended an earlier run does not stop it.
  ActiveRunControl().clearSolverStop();
  SyncElementListsWithModel(lists);
  FreeModelProgram();
  ResetParserErrors();
  if (!check_model()) {
    if (error) *error = "Please look at messages";
    return false;
  }
  return ExportSbmlModel(path, lists, error);
}
