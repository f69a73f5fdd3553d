#pragma once
// Parameter stores and the parameter repository: named lists of parameters, kept as the section
// "listRepository" with one nested "listParameters" per list.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "elements/string_helpers.h"

struct SBMLParameters {
  // Field numbers: the positions of the elements in an item of "listParameters".
  enum Field { kName = 1, kComment, kSizes, kUnit, kConsts, kVar, kRrule, kCdown, kFieldCount = kCdown };

  std::string comment;
  std::string name = "Parameter1";
  double sizes = 0;
  std::string unit;
  int consts = 1;
  std::string var = "global";
  std::string rrule;  // no setter: always empty
  std::string cdown;  // no setter: always empty

  void Reset() { *this = SBMLParameters(); }
  std::string FieldText(int code) const;
  // Fields 1 to 6; rrule and cdown have no setter.
  void SetFieldText(int code, const std::string& text);
};

class SBMLParametersEngine {
 public:
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const SBMLParameters& parameter) { records_.push_back(parameter); }
  const SBMLParameters& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  // Replaces the list by the field's text of every record; an empty store leaves it unchanged.
  void CollectField(StringList& list, int code) const;
  // The nested "listParameters" element.
  bool WriteXml(FILE* file) const;
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLParameters> records_;
  std::string workPath_;
};

// One list of the repository; the store belongs to the repository.
struct Paramrepdata {
  SBMLParametersEngine* store = nullptr;
  std::string comment;
  std::string name;
};

class ParamRepEngine {
 public:
  // Starts with one empty list named by NewListName ("List1"), which is also the default.
  explicit ParamRepEngine(std::unique_ptr<SBMLParametersEngine> first);
  ~ParamRepEngine();
  ParamRepEngine(const ParamRepEngine&) = delete;
  ParamRepEngine& operator=(const ParamRepEngine&) = delete;

  std::string NewListName() const;
  // Appends a list; the repository takes the store.
  void AddList(const std::string& name, const std::string& comment,
               std::unique_ptr<SBMLParametersEngine> store);
  int Count() const { return static_cast<int>(lists_.size()); }
  const Paramrepdata& List(int index) const { return lists_.at(static_cast<size_t>(index)); }
  const std::string& DefaultName() const { return defaultName_; }
  void SetDefaultName(const std::string& name) { defaultName_ = name; }
  // Appends the unit of every parameter of every list, empty ones and repeats included.
  void CollectUnits(StringList& list) const;
  bool WriteXml(FILE* file) const;
  // Replaces every list by the section's; false when missing or unreadable (lists kept).
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path);

 private:
  std::vector<Paramrepdata> lists_;
  std::vector<std::unique_ptr<SBMLParametersEngine>> stores_;
  std::string defaultName_;
  std::string workPath_;
};
