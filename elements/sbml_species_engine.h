#pragma once
// The species store: the SBML-side description of the model's species, kept as the section
// "listSpecies" of the model file and written back unchanged.

#include <cstdio>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct SBMLSpecies {
  // Field codes: the positions of the elements in an item of the section.
  enum Field {
    kId = 1,
    kECcode,
    kName,
    kAlias,
    kCompartment,
    kConcentration,
    kSubstanceUnits,
    kSpatialSizeUnits,
    kChargeS,
    kConst,
    kOnlySubUnits,
    kBouCond,
    kAmount,
    kRrule,
    kComment,
    kCommentdown,
    kFieldCount = kCommentdown
  };

  std::string id;
  std::string Name;
  std::string Compartment = "Default_qz";
  double Amount = 0;
  double Concentration = 0;
  std::string SubstanceUnits;
  std::string SpatialSizeUnits;
  int OnlySubUnits = 0;
  int ChargeS = 0;
  int Const = 0;
  int BouCond = 0;
  std::string ECcode;
  std::string Alias = "LOW-MOLECULAR";
  std::string rrule;
  std::string comment;
  std::string commentdown;
  int ChargeSet = 0;  // set when a charge other than 0 was given

  void Reset() { *this = SBMLSpecies(); }
  // The text form of a field as written into the section (commentdown before its encoding).
  std::string FieldText(int code) const;
  // Sets a field from its text form; numbers and the charge change only when the text converts.
  void SetFieldText(int code, const std::string& text);
};

class SBMLSpeciesEngine {
 public:
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const SBMLSpecies& species) { records_.push_back(species); }
  const SBMLSpecies& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  // Replaces the list by the field's text of every record; an empty store leaves it unchanged.
  void CollectField(StringList& list, int code) const;
  bool WriteXml(FILE* file) const;
  // False when the section was missing or unreadable (the store then keeps its records).
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLSpecies> records_;
  std::string workPath_;
};
