#pragma once
// The units store: unit definitions gathered from every model read in the run, written (for the
// units a model uses) as the section "listUnits". It lives from the main window's start to its
// close and also holds the units database connection, which nothing opens.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "elements/db_connection.h"
#include "elements/string_helpers.h"

struct SBMLUnit {
  std::string id;
  std::string kind;
  int exponent = 1;
  int scale = 0;
  double multiplier = 1.0;
  double offset = 0.0;

  void Reset() { *this = SBMLUnit(); }
  // Kind, exponent, scale, multiplier and offset as text, joined: two units are equal when these are.
  std::string TextForm() const;
};

struct SBMLUnitDefinition {
  std::string id;
  std::string name;
  std::vector<SBMLUnit> units;
};

class CvlmUnitsEngine {
 public:
  CvlmUnitsEngine() = default;
  ~CvlmUnitsEngine();
  CvlmUnitsEngine(const CvlmUnitsEngine&) = delete;
  CvlmUnitsEngine& operator=(const CvlmUnitsEngine&) = delete;

  const SBMLUnit* FindUnit(const std::string& id) const;
  const SBMLUnit* FindKindlessUnit(const std::string& id) const;
  const SBMLUnitDefinition* FindDefinition(const std::string& id) const;
  // Adds a unit with a kind; a clash with another unit of the same id renames the caller's unit
  // to the first free "unitN" before it is added.
  void AddUnit(SBMLUnit& unit);
  void AddKindlessUnit(const SBMLUnit& unit);
  // The definition read first of an id stays.
  void AddDefinition(const SBMLUnitDefinition& definition);
  bool WriteXml(FILE* file, const StringList& unitNames) const;
  // Adds the section's units and definitions; false when missing or unreadable.
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }
  const std::string& WorkPath() const { return workPath_; }

  int UnitCount() const { return static_cast<int>(units_.size()); }
  int KindlessCount() const { return static_cast<int>(kindless_.size()); }
  int DefinitionCount() const { return static_cast<int>(definitions_.size()); }
  // The units database connection: at most one, released with the store; nothing opens it.
  DbConnection* Connection() const { return connection_.get(); }

 private:
  std::string workPath_;
  std::vector<SBMLUnit> units_;
  std::vector<SBMLUnit> kindless_;
  std::vector<SBMLUnitDefinition> definitions_;
  std::unique_ptr<DbConnection> connection_;
};
