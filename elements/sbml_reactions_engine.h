#pragma once
// The reactions store: reaction records with substrates, products and modifiers keyed by species
// id, kept as the section "listReactions".

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct SBMLReactions {
  std::string id;
  std::string name;
  std::map<std::string, int> substrates;  // negative values
  std::map<std::string, int> products;    // positive values
  std::map<std::string, int> modifiers;
  std::string KineticLaw;
  int Reversible = 1;
  int Fast = 0;
  std::string Compartment;
  std::string eccode;
  std::string zwf;
  int RiModelS = 0;
  std::string RKPMet;  // the four texts may hold line breaks
  std::string RSMet;
  std::string RFMet;
  std::string RZWFMet;

  void Reset() { *this = SBMLReactions(); }
  // An integer text stores a negative value as substrate and a positive one as product; 0 and
  // texts that are not integers store nothing.
  void SetStoichiometry(const std::string& species, const std::string& value);
  // An integer text stores the value, 0 included.
  void SetModifier(const std::string& species, const std::string& value);
  void SetReversible(const std::string& text) { Reversible = StringToBool(text); }
  void SetFast(const std::string& text) { Fast = StringToBool(text); }
  // Changes only for a real number other than 0, truncated toward zero.
  void SetRiModelS(const std::string& text);
  // The n-th entry (from 1) in map order; false past the end.
  bool GetSubstrate(int n, std::string& species, int& value) const;
  bool GetProduct(int n, std::string& species, int& value) const;
  bool GetModifier(int n, std::string& species, int& value) const;
};

class SBMLReactionsEngine {
 public:
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const SBMLReactions& reaction) { records_.push_back(reaction); }
  const SBMLReactions& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  bool WriteXml(FILE* file) const;
  // Replaces the store when the section's size is a valid number other than 0; false when the
  // section is missing or unreadable.
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLReactions> records_;
  std::string workPath_;
};
