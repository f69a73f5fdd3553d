/*
 * Builds the text sections of a designer-written model from the network: one rate law per
 * reaction, one differential equation per compound, and definitions for the constants the laws
 * use. ReactionRateLaw chooses the law: a user formula, a Michaelis-Menten product for mechanism
 * 2, a catalogue law renamed to the reaction's own compounds and constants, or mass action.
 * WriteRateLaws and WriteDifferentialEquations append marked blocks to the DesignerWork text.
 * Alongside, they compute estimates from X and the designer's rate constants for the debug log.
 * RateLawConstantDefinitions collects each law's constants once and gives each a value from the
 * model, the designer tables or a random default.
 */
#include "network/section_writers.h"

#include <cmath>
#include <cstdlib>
#include <cctype>
#include <map>
#include <set>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "engine/tasks/model_tasks.h"
#include "core/lang/model_symbols.h"
#include "network/rate_law_catalogue.h"

namespace {

// Row reaction, column compound of the stoichiometric matrix; a negative value means a substrate.
short coefficient(int reaction, int compound) {
  return Store().NetworkMatrices->Stoichiometric[reaction][compound];
}

// The generic letters of the catalogue's texts mapped to the reaction's compounds: substrates get
// A, B, C and products P, Q, R by their rank, a Cleland index overriding the rank; the first
// compound that claims a letter keeps it.
void mapLetters(int reaction, std::map<std::string, std::string>& names) {
  static const char* const kSubstrate[] = {"A", "B", "C"};
  static const char* const kProduct[] = {"P", "Q", "R"};
  const PathBlock& path = *Store().PATH;
  int substrates = 0, products = 0;
  for (int c = 1; c <= path.N2; ++c) {
    const short s = coefficient(reaction, c);
    if (s == 0) continue;
    const int cleland = Store().NetworkMatrices->ClelandIndexes[reaction][c];
    const char* letter = nullptr;
    // Example: substrates at compounds 4 and 7 without Cleland indexes get A and B, but if
    // compound 7 had index -1 it would claim A after compound 4 already holds it and get no
    // letter; a fourth substrate without an index gets none either.
    if (s < 0) {
      ++substrates;
      if (cleland >= -3 && cleland <= -1)
        letter = kSubstrate[-cleland - 1];
      else if (substrates <= 3)
        letter = kSubstrate[substrates - 1];
    } else {
      ++products;
      if (cleland >= 1 && cleland <= 3)
        letter = kProduct[cleland - 1];
      else if (products <= 3)
        letter = kProduct[products - 1];
    }
    // emplace keeps an existing entry, so a later compound that claims a taken letter is dropped.
    if (letter) names.emplace(letter, CompoundTextName(c));
  }
}

bool nameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool nameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The names a law text uses before (or without) assigning them, in order of first use: its
// constants. Indexed names ("V[1]") and the language's functions are not constants.
std::vector<std::string> freeNames(const std::string& text) {
  // Function names are skipped so that a call like exp(x) is not taken for a constant.
  static const std::set<std::string> kFunctions = {"sin",  "cos",   "atan", "ln",   "log",  "exp",
                                                   "sqrt", "log10", "fabs", "abs",  "sign", "floor",
                                                   "ceil", "tan",   "acos", "asin", "pow"};
  std::vector<std::string> names;
  std::set<std::string> assigned, seen;
  std::size_t statement = 0;
  // Each ';'-separated statement is scanned; the text left of its first '=' is the assigned name,
  // and only the right side is searched.
  while (statement < text.size()) {
    std::size_t end = text.find(';', statement);
    if (end == std::string::npos) end = text.size();
    const std::string s = text.substr(statement, end - statement);
    statement = end + 1;
    const std::size_t eq = s.find('=');
    std::string left;
    std::size_t from = 0;
    if (eq != std::string::npos) {
      left = s.substr(0, eq);
      left.erase(0, left.find_first_not_of(" \n\t"));
      left.erase(left.find_last_not_of(" \n\t") + 1);
      from = eq + 1;
    }
    for (std::size_t i = from; i < s.size();) {
      // A token that starts with a digit or '.' is skipped together with the letters, digits and
      // dots that follow, so "1e5" or "2.5" yields no name.
      if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.') {
        while (i < s.size() && (nameChar(s[i]) || s[i] == '.')) ++i;  // a number, exponent included
        continue;
      }
      if (!nameStart(s[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && nameChar(s[j])) ++j;
      const std::string name = s.substr(i, j - i);
      const bool indexed = j < s.size() && s[j] == '[';
      i = j;
      // A name is kept only on first sight and only if no earlier statement assigned it; the left
      // side is recorded after its own right side, so "K=K*2" still counts K as free.
      if (indexed || kFunctions.count(name) || assigned.count(name) || !seen.insert(name).second) continue;
      names.push_back(name);
    }
    if (!left.empty()) assigned.insert(left);
  }
  return names;
}

// The catalogue law of a reaction in its rate-law form, with every generic name made the
// reaction's own: the letters become its compounds, "K<j>" its elementary constant k<j>r<i>, "Et"
// Etr<i>, every other constant <name>r<i>, and "VE", "VK", "VK2" its rate V[i].
RateLaw catalogueLaw(int reaction, int mechanism) {
  const RateLawCatalogueRecord* catalogue = RateLawCatalogue();
  const PathBlock& path = *Store().PATH;
  RateLaw law;
  int form = path.MechanismRateLaw[reaction];
  const bool hasElementary = catalogue->ElementaryRateLaw[mechanism][0] != '\0';
  const bool hasVia = catalogue->KineticViaElementary[mechanism][0] != '\0';
  // A form outside 0..2, or one whose catalogue text is empty, falls back to form 1, the law in
  // kinetic constants, with a note.
  if ((form == 0 && !hasElementary) || (form == 2 && !hasVia) || form < 0 || form > 2) {
    law.note = FormatText(
        "Reaction %d (%s): mechanism %d has no rate law in the chosen form %d; its law in kinetic constants "
        "is used\n",
        reaction, path.ReactionNames[reaction], mechanism, form);
    form = 1;
  }
  std::string text;
  // Form 2 puts the via-elementary text in front of the kinetic law.
  if (form == 0)
    text = catalogue->ElementaryRateLaw[mechanism];
  else if (form == 1)
    text = catalogue->KineticRateLaw[mechanism];
  else
    text = std::string(catalogue->KineticViaElementary[mechanism]) + catalogue->KineticRateLaw[mechanism];
  // The one-line mass-action text has no terminator of its own.
  if (!text.empty() && text.back() != '\n' && text.back() != ';') text += ";\n";

  std::map<std::string, std::string> names;
  mapLetters(reaction, names);
  // A modifier is the second substrate-side species.
  if (names.count("B")) names.emplace("M", names["B"]);
  // The compound names are remembered so that they can be excluded from the constants after
  // renaming.
  std::set<std::string> compounds;
  for (const auto& [letter, compound] : names) compounds.insert(compound);
  const std::string rate = FormatText("V[%d]", reaction);
  // VE, VK and VK2 all become the reaction's rate, for example V[5] for reaction 5.
  names["VE"] = names["VK"] = names["VK2"] = rate;
  names["Et"] = FormatText("Etr%d", reaction);
  // Each remaining free name gets a per-reaction name: for reaction 5, "K2" becomes "k2r5" and
  // "Km" becomes "Kmr5"; a species letter the reaction has no compound for is renamed as a
  // constant, with a note.
  for (const std::string& name : freeNames(text)) {
    if (names.count(name)) continue;
    if (name.size() == 1 && std::string("ABCPQRM").find(name[0]) != std::string::npos)
      law.note += FormatText(
          "Reaction %d (%s): mechanism %d names a species %s the reaction does not have; it is the constant "
          "%sr%d\n",
          reaction, path.ReactionNames[reaction], mechanism, name.c_str(), name.c_str(), reaction);
    if (name.size() > 1 && name[0] == 'K' && name.find_first_not_of("0123456789", 1) == std::string::npos)
      names[name] = FormatText("k%sr%d", name.c_str() + 1, reaction);
    else
      names[name] = FormatText("%sr%d", name.c_str(), reaction);
  }
  // After renaming, the free names that are not compounds are the law's constants; V[i] is never
  // among them because indexed names are never free.
  law.text = ReplaceWholeNames(text, names);
  for (const std::string& name : freeNames(law.text))
    if (!compounds.count(name)) law.constants.push_back(name);
  return law;
}

}  // namespace

RateLaw ReactionRateLaw(int i, const double* X, double* estimate) {
  const PathBlock& path = *Store().PATH;
  const DesignerTablesBlock& tables = *Store().DesignerTables;
  const int m = path.MechanismIndex[i];
  RateLaw law;
  // A user formula replaces everything and sets no estimate.
  if (path.UseUserLaw[i] == 1) {
    law.text = FormatText("V[%d]=%s;\n", i, path.UserLaws[i].Formula);
    return law;
  }
  // For each substrate, counted once whatever its coefficient, the law gains S/(Km+S), while the
  // estimate multiplies the rate constant by that substrate's X value and leaves the Michaelis
  // term out.
  if (m == 2) {
    law.text = FormatText("V[%d]=Vm%d", i, i);
    double value = tables.DesignerRateConstants[i];
    for (int j = 1; j <= path.N2; ++j) {
      if (coefficient(i, j) >= 0) continue;
      law.text += FormatText("*%s/(%s+%s)", CompoundTextName(j), MichaelisConstantName(j, i).c_str(),
                             CompoundTextName(j));
      value *= X[j];
    }
    if (estimate) *estimate = value;
    law.text += ";\n";
    return law;
  }
  // Mechanisms from 3 up to kCatalogueFilled-1 use the catalogue when it is loaded; without it
  // they fall through to mass action with no note, as mechanisms 0 and 1 do.
  if (m > 2 && m < kCatalogueFilled && RateLawCatalogue()) return catalogueLaw(i, m);
  if (m < 0 || m >= kCatalogueFilled) {
    // Mass action stands in for a mechanism the catalogue has no law for; its constant k<i> is
    // defined with the others only where the kinetic-parameter block does not define it.
    law.note =
        FormatText("Reaction %d (%s): mechanism %d has no rate law in the catalogue; mass action is used\n",
                   i, path.ReactionNames[i], m);
    // Only mechanisms at or past kCatalogueFilled get k<i> listed as a constant here; negative
    // ones get none.
    if (m >= 2) law.constants.push_back(FormatText("k%d", i));
  }
  // Mass action: a substrate appears as often as its coefficient says.
  law.text = FormatText("V[%d]=k%d", i, i);
  double value = tables.DesignerRateConstants[i];
  for (int j = 1; j <= path.N2; ++j) {
    const int s = coefficient(i, j);
    if (s >= 0) continue;
    for (int t = 0; t < -s; ++t) law.text += FormatText("*%s", CompoundTextName(j));
    value *= X[j];
  }
  if (estimate) *estimate = value;
  law.text += ";\n";
  return law;
}

std::string RateLawText(int i, const double* X, double* estimate) {
  return ReactionRateLaw(i, X, estimate).text;
}

void WriteRateLaws(DesignerWork& w, int compounds, int reactions, const double* X) {
  const PathBlock& path = *Store().PATH;
  w.work += "<?NB?><?Rate Laws?>\n";
  // Variant 4 first binds each compound name to its value, X[k] for the first IndependentCount
  // compounds and X<k> for the rest, then appends the text of the first comments slot.
  if (ModelVariant == 4) {
    w.work += "<?NB?><?Initial concentration?>\n";
    for (int k = 1; k <= compounds; ++k) {
      if (k <= IndependentCount)
        Appendf(w.work, "%s=X[%d];\n", CompoundTextName(k), k);
      else
        Appendf(w.work, "%s=X%d;\n", CompoundTextName(k), k);
    }
    w.work += "<?NE?><?Initial concentration?>\n";
    w.work += Store().text(CommentsSlot(0));
    w.work += ";\n";
  }
  for (int i = 1; i <= reactions; ++i) {
    double estimate = 0;
    const RateLaw rateLaw = ReactionRateLaw(i, X, &estimate);
    const std::string& law = rateLaw.text;
    if (!rateLaw.note.empty()) LogPrintf("%s", rateLaw.note.c_str());
    w.work += law;
    const int m = path.MechanismIndex[i];
    // Only mass-action laws (mechanisms 0 and 1) are logged with their estimate, written as the
    // law without its last two characters, followed by "=value".
    if (MessageLoggingOn() && path.UseUserLaw[i] != 1 && (m == 0 || m == 1) && !law.empty())
      DebugLogPrintf("%.*s=%e; \n", static_cast<int>(law.size() > 2 ? law.size() - 2 : 0), law.c_str(),
                     estimate);
  }
  w.work += "<?NE?><?Rate Laws?>\n";
}

void WriteDifferentialEquations(DesignerWork& w, int reactions, int compounds, const double* X,
                                double* rates) {
  const PathBlock& path = *Store().PATH;
  const DesignerTablesBlock& tables = *Store().DesignerTables;
  if (w.writeSections) {
    DebugLogPrintf("%s %d %s %d \n", "Reactions ", reactions, " Substrates ", compounds);
    DebugLogPrintf("%s %d \n", "Total Independent Equations", IndependentCount);
  }
  w.work += "<?NB?><?Differential Equations?>\n";
  // Each compound's balance adds +V[j] or -V[j] for every nonzero coefficient, with the magnitude
  // appended when it is not 1 (three decimals for products, a whole number for substrates);
  // coefficients +1 in reaction 2 and -2 in reaction 4 give "F[i]=V[2]-V[4]*2;".
  for (int i = 1; i <= compounds; ++i) {
    std::string line = FormatText("//for %s\nF[%d]=", path.CompoundNames[i], i);
    std::string logLine = line;
    double rate = 0;
    bool first = true;
    for (int j = 1; j <= reactions; ++j) {
      const double c = coefficient(j, i);
      if (std::fabs(c) < 1e-20) continue;
      const double s = c / std::fabs(c);
      const char* prefix = s > 0 ? (first ? "V[" : "+V[") : "-V[";
      Appendf(line, "%s%d]", prefix, j);
      Appendf(logLine, "%s%d]", s > 0 ? "+V[" : "-V[", j);
      if (std::fabs(c) != 1) {
        if (s > 0) {
          Appendf(line, "*%3.3f", std::fabs(c));
          Appendf(logLine, "*%3.3f", std::fabs(c));
        } else {
          Appendf(line, "*%1.0f", std::fabs(c));
          Appendf(logLine, "*%1.0f", std::fabs(c));
        }
      }
      first = false;
      // The estimated rate multiplies each substrate's X value by its coefficient's magnitude
      // instead of raising it to a power: -2 with X=3 contributes 6.
      double p = 1.0;
      for (int m = 1; m <= compounds; ++m) {
        const double cm = coefficient(j, m);
        if (cm < 0) p *= X[m] * std::fabs(cm);
      }
      rate += s * tables.DesignerRateConstants[j] * p;
    }
    // A compound in no reaction does not change: its balance is an explicit zero.
    if (first) line += "0.0";
    line += ";\n";
    w.work += line;
    // rates may be null; the log below then prints 0.0 for every F.
    if (rates) rates[i] = rate;
    DebugLogPrintf("%s=%e; \n", logLine.c_str(), rate);
  }
  for (int i = 1; i <= compounds; ++i)
    DebugLogPrintf("%s%d%s%e; %s=%e;\n", "F[", i, "]=", rates ? rates[i] : 0.0, path.CompoundNames[i], X[i]);
  w.work += "<?NE?><?Differential Equations?>\n<?NB?><?Explicit Functions?>\n<?NE?><?Explicit Functions?>\n";
}

namespace {

// The value a law constant of reaction i starts with: the model's own value when it has one, else
// the designer's table entry the name stands for, else a random default; `fromModel` tells which.
double lawConstantValue(int i, const std::string& name, bool& fromModel) {
  const PathBlock& path = *Store().PATH;
  // A model value of exactly zero counts as absent, so the name is then looked up in the tables.
  double value = GetVariable(name);
  fromModel = value != 0;
  if (fromModel) return value;
  const int m = path.MechanismIndex[i];
  const std::string suffix = FormatText("r%d", i);
  if (name == FormatText("k%d", i)) value = Store().DesignerTables->DesignerRateConstants[i];
  if (name == "Et" + suffix) value = path.EnzymeConcentration[i];
  // Elementary constants k<j>r<i> map to column j; each loop stops once a nonzero value is found,
  // so the first match wins.
  for (int j = 1; j < kConstantsPerReaction && value == 0; ++j)
    if (name == FormatText("k%d", j) + suffix) value = path.ElementaryConstants[i][j];
  const RateLawCatalogueRecord* catalogue = RateLawCatalogue();
  // Kinetic constant names come from the catalogue entry of the reaction's mechanism with r<i>
  // added, and each maps to the reaction's kinetic constant of the same index.
  if (catalogue && m >= 0 && m < kCatalogueEntries)
    for (int j = 1; j <= std::min(CatalogueKineticCount(m), kConstantsPerReaction) && value == 0; ++j)
      if (catalogue->KineticConstantNames[j][m][0] && name == catalogue->KineticConstantNames[j][m] + suffix)
        value = path.KineticConstants[i][j];
  return value != 0 ? value : DesignerRandom();
}

}  // namespace

std::string RateLawConstantDefinitions() {
  const PathBlock& path = *Store().PATH;
  // The zero X only feeds the estimate, which is discarded; only the constants list is used.
  std::vector<double> X(static_cast<std::size_t>(kTableSize), 0.0);
  std::set<std::string> defined;
  std::string lines;
  for (int i = 1; i <= path.N1; ++i) {
    for (const std::string& name : ReactionRateLaw(i, X.data()).constants) {
      // A name shared by several reactions is defined once, with the value and comment of the
      // first reaction that lists it.
      if (!defined.insert(name).second) continue;
      bool fromModel = false;
      const double value = lawConstantValue(i, name, fromModel);
      const std::string text = ShortestNumberText(value);
      if (!fromModel)
        LogPrintf("Reaction %d (%s): %s has no value in the model; %s is used\n", i, path.ReactionNames[i],
                  name.c_str(), text.c_str());
      Appendf(lines, "%s=%s;//%s\n", name.c_str(), text.c_str(), path.ReactionNames[i]);
    }
  }
  return lines;
}
