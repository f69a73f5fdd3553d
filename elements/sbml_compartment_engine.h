#pragma once
// The compartment store: starts with the default compartment "Default_qz" and is kept as the
// section "listComp" of the model file.

#include <cstdio>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

inline constexpr const char* kDefaultCompartmentName = "Default_qz";

struct SBMLCompartment {
  // Field codes: the positions of the elements in an item of the section.
  enum Field {
    kName = 1,
    kComment,
    kUnit,
    kOutside,
    kSpdim,
    kSizes,
    kConst,
    kRrule,
    kCdown,
    kFieldCount = kCdown
  };

  std::string name = kDefaultCompartmentName;
  std::string comment;
  int spdim = 3;
  double sizes = 1;  // 0 counts as 1
  std::string unit;
  std::string outside;
  int const_ = 1;
  std::string rrule;
  std::string cdown;

  void Reset() { *this = SBMLCompartment(); }
  std::string FieldText(int code) const;
  void SetFieldText(int code, const std::string& text);
};

class SBMLCompartmentEngine {
 public:
  SBMLCompartmentEngine() { AddDefaultCompartment(); }
  void Clear(bool addDefault = true);
  void AddDefaultCompartment();
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const SBMLCompartment& compartment) { records_.push_back(compartment); }
  const SBMLCompartment& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  void CollectField(StringList& list, int code) const;
  bool WriteXml(FILE* file) const;
  // The section replaces the store only when its size is above 1; false when missing or unreadable.
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLCompartment> records_;
  std::string workPath_;
};
