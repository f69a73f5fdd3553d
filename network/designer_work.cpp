#include "network/designer_work.h"

#include <cctype>
#include <cstdarg>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/tasks/model_tasks.h"
#include "network/rate_law_catalogue.h"

int DesignerRandomSeed = -1;

double DesignerRandom() {
  return random_uniform(DesignerRandomSeed) + 1.0;
}

namespace {
double missingConstant(int type) {
  if (type == 2) return DesignerRandom() * 1e-5;
  if (type == 6) return 1.0;
  if (type == 0 || type == 1 || type == 3 || type == 5 || type < 0) return DesignerRandom();
  return 0.0;
}

// Unlike missingConstant, types 5 and negative types get 0 here.
double missingElementary(int type) {
  if (type == 0 || type == 1 || type == 3) return DesignerRandom();
  if (type == 2) return DesignerRandom() * 1e-5;
  if (type == 6) return 1.0;
  return 0.0;
}

bool nameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
}  // namespace

std::string ReplaceWholeNames(const std::string& text, const std::map<std::string, std::string>& names) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    // A digit, or a '.' followed by a digit, starts a number: in "2.5e-3*x" the run "2.5e-3" is
    // copied as it is and "x" is then looked up as a name.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      // A number, exponent included, is copied whole so "1e5" never shows a name "e5".
      std::size_t j = i;
      while (j < n && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
      if (j < n && (text[j] == 'e' || text[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) {
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        }
      }
      out.append(text, i, j - i);
      i = j;
      continue;
    }
    if (!nameChar(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && nameChar(text[j])) ++j;
    if (j < n && text[j] == '[') {
      std::size_t k = j + 1;
      while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
      // The index joins the name only with at least one digit and a closing bracket; "X[]" or
      // "X[i]" looks up "X" alone and copies the brackets as they are.
      if (k > j + 1 && k < n && text[k] == ']') j = k + 1;
    }
    const std::string name = text.substr(i, j - i);
    const auto found = names.find(name);
    out += found == names.end() ? name : found->second;
    i = j;
  }
  return out;
}

std::string WithoutGeneratedBlock(const std::string& text, const std::string& name) {
  const std::string begin = "<?NB?><?" + name + "?>";
  const std::string end = "<?NE?><?" + name + "?>";
  std::string out = text;
  for (std::size_t from = 0;;) {
    const std::size_t b = out.find(begin, from);
    if (b == std::string::npos) break;
    const std::size_t e = out.find(end, b + begin.size());
    if (e == std::string::npos) break;
    std::size_t stop = e + end.size();
    // Also drops the line break after the end marker so no empty line is left where the block was.
    if (stop < out.size() && out[stop] == '\n') ++stop;
    out.erase(b, stop - b);
    // After the erase the following text starts at b, so a block directly after the removed one is
    // found too.
    from = b;
  }
  return out;
}

void Appendf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The length pass consumes a va_list, so it runs on a copy and args stays fresh for the writing
  // pass; the extra byte holds vsnprintf's terminating null, which the last resize trims off, and
  // an empty result or a format error appends nothing.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, args);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(args);
}

int ReadWorkFileLine(FILE* file, char* buffer, int size) {
  if (!file || !buffer || size <= 0) return 0;
  int count = 0;
  while (count < size - 1) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    // The characters after '#' on that line stay unread in the file.
    if (c == '#') {
      buffer[0] = '\0';
      return 0;
    }
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  return count;
}

void FillDesignerConstants() {
  PathBlock& path = *Store().PATH;
  DesignerTablesBlock& tables = *Store().DesignerTables;
  short** S = Store().NetworkMatrices->Stoichiometric;
  for (int i = 1; i <= path.N1; ++i) {
    bool empty = true;
    // A reaction is empty when each of its stoichiometric entries over the N2 compounds is 0; the
    // flag slot at kConstantsPerReaction marks it.
    for (int c = 1; c <= path.N2 && empty; ++c) empty = S[i][c] == 0;
    if (empty) path.ElementaryConstants[i][kConstantsPerReaction] = 1.0f;
  }
  DebugLogPrintf("\nRate Constants\n");
  for (int k = 1; k <= path.N1 + 2; ++k) {
    double value = GetVariable(FormatText("k%d", k));
    // The check reads the flag slot, so a reaction flagged before this call (the dialog's
    // knockout) also gets k 0; k(N1+1) and k(N1+2) are never zeroed this way.
    if (k <= path.N1 && path.ElementaryConstants[k][kConstantsPerReaction] == 1.0f)
      value = 0;
    else if (value == 0)
      value = missingConstant(ModelVariant);
    tables.DesignerRateConstants[k] = value;
  }
  for (int i = 1; i <= path.N1; ++i) {
    const int m = path.MechanismIndex[i];
    // Capping at kConstantsPerReaction - 1 keeps this loop off the flag slot.
    const int elementary = std::min(CatalogueElementaryCount(m), kConstantsPerReaction - 1);
    for (int j = 1; j <= elementary; ++j) {
      double value = GetVariable(FormatText("k%dr%d", j, i));
      if (value == 0) value = missingElementary(ModelVariant);
      path.ElementaryConstants[i][j] = static_cast<float>(value);
    }
    const int kinetic = std::min(CatalogueKineticCount(m), kConstantsPerReaction);
    for (int j = 1; j <= kinetic; ++j) {
      double value = GetVariable(RateLawCatalogue()->KineticConstantNames[j][m]);
      if (value == 0) value = DesignerRandom();
      path.KineticConstants[i][j] = static_cast<float>(value);
    }
  }
}
