#pragma once
// The model file's writing and reading primitives, shared by the item table and the section files
// (model_file_items.h). Only the model file's own sources include this.

#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "core/store/model_store.h"
#include "core/store/text_scanner.h"

class ModelWriter {
 public:
  explicit ModelWriter(FILE* file) : f_(file) {}
  bool ok() const { return ok_; }

  void put(const char* text) {
    if (ok_ && std::fputs(text, f_) == EOF) ok_ = false;
  }
  void print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok_) return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(f_, format, args) < 0) ok_ = false;
    va_end(args);
  }

  // A text between a line "#" and a closing line; "\r\n" is written as "\n".
  void text(const char* body, const char* closing = "#\n");

  template <typename T>
  void intList(const T* values, int count, const char* separator) {
    put("#");
    for (int i = 1; i <= count; ++i) print("%d%s", static_cast<int>(values[i]), separator);
    put("\n");
  }
  template <typename T>
  void realList(const T* values, int count, const char* separator) {
    put("#");
    for (int i = 1; i <= count; ++i) print("%e%s", static_cast<double>(values[i]), separator);
    put("\n");
  }
  template <std::size_t N>
  void nameLines(const char (*names)[N], int count) {
    for (int i = 1; i <= count; ++i) print("#%s\n", names[i]);
  }
  template <typename T>
  void triples(T** matrix, int rows, int columns, const char* terminator) {
    put("#");
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c)
        if (matrix[r][c] != 0) print("%d %d %d\n", r, c, static_cast<int>(matrix[r][c]));
    put(terminator);
  }
  void counts(int n1, int n2) { print("#%d %d\n", n1, n2); }
  // A flux constraint's three flags and values.
  void constraintValue(const FluxConstraint& k) {
    print("%d %e  %d %e  %d %e", k.UseEqual, k.Equal, k.UseLower, k.Lower, k.UseUpper, k.Upper);
  }
  void constraint(const FluxConstraint& k) {
    put("#");
    constraintValue(k);
    put("\n");
  }

 private:
  FILE* f_;
  bool ok_ = true;
};

// Reals read into single-precision fields: beyond the float range the result is an infinity (a
// plain conversion would be undefined there).
inline float ToFloat(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(value);
}

// Values of the file that the store cannot take are cut or skipped; each is logged once here.
class ModelReader {
 public:
  explicit ModelReader(FILE* file) : file_(file), in_(file) {}

  // ---- version ----
  bool v5 = false, v6 = false, v7 = false, v8 = false, v9 = false, v10 = false;
  bool star = false;
  int adjustments = 0;
  // The store was made just before this read (open_model), so every field reads zero: texts this
  // read has not written are known empty and are neither emptied nor measured. Each would touch a
  // page of its own (a text slot holds half a megabyte, a rate law 14 KB) that the model never uses.
  bool blankStore = false;
  // Whether a table is written by its own section only while a file is read. In a blank store the
  // zero values and empty names of such a table are there already; writing them would only touch
  // pages (each first touch a page fault) that a model without those values never uses.
  enum class Table { Shared, Own };

  // ---- what the head and the fit-parameter count set for the items after them ----
  int rows = 0, columns = 0, odeDimension = 0;
  int fitCount = 0, namesCount = 0;

  FILE* file_;
  TextScanner in_;

  // ---- primitives ----
  bool skip() { return in_.skipTo('#'); }
  bool atEnd() { return in_.lastSkipHitEnd(); }
  // Whether a zero or an empty name needs no writing into the table.
  bool keptBlank(Table which) const { return which == Table::Own && blankStore; }

  void adjust(const std::string& what);

  template <typename T>
  bool intValue(T& field) {
    int value;
    if (!skip() || !in_.readInt(value)) return false;
    field = static_cast<T>(value);
    return true;
  }
  bool realValue(double& field) {
    double value;
    if (!skip() || !in_.readDouble(value)) return false;
    field = value;
    return true;
  }
  // A value longer than its field is cut, and the cut is logged as for texts.
  void toField(char* field, std::size_t capacity, const std::string& value, bool longer = false);
  // A line value cut to the field; false when there was none. An empty value is not written where
  // the field is known empty already.
  bool lineValue(char* field, std::size_t capacity, bool knownEmpty = false) {
    std::string value;
    if (!skip() || !in_.readLineValue(value)) return false;
    if (!value.empty() || !knownEmpty) toField(field, capacity, value, lineGoesOn(value));
    return true;
  }
  template <std::size_t N>
  bool lineValue(char (&field)[N]) {
    return lineValue(field, N);
  }
  // A line value whose writer added one blank.
  bool lineValueWithBlank(char* field, std::size_t capacity) {
    std::string value;
    if (!skip() || !in_.readLineValue(value)) return false;
    const bool longer = lineGoesOn(value);
    if (!value.empty() && value.back() == ' ') value.pop_back();
    toField(field, capacity, value, longer);
    return true;
  }
  // Whether readLineValue stopped at its length limit inside a longer line.
  bool lineGoesOn(const std::string& value) {
    if (value.size() < kLineValueLimit) return false;
    const int next = in_.get();
    in_.unget(next);
    return next != '\n' && next != '\r' && next != EOF;
  }
  // A rate law with a NUL byte would end silently where the byte stands: the law is refused (left
  // empty) and the log names it and the byte's position (1-based).
  void rateLaw(char (&field)[kNameSize], const std::string& formula, const std::string& where,
               bool longer = false);
  template <std::size_t N>
  void nameLines(char (*table)[N], int keep, int inFile, Table which = Table::Shared) {
    for (int i = 1; i <= inFile && !atEnd(); ++i) {
      if (i <= keep) {
        lineValue(table[i], N, keptBlank(which));
      } else {
        std::string dropped;
        if (skip()) in_.readLineValue(dropped);
      }
    }
  }
  template <typename T>
  void intList(T* table, int count, Table which = Table::Shared) {
    if (!skip()) return;
    for (int i = 1; i <= count; ++i) {
      int value;
      if (!in_.readInt(value)) return;
      if (value != 0 || !keptBlank(which)) table[i] = static_cast<T>(value);
    }
  }
  template <typename T>
  void realList(T* table, int count, Table which = Table::Shared) {
    if (!skip()) return;
    for (int i = 1; i <= count; ++i) {
      double read;
      if (!in_.readDouble(read)) return;
      T value;
      if constexpr (std::is_same_v<T, float>)
        value = ToFloat(read);
      else
        value = read;
      // Only +0 is what a blank store holds; -0 is written.
      if (value != 0 || std::signbit(value) || !keptBlank(which)) table[i] = value;
    }
  }

  // Counts of a network block; a count above the dimension is reduced with the box the user knows.
  void blockCounts(int32_t& n1, int32_t& n2, const char* name, int& fileN1, int& fileN2);
  int boundedCount(int value, const char* name);
  int dimensionLimit() const;

  // Triples "%d %d %value" up to the terminator; cells outside the block's counts are skipped. A
  // cell given more than once keeps its last value and is reported: the list is read to its
  // terminator even past rows x columns triples, so repeats never push real cells out of it.
  template <typename T>
  void triples(T** matrix, int rows, int columns, const char* what, bool clelandRule) {
    if (!skip()) return;
    int skipped = 0;
    long long repeated = 0;
    std::vector<bool> given(matrix && rows > 0 && columns > 0
                                ? static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns + 1)
                                : 0);
    for (;;) {
      int r, c;
      double v;
      if (!in_.readInt(r) || !in_.readInt(c) || !in_.readDouble(v)) break;
      if (clelandRule ? (r <= 0 && c <= 0) || r > dimensionLimit() || c > dimensionLimit()
                      : (r == 0 && c == 0))
        break;
      if (r < 1 || r > rows || c < 1 || c > columns || !matrix) {
        ++skipped;
        continue;
      }
      const std::size_t cell =
          static_cast<std::size_t>(r) * static_cast<std::size_t>(columns + 1) + static_cast<std::size_t>(c);
      if (given[cell]) ++repeated;
      given[cell] = true;
      int value = std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
      matrix[r][c] = static_cast<T>(value);
    }
    if (skipped)
      adjust(std::to_string(skipped) + " cells of " + what + " outside the model's dimensions were skipped");
    if (repeated)
      adjust(std::to_string(repeated) + " cells of " + what +
             " were given more than once; the last value of each was kept");
  }
  template <typename T>
  void fullMatrix(T** matrix, int rows, int columns) {
    if (!skip()) return;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        int value;
        if (!in_.readInt(value)) return;
        matrix[r][c] = static_cast<T>(value);
      }
  }

  // Empties a text slot before it is read afresh.
  void emptyText(int slot);
  // Notes a text slot written other than through text() and comment().
  void noteTextWritten(int slot) { written_.set(static_cast<std::size_t>(slot)); }
  // The slots known to be empty: in a blank store, those this read has not written.
  std::bitset<kTextSlotCount> textsKnownEmpty() const {
    return blankStore ? ~written_ : std::bitset<kTextSlotCount>{};
  }
  // Reads a text into a slot: pieces up to the closing '#', empty lines dropped; what stands
  // before the closing '#' on its line is dropped. The slot is not emptied here.
  void text(int slot, const char* what);
  void comment(int slot, const char* what);
  // Appends to a text slot of known length, cutting at the slot's capacity (reported once).
  void appendToSlot(int slot, std::size_t& length, const std::string& piece, const char* what, bool& cut);
  std::string formulaText();
  // A flux constraint, up to the first value that does not parse; false then.
  bool constraint(FluxConstraint& k);

 private:
  // The length of a slot's text, appended to by text() and comment().
  std::size_t textLength(int slot) const;
  // The slots this read has written (only kept for a blank store).
  std::bitset<kTextSlotCount> written_;
};
