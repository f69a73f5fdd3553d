#pragma once
// The model-level data object: four model values, the element stores and the four solver task
// descriptions of one open model, and the run of XML element sections it writes into the model file.

#include <cstdio>
#include <memory>
#include <string>

#include "elements/content_engine.h"
#include "elements/param_rep_engine.h"
#include "elements/sbml_compartment_engine.h"
#include "elements/sbml_reactions_engine.h"
#include "elements/sbml_rules_engine.h"
#include "elements/sbml_species_engine.h"
#include "elements/string_helpers.h"
#include "elements/task_reader.h"
#include "elements/units_engine.h"

// The task description files, relative to a folder that holds a "TASK" folder.
inline constexpr const char* kTaskFiles[] = {"TASK/ode.txt", "TASK/implicit.txt", "TASK/explicit.txt",
                                             "TASK/bifurcation.txt"};

// The file a task description is read from: the first folder of the list that holds it (work
// folder before program folder), else the name under the first folder.
std::string FindTaskFile(const StringList& folders, const std::string& name);

class SBMLModelData {
 public:
  // Gives every store and the units store (when given) the work path, and reads the four task
  // files from the first of taskFolders that holds each.
  SBMLModelData(const std::string& workPath, CvlmUnitsEngine* units, const StringList& taskFolders);
  ~SBMLModelData();
  SBMLModelData(const SBMLModelData&) = delete;
  SBMLModelData& operator=(const SBMLModelData&) = delete;

  void SetWorkPath(const std::string& path);
  const std::string& WorkPath() const { return workPath_; }
  // The section "listModelData".
  bool WriteXml(FILE* file) const;
  bool ReadXml(FILE* file);
  // The sorted, repeat-free units named by compartments, species and repository parameters.
  void CollectUnitNames(StringList& out) const;

  const std::string& ModelName() const { return modelName_; }
  void SetModelName(const std::string& name) { modelName_ = name; }
  const std::string& Organism() const { return organism_; }
  void SetOrganism(const std::string& organism) { organism_ = organism; }
  int ModelType() const { return modelType_; }
  // Changes the type only when the text is an integer.
  void SetModelType(const std::string& text);
  const std::string& ExpDataFile() const { return expDataFile_; }
  void SetExpDataFile(const std::string& name) { expDataFile_ = name; }

  SBMLCompartmentEngine& Compartments() { return *compartments_; }
  SBMLReactionsEngine& Reactions() { return *reactions_; }
  SBMLRulesEngine& Rules() { return *rules_; }
  SBMLSpeciesEngine& Species() { return *species_; }
  SBMLConstrainsEngine& Constraints() { return *constraints_; }
  contentEngine& Content() { return *content_; }
  ParamRepEngine& Repository() { return *repository_; }
  // The repository's first list, whose store the repository owns (null when it holds no list).
  SBMLParametersEngine* Parameters() const;
  const VlmINIReader& OdeTask() const { return *odeTask_; }
  const VlmINIReader& ImplicitTask() const { return *implicitTask_; }
  const VlmINIReader& ExplicitTask() const { return *explicitTask_; }
  const VlmINIReader& BifurcationTask() const { return *bifurcationTask_; }

 private:
  std::string organism_;
  std::string modelName_;
  int modelType_ = 0;
  std::unique_ptr<SBMLCompartmentEngine> compartments_;
  std::unique_ptr<SBMLReactionsEngine> reactions_;
  std::unique_ptr<SBMLRulesEngine> rules_;
  std::unique_ptr<SBMLSpeciesEngine> species_;
  std::unique_ptr<SBMLConstrainsEngine> constraints_;
  std::unique_ptr<contentEngine> content_;
  std::unique_ptr<ParamRepEngine> repository_;
  std::string expDataFile_;
  std::unique_ptr<VlmINIReader> odeTask_;
  std::unique_ptr<VlmINIReader> explicitTask_;
  std::unique_ptr<VlmINIReader> implicitTask_;
  std::unique_ptr<VlmINIReader> bifurcationTask_;
  std::string workPath_;
  CvlmUnitsEngine* units_;
};
