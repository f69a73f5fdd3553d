/*
 * Searches the model's variables and the network grid's reaction labels, and fills the variables
 * table. FindSymbol and FillVariablesTable both walk the symbol table with ForEachNewestFirst
 * through a fresh ModelVariableFilter. So the count FindSymbol returns is the row
 * FillVariablesTable gives that symbol, as long as nothing changes in between. FindNetworkRow
 * reads only column 0 of the grid it is given.
 */
#include "app/form/find_commands.h"

#include <QString>

#include <unordered_set>
#include <vector>

#include "app/form/general_format.h"
#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/lang/model_tokens.h"

int FindPosition = 0;
// Set here only by FillVariablesTable, to the number of rows it wrote.
int VariablesRowCount = 0;

namespace {
// Lower case by the locale's rules, as the window's texts are compared.
std::string Lower(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toUtf8().toStdString();
}

// The entries every model gets before its texts are read (X, F, V, J and the coefficient tables,
// the optimiser's constraints, the reserved "Tovan[1]") and the built-in functions. An entry counts
// as one of the model's variables when a compiled text uses it or it holds a value.
class ModelVariableFilter {
 public:
  ModelVariableFilter() {
    const ModelReferenceTables& r = ModelReferences();
    for (int i = 0; i < kModelTableSize; ++i) {
      // Each table index adds these four entries and, for m = 0 and 1, four coefficient entries
      // each: twelve per index.
      for (ModelSymbol* s : {r.X[i], r.F[i], r.V[i], r.J[i]}) registered_.insert(s);
      for (int m = 0; m < 2; ++m)
        for (ModelSymbol* s : {r.RX[i][m], r.RJ[i][m], r.CX[i][m], r.CJ[i][m]}) registered_.insert(s);
    }
    for (int i = 0; i <= kConstraintNames; ++i) {
      registered_.insert(r.nleq[i]);
      registered_.insert(r.nlineq[i]);
    }
    registered_.erase(nullptr);
    for (int pass = 0; pass < kParsePasses; ++pass) {
      const ModelInstruction* code = ParserCodeColumn(pass);
      // A pass with no code column is skipped; a column ends at the End opcode or after
      // kParserCodeRows rows.
      for (int k = 0; code && k < kParserCodeRows && code[k].opcode != model_token::End; ++k)
        if (code[k].opcode == model_token::VAR || code[k].opcode == model_token::STORE)
          used_.insert(code[k].symbol);
    }
  }

  bool shows(const ModelSymbol& symbol) const {
    if (symbol.kind != model_token::VAR) return false;
    const bool reserved = registered_.count(&symbol) != 0 || symbol.name == "Tovan[1]";
    // A registered entry holding 0 that no compiled text names stays hidden; the same entry
    // holding 2.5 shows. A VAR symbol outside the set and not named Tovan[1] always shows.
    return !reserved || symbol.Value() != 0.0 || used_.count(&symbol) != 0;
  }

 private:
  std::unordered_set<const ModelSymbol*> registered_, used_;
};
}  // namespace

bool FindTextMatches(const std::string& text, const std::string& search, const FindOptions& options) {
  // Whole word means the full texts are equal: "ab" finds "AB" without match case, but never
  // "abc".
  if (options.wholeWord) return options.matchCase ? text == search : Lower(text) == Lower(search);
  if (options.matchCase) return text.find(search) != std::string::npos;
  return Lower(text).find(Lower(search)) != std::string::npos;
}

int FindSymbol(const std::string& search, int position, const FindOptions& options) {
  int count = 0;
  int hit = 0;
  const ModelVariableFilter filter;
  ModelSymbolTable().ForEachNewestFirst([&](const ModelSymbol& symbol) {
    if (!filter.shows(symbol)) return;
    ++count;
    // Symbols up to position are only counted, and after a hit no more names are tested. With
    // position 3 and the fourth shown symbol matching, the result is 4.
    if (hit || count <= position) return;
    if (FindTextMatches(std::string(symbol.name), search, options)) hit = count;
  });
  return hit;
}

int FindNetworkRow(const std::string& search, int position, const FindOptions& options, const FormGrid& grid,
                   int lastReactionRow) {
  for (int row = position + 1; row <= lastReactionRow && row < grid.rowCount(); ++row)
    if (FindTextMatches(grid.cell(0, row), search, options)) return row;
  return 0;
}

int FillVariablesTable(FormGrid& table) {
  std::vector<const ModelSymbol*> shown;
  const ModelVariableFilter filter;
  ModelSymbolTable().ForEachNewestFirst([&](const ModelSymbol& symbol) {
    if (filter.shows(symbol)) shown.push_back(&symbol);
  });
  const int rows = static_cast<int>(shown.size());
  // Grows to rows + 1 rows and at least two columns, and never shrinks; row 0 is not written.
  if (table.rowCount() < rows + 1) table.resize(std::max(table.columnCount(), 2), rows + 1);
  for (int k = 1; k <= rows; ++k) {
    table.setCell(0, k, std::string(shown[k - 1]->name));
    table.setCell(1, k, FormatG4(shown[k - 1]->Value()));
  }
  VariablesRowCount = rows;
  return rows;
}
