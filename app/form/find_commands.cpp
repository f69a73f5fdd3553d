#include "app/form/find_commands.h"

#include <QString>

#include "app/form/general_format.h"
#include "core/lang/model_symbols.h"

int FindPosition = 0;
int VariablesRowCount = 0;

namespace {
// Lower case by the locale's rules, as the window's texts are compared.
std::string Lower(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLower().toUtf8().toStdString();
}
}  // namespace

bool FindTextMatches(const std::string& text, const std::string& search, const FindOptions& options) {
  if (options.wholeWord) return options.matchCase ? text == search : Lower(text) == Lower(search);
  if (options.matchCase) return text.find(search) != std::string::npos;
  return Lower(text).find(Lower(search)) != std::string::npos;
}

int FindSymbol(const std::string& search, int position, const FindOptions& options) {
  int count = 0;
  int hit = 0;
  ModelSymbolTable().ForEachNewestFirst([&](const ModelSymbol& symbol) {
    ++count;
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
  const int rows = static_cast<int>(ModelSymbolTable().Size());
  if (table.rowCount() < rows + 1) table.resize(std::max(table.columnCount(), 2), rows + 1);
  int k = 0;
  ModelSymbolTable().ForEachNewestFirst([&](const ModelSymbol& symbol) {
    ++k;
    table.setCell(0, k, std::string(symbol.name));
    table.setCell(1, k, FormatG4(symbol.Value()));
  });
  VariablesRowCount = k;
  return k;
}
