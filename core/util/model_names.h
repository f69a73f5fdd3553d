#pragma once
// Names and numbers as the model language reads them. Compound and species names from outside
// (an enzyme database, an SBML file) may hold blanks, signs, brackets, primes or non-ASCII
// letters; the generated texts name such a compound by an identifier made from its name, while
// the name itself stays as it is for display and export.

#include <string>
#include <string_view>
#include <unordered_set>

// True when name is an identifier of the model language: a letter or '_', then letters, digits
// and '_', and not one of the language's keywords or built-in function names (exp, pow, ifgt ...).
bool IsModelIdentifier(std::string_view name);

// A readable identifier for name: every character that cannot stand in an identifier becomes '_'
// (a UTF-8 sequence one '_' as a whole), a name that starts with a digit gets a leading '_', a
// keyword or built-in name a trailing '_', and an empty name is "_". An identifier is returned as it is.
std::string ModelIdentifierFor(std::string_view name);

// Hands out identifiers that differ pairwise: a name gets ModelIdentifierFor(name), or, when that
// is taken, the same followed by "_2", "_3" ... The first name to ask keeps the plain form, so the
// mapping is stable for a list in a fixed order.
class ModelIdentifiers {
 public:
  std::string assign(std::string_view name);
  // Marks an identifier as taken (a name the model already uses).
  void reserve(const std::string& identifier) { taken_.insert(identifier); }

 private:
  std::unordered_set<std::string> taken_;
};

// The shortest decimal text that reads back to the same double ("0.1", "0.3333333333333333",
// "6.79993217", "1e-05"); "nan" and "inf" for those values.
std::string ShortestNumberText(double value);
