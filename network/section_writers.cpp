#include "network/section_writers.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/tasks/model_tasks.h"
#include "network/rate_law_catalogue.h"

namespace {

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
    if (letter) names.emplace(letter, path.CompoundNames[c]);
  }
}

std::string catalogueLaw(int reaction, int mechanism) {
  const RateLawCatalogueRecord* catalogue = RateLawCatalogue();
  if (!catalogue || mechanism < 0 || mechanism >= kCatalogueEntries) return {};
  const PathBlock& path = *Store().PATH;
  const std::string rate = FormatText("V[%d]", reaction);
  const int elementary = CatalogueElementaryCount(mechanism);
  const int kinetic = CatalogueKineticCount(mechanism);
  std::map<std::string, std::string> letters;
  mapLetters(reaction, letters);

  std::map<std::string, std::string> elementaryNames = letters;
  elementaryNames["Et"] = FormatText("Etr%d", reaction);
  for (int k = 1; k <= elementary; ++k)
    elementaryNames[FormatText("K%d", k)] = FormatText("k%dr%d", k, reaction);
  elementaryNames["VE"] = rate;

  std::map<std::string, std::string> kineticNames = letters;
  for (int k = 1; k <= kinetic; ++k) {
    const char* name = catalogue->KineticConstantNames[k][mechanism];
    if (*name) kineticNames[name] = FormatText("%sr%d", name, reaction);
  }
  kineticNames["VK2"] = rate;
  kineticNames["VK"] = rate;

  switch (path.MechanismRateLaw[reaction]) {
    case 0:
      return ReplaceWholeNames(catalogue->ElementaryRateLaw[mechanism], elementaryNames);
    case 1:
      return ReplaceWholeNames(catalogue->KineticRateLaw[mechanism], kineticNames);
    case 2: {
      // The kinetic constants from the reaction's elementary ones, then the law in kinetic constants.
      std::map<std::string, std::string> via = elementaryNames;
      for (const auto& [from, to] : kineticNames)
        if (from != "VK" && from != "VK2") via[from] = to;
      return ReplaceWholeNames(catalogue->KineticViaElementary[mechanism], via) +
             ReplaceWholeNames(catalogue->KineticRateLaw[mechanism], kineticNames);
    }
    default:
      return {};
  }
}

}  // namespace

std::string RateLawText(int i, const double* X, double* estimate) {
  const PathBlock& path = *Store().PATH;
  const DesignerTablesBlock& tables = *Store().DesignerTables;
  const int m = path.MechanismIndex[i];
  if (path.UseUserLaw[i] == 1) return FormatText("V[%d]=%s;\n", i, path.UserLaws[i].Formula);
  if (m == 2) {
    std::string text = FormatText("V[%d]=Vm%d", i, i);
    double value = tables.DesignerRateConstants[i];
    for (int j = 1; j <= path.N2; ++j) {
      if (coefficient(i, j) >= 0) continue;
      text += FormatText("*%s/(%s+%s)", path.CompoundNames[j], MichaelisConstantName(j, i).c_str(),
                         path.CompoundNames[j]);
      value *= X[j];
    }
    if (estimate) *estimate = value;
    return text + ";\n";
  }
  if (m > 2) return catalogueLaw(i, m);
  if (m < 0) return {};
  // Mass action: a substrate appears as often as its coefficient says.
  std::string text = FormatText("V[%d]=k%d", i, i);
  double value = tables.DesignerRateConstants[i];
  for (int j = 1; j <= path.N2; ++j) {
    const int s = coefficient(i, j);
    if (s >= 0) continue;
    for (int t = 0; t < -s; ++t) text += FormatText("*%s", path.CompoundNames[j]);
    value *= X[j];
  }
  if (estimate) *estimate = value;
  return text + ";\n";
}

void WriteRateLaws(DesignerWork& w, int compounds, int reactions, const double* X) {
  const PathBlock& path = *Store().PATH;
  w.work += "<?NB?><?Rate Laws?>\n";
  if (ModelVariant == 4) {
    w.work += "<?NB?><?Initial concentration?>\n";
    for (int k = 1; k <= compounds; ++k) {
      if (k <= IndependentCount)
        Appendf(w.work, "%s=X[%d];\n", path.CompoundNames[k], k);
      else
        Appendf(w.work, "%s=X%d;\n", path.CompoundNames[k], k);
    }
    w.work += "<?NE?><?Initial concentration?>\n";
    w.work += Store().text(CommentsSlot(0));
    w.work += ";\n";
  }
  for (int i = 1; i <= reactions; ++i) {
    double estimate = 0;
    const std::string law = RateLawText(i, X, &estimate);
    w.work += law;
    const int m = path.MechanismIndex[i];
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
    if (rates) rates[i] = rate;
    DebugLogPrintf("%s=%e; \n", logLine.c_str(), rate);
  }
  for (int i = 1; i <= compounds; ++i)
    DebugLogPrintf("%s%d%s%e; %s=%e;\n", "F[", i, "]=", rates ? rates[i] : 0.0, path.CompoundNames[i], X[i]);
  w.work += "<?NE?><?Differential Equations?>\n<?NB?><?Explicit Functions?>\n<?NE?><?Explicit Functions?>\n";
}
