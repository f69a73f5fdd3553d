/*
 * Writes reports on the loaded pathway network: HTML pages of compounds consumed only, produced
 * only or all, a tab-separated report, and log listings of X, F and state values. Compound values
 * are read by variable name through GetVariable, and stoichiometry comes from the network
 * matrices. Each row carries the compound's balance and its lists of reactions as substrate and as
 * product. The reaction links are built by writing PathwayLinks.identifier, calling MakeMPWLink
 * and reading the addresses back. Rows are ordered by BubbleSortByKey, ascending by a key that
 * depends on the report kind.
 */
#include "engine/tasks/run_reports.h"
#include "engine/tasks/model_tasks.h"

#include <cctype>
#include <cstring>

#include "core/lang/model_symbols.h"
#include "core/util/messages.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"

namespace {

bool fluxContext() {
  return ModelContext >= 4 && ModelContext <= 7;
}

int odeDimension() {
  return ModelOptions.OdeDimension;
}

// "X[%d]" within the ODE dimension, "X%d" beyond it; V in the flux contexts when asked.
std::string compoundVariable(char family, int c) {
  // For example, with an ODE dimension of 10, c = 3 gives "X[3]" and c = 12 gives "X12".
  char name[32];
  if (c <= odeDimension())
    std::snprintf(name, sizeof name, "%c[%d]", family, c);
  else
    std::snprintf(name, sizeof name, "%c%d", family, c);
  return name;
}

double xValue(int c, bool allowFlux) {
  const bool flux = allowFlux && fluxContext();
  const double value = GetVariable(compoundVariable(flux ? 'V' : 'X', c));
  // A dependent compound beyond the ODE dimension: texts in the old form name it X<c>; a designed
  // model's pool statement assigns the compound's own variable.
  if (!flux && c > odeDimension() && value == 0 && !fluxContext()) return GetVariable(CompoundTextName(c));
  return value;
}
double fValue(int c) {
  return GetVariable(compoundVariable('F', c));
}

const char* compoundName(int c) {
  return Store().PATH->CompoundNames[c];
}
const char* reactionName(int r) {
  return Store().PATH->ReactionNames[r];
}

short stoichiometry(int r, int c) {
  const NetworkMatricesBlock* m = Store().NetworkMatrices.get();
  // A missing matrix or an index outside 1..networkDim reads as 0, so that compound takes no part
  // in the reaction.
  if (!m || !m->Stoichiometric) return 0;
  if (r < 1 || c < 1 || r > Store().networkDim || c > Store().networkDim) return 0;
  return m->Stoichiometric[r][c];
}

int compoundCount() {
  return Store().PATH ? Store().PATH->N2 : 0;
}
int reactionCount() {
  return Store().PATH ? Store().PATH->N1 : 0;
}

void logSortedHeader() {
  LogPrintf("Sorted in acsending order\n");
}

struct CompoundBalance {
  int plus = 0;
  int minus = 0;
  int consumers = 0;
  int producers = 0;
};

// For example, if reaction 1 has -2 and reaction 3 has +1 for the compound, then minus is 2, plus
// is 1, with one consumer and one producer. The report prints this as "+1-2=-1".
CompoundBalance balanceOf(int c) {
  CompoundBalance b;
  for (int r = 1; r <= reactionCount(); ++r) {
    const int s = stoichiometry(r, c);
    if (s < 0) {
      b.minus += -s;
      ++b.consumers;
    } else if (s > 0) {
      b.plus += s;
      ++b.producers;
    }
  }
  return b;
}

// The page name and pathway link of reaction r: its outside-database name without the last five
// characters goes through MakeMPWLink.
void makeReactionLinks(int r) {
  const char* text = Store().PATH->VarnelReactionNames[r];
  const size_t length = std::strlen(text);
  // The identifier drops the last five characters. For example, "ABC12345" becomes "ABC", and a
  // name of five characters or fewer becomes empty.
  const size_t keep = length > 5 ? length - 5 : 0;
  std::snprintf(PathwayLinks.identifier, kLinkTextSize, "%.*s", static_cast<int>(keep), text);
  MakeMPWLink();
}

std::string compoundAddress(int c) {
  return PathwayLinkSettings.pathwayDatabaseHost +
         "/WIT2/MPW/comp-by-name.cgi?name=" + EncodeCompoundName(compoundName(c));
}

// Appends the item to a reaction list unless the list would exceed its capacity, in which case the
// user is shown the reaction and the row goes on without it.
void appendLink(std::string& list, const std::string& item, int r) {
  // When an item does not fit, the list is not cut; only that item is left out after the message.
  if (list.size() + item.size() > kReactionListCapacity) {
    ShowMessage(reactionName(r), list.c_str(), MsgIcon::None, MsgOk | MsgCancel);
    return;
  }
  list += item;
}

void buildLists(int c, bool tab, std::string& substrates, std::string& products) {
  for (int r = 1; r <= reactionCount(); ++r) {
    const int s = stoichiometry(r, c);
    if (s == 0) continue;
    makeReactionLinks(r);
    std::string item = " ";
    // A tab item is the diagram address and the reaction name. An HTML item is two anchors: the
    // diagram page and the pathway page with the reaction's number and IDs.
    if (tab) {
      item += FormatText("%s\t%s", PathwayLinks.diagramAddress, reactionName(r));
    } else {
      item += FormatText(
          "<a href=\"%s.html\" target=_blank>%s</a><a href=\"%s\" target=_blank> ;[%d %s %s]; </a>",
          PathwayLinks.diagramAddress, reactionName(r), PathwayLinks.pathwayPageAddress, r,
          Store().PATH->EColiIDs[r], Store().PATH->TigrSequenceIDs[r]);
    }
    // A negative coefficient files the reaction under substrates, and a positive one under
    // products.
    appendLink(s < 0 ? substrates : products, item, r);
  }
}

enum class HtmlReport { Consumed, Produced, All };

void writeHtmlReport(FILE* file, double t, HtmlReport kind) {
  if (!file || !Store().PATH) return;
  static const char* const kTitles[] = {"Velmora Report (Compounds Consumed only)",
                                        "Velmora Report (Compounds Produced only)", "Velmora Report"};
  // The kind indexes kTitles, so the enum order and the title order must match.
  const char* title = kTitles[static_cast<int>(kind)];
  const bool reportOnly = ActiveRunControl().switches().zeroesReport() != 0;
  std::fprintf(file, "<html><head><title>%s</title></head>", title);
  std::fprintf(file, "<body>");
  const std::string heading = FormatText("<h1>%s</h1>", title);
  std::fprintf(file, "%s Elapsed Time %e<h1>%s</h1>", heading.c_str(), t, Store().PATH->PathwayName);
  std::fprintf(file, "<p><table border><tr>");
  if (reportOnly)
    std::fprintf(file,
                 "<td>ID</td><td>Compound Name</td><td>Balance</td><td>Reactions as "
                 "Substrate</td><td>Reactions as Product</td>");
  else
    std::fprintf(
        file,
        "<td>ID</td><td>X value</td><td>F value</td><td>Compound Name</td><td>Balance</td><td>Reactions as "
        "Substrate</td><td>Reactions as Product</td>");

  const int n = compoundCount();
  std::vector<double> x(n + 1, 0.0), f(n + 1, 0.0);
  // A report-only run reads no values; x and f stay 0 and are not printed.
  if (!reportOnly)
    for (int c = 1; c <= n; ++c) {
      x[c] = xValue(c, kind == HtmlReport::Consumed);
      f[c] = fValue(c);
    }
  std::vector<double> keys;
  std::vector<int> order;
  for (int c = 1; c <= n; ++c) {
    const CompoundBalance b = balanceOf(c);
    double key = 0;
    // Sort keys: the consumer count, the producer count, and then either producers minus consumers
    // (report only) or the X value.
    switch (kind) {
      case HtmlReport::Consumed:
        key = b.consumers;
        break;
      case HtmlReport::Produced:
        key = b.producers;
        break;
      case HtmlReport::All:
        key = reportOnly ? b.producers - b.consumers : x[c];
        break;
    }
    keys.push_back(key);
    order.push_back(c);
  }
  BubbleSortByKey(keys, order);

  for (int c : order) {
    const CompoundBalance b = balanceOf(c);
    // The consumed report skips a compound that any reaction produces, and the produced report
    // skips one that any reaction consumes.
    if (kind == HtmlReport::Consumed && b.plus != 0) continue;
    if (kind == HtmlReport::Produced && b.minus != 0) continue;
    std::string substrates, products;
    buildLists(c, false, substrates, products);
    const std::string cell =
        FormatText("<a href=\"%s\" target=_blank>%s</a>", compoundAddress(c).c_str(), compoundName(c));
    if (reportOnly)
      std::fprintf(file, "<tr><td>[%d]</td><td>%s</td><td>+%d-%d=%d</td><td>%s</td><td>%s</td><tr>\n", c,
                   cell.c_str(), b.plus, b.minus, b.plus - b.minus, substrates.c_str(), products.c_str());
    else if (kind == HtmlReport::All)
      std::fprintf(
          file,
          "<tr><td>[%d]</td><td>%e</td><td>%e</td><td>%s</td><td>+%d-%d=%d</td><td>%s</td><td>%s</td><tr>\n",
          c, x[c], f[c], cell.c_str(), b.plus, b.minus, b.plus - b.minus, substrates.c_str(),
          products.c_str());
    else
      std::fprintf(
          file,
          "<tr><td>%d</td><td>%e</td><td>%e</td><td>%s</td><td>+%d-%d=%d</td><td>%s</td><td>%s</td><tr>\n", c,
          x[c], f[c], cell.c_str(), b.plus, b.minus, b.plus - b.minus, substrates.c_str(), products.c_str());
  }
  std::fprintf(file, "</table></body></html>");
}

}  // namespace

std::string EncodeCompoundName(const char* name) {
  std::string source = name ? name : "";
  const size_t from = source.find("from");
  // Everything from "from" onward is dropped before encoding.
  if (from != std::string::npos) source.resize(from);
  std::string encoded;
  for (char ch : source) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) || ch == '-') {
      encoded += ch;
    } else {
      // Bytes above 127 come out as the 32-bit form of a negative char, as stored links expect.
      const unsigned int code =
          byte > 127 ? static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(ch))) : byte;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%%%x", code);
      encoded += hex;
    }
  }
  return encoded;
}

void BubbleSortByKey(std::vector<double>& keys, std::vector<int>& indexes) {
  const size_t n = keys.size();
  // There are n passes of adjacent swaps, so keys end up ascending. Each swap moves indexes with
  // keys, which needs indexes to be at least as long as keys.
  for (size_t pass = 0; pass < n; ++pass)
    for (size_t j = 0; j + 1 < n; ++j)
      if (keys[j] >= keys[j + 1]) {
        std::swap(keys[j], keys[j + 1]);
        std::swap(indexes[j], indexes[j + 1]);
      }
}

void list_x_values(double /*t*/) {
  // Nothing is listed unless logging is switched on and a pathway is loaded.
  if (!ActiveRunControl().switches().logging() || !Store().PATH) return;
  const int n = compoundCount();
  const bool flux = fluxContext();
  std::vector<double> keys;
  std::vector<int> order;
  for (int c = 1; c <= n; ++c) {
    keys.push_back(xValue(c, true));
    order.push_back(c);
  }
  // In a flux context, entries within the ODE dimension are named after the reaction with the same
  // number.
  auto nameOf = [&](int c) { return flux && c <= odeDimension() ? reactionName(c) : compoundName(c); };
  if (!RunOptions.SortedResults) {
    for (int i = 0; i < n; ++i) LogPrintf("%s=%e;\n", nameOf(order[i]), keys[i]);
    return;
  }
  BubbleSortByKey(keys, order);
  logSortedHeader();
  for (int i = 0; i < n; ++i) {
    const int c = order[i];
    // When sorted, each entry's name form depends on whether it is within the ODE dimension and
    // whether the context is a flux context. Entries beyond the dimension carry the compound name
    // as a trailing comment.
    if (!flux && c <= odeDimension())
      LogPrintf("%s=%e;\n", compoundName(c), keys[i]);
    else if (flux && c <= odeDimension())
      LogPrintf("V[%d]=%e;\n", c, keys[i]);
    else if (!flux)
      LogPrintf("%s=%e;//%s\n", compoundVariable('X', c).c_str(), keys[i], compoundName(c));
    else
      LogPrintf("V%d=%e;//%s\n", c, keys[i], compoundName(c));
  }
}

void list_f_values(double /*t*/) {
  if (!ActiveRunControl().switches().logging() || !Store().PATH) return;
  const int n = compoundCount();
  std::vector<double> keys;
  std::vector<int> order;
  for (int c = 1; c <= n; ++c) {
    keys.push_back(fValue(c));
    order.push_back(c);
  }
  if (RunOptions.SortedResults) {
    BubbleSortByKey(keys, order);
    logSortedHeader();
  }
  for (int i = 0; i < n; ++i) {
    const int c = order[i];
    if (c <= odeDimension())
      LogPrintf("F[%d]=%e;//%s\n", c, keys[i], compoundName(c));
    else
      LogPrintf("F%d=%e;//%s\n", c, keys[i], compoundName(c));
  }
}

void list_variable_values() {
  if (!Store().PATH) return;
  // readAllState fills the whole state array. Entries are read from index 1, matching the compound
  // numbering.
  std::vector<double> x(kStateEntries, 0.0);
  ModelEvaluator().readAllState(x.data());
  // The table ends at 552 whatever the network editor's count says.
  const int n = std::min(EffectiveNetworkCompoundCount(), kMaxDimension);
  std::vector<double> keys;
  std::vector<int> order;
  for (int c = 1; c <= n; ++c) {
    keys.push_back(x[c]);
    order.push_back(c);
  }
  // The sort runs before the logging check; with logging off, nothing is printed in either branch.
  if (RunOptions.SortedResults) {
    BubbleSortByKey(keys, order);
    if (!ActiveRunControl().switches().logging()) return;
    logSortedHeader();
  } else if (!ActiveRunControl().switches().logging()) {
    return;
  }
  for (int i = 0; i < n; ++i) LogPrintf("%s=%e;\n", compoundName(order[i]), keys[i]);
}

void report_consumed(FILE* file, double t) {
  writeHtmlReport(file, t, HtmlReport::Consumed);
}
void report_produced(FILE* file, double t) {
  writeHtmlReport(file, t, HtmlReport::Produced);
}
void report_all(FILE* file, double t) {
  writeHtmlReport(file, t, HtmlReport::All);
}

// The tab report is always sorted by X ascending. It has no header, and each line is the compound
// number, X, F, address, name, plus, minus, balance and the two reaction lists, separated by tabs.
void report_tab(FILE* file, double /*t*/) {
  if (!file || !Store().PATH) return;
  const int n = compoundCount();
  std::vector<double> keys;
  std::vector<int> order;
  std::vector<double> f(n + 1, 0.0);
  for (int c = 1; c <= n; ++c) {
    keys.push_back(xValue(c, false));
    f[c] = fValue(c);
    order.push_back(c);
  }
  BubbleSortByKey(keys, order);
  for (int i = 0; i < n; ++i) {
    const int c = order[i];
    const CompoundBalance b = balanceOf(c);
    std::string substrates, products;
    buildLists(c, true, substrates, products);
    const std::string cell = compoundAddress(c) + "\t" + compoundName(c);
    std::fprintf(file, "%d\t%e\t%e\t%s\t%d\t%d\t%d\t%s\t%s\n", c, keys[i], f[c], cell.c_str(), b.plus,
                 b.minus, b.plus - b.minus, substrates.c_str(), products.c_str());
  }
}
