/*
 * Turns arbitrary compound names into identifiers of the model language and formats doubles as
 * text. ModelIdentifierFor keeps a valid name as it is and otherwise rewrites it byte by byte.
 * ModelIdentifiers::assign adds numeric suffixes, checked against its set of taken identifiers.
 */
#include "core/util/model_names.h"

#include <array>
#include <charconv>

namespace {

// ASCII only: every byte from 0x80 up fails, so any non-ASCII letter gets rewritten.
bool identifierStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool identifierChar(unsigned char c) {
  return identifierStart(c) || (c >= '0' && c <= '9');
}
// The language's keywords and the names of its built-in functions: a variable cannot have them.
bool isKeyword(std::string_view name) {
  static constexpr std::array<std::string_view, 30> kReserved = {
      "do",   "else", "for",  "goto", "if",   "return", "switch", "while", "sin",  "cos",
      "atan", "ln",   "log",  "exp",  "sqrt", "log10",  "fabs",   "abs",   "sign", "floor",
      "ceil", "tan",  "acos", "asin", "pow",  "ifgt",   "ifge",   "ifle",  "iflt", "ifeq"};
  // An exact, case-sensitive match: "Exp" is not reserved.
  for (std::string_view k : kReserved)
    if (k == name) return true;
  return false;
}

}  // namespace

bool IsModelIdentifier(std::string_view name) {
  if (name.empty() || !identifierStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!identifierChar(static_cast<unsigned char>(c))) return false;
  return !isKeyword(name);
}

std::string ModelIdentifierFor(std::string_view name) {
  if (IsModelIdentifier(name)) return std::string(name);
  std::string id;
  id.reserve(name.size() + 1);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (identifierChar(c)) {
      id += static_cast<char>(c);
      continue;
    }
    id += '_';
    // A multi-byte letter is one character of the name: one '_' for it.
    if (c >= 0xC0)
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
  }
  // Example: "2-Oxo" becomes "2_Oxo" in the loop, then "_2_Oxo" here.
  if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(id.begin(), '_');
  if (isKeyword(id)) id += '_';
  return id;
}

std::string ModelIdentifiers::assign(std::string_view name) {
  const std::string base = ModelIdentifierFor(name);
  std::string id = base;
  // Example: "a b" and "a-b" both map to "a_b". The second gets "a_b_2", or "a_b_3" when "a_b_2"
  // is already taken.
  for (int n = 2; taken_.count(id); ++n) id = base + "_" + std::to_string(n);
  taken_.insert(id);
  return id;
}

std::string ShortestNumberText(double value) {
  char buffer[64];
  // to_chars without a format gives the shortest form that reads back exactly; 64 bytes leave it
  // ample room.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
