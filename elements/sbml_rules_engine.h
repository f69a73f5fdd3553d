#pragma once
// The rule store: rules with a type out of four names, kept as the section "listRules".

#include <cstdio>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct SBMLRules {
  std::string id;
  std::string comment;    // may hold line breaks
  std::string commentup;  // may hold line breaks
  std::string formula;    // may hold line breaks
  int type = 1;           // 1-based index into typeNames
  StringList typeNames{"Assignement", "Rate", "Algebraic", "Kinetic Law"};
  std::string eccode;
  std::string zwf;

  // Empties id, comment, commentup and formula and sets type 1; eccode and zwf stay.
  void Reset();
  // A name not in the list sets the type past its end.
  void SetType(const std::string& name);
  std::string TypeName() const;  // empty past the end of the list
};

class SBMLRulesEngine {
 public:
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const SBMLRules& rule) { records_.push_back(rule); }
  const SBMLRules& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  bool WriteXml(FILE* file) const;
  // Empties the store, then reads the section; false when missing or unreadable.
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLRules> records_;
  std::string workPath_;
};
