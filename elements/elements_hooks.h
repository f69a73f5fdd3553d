#pragma once
// The model elements behind the model file's hooks: one object for the whole run that owns the
// units store, the "Model data" window's lists and, while a model is open, its SBMLModelData.
// Install it with SetModelDataHooks; the main window and the tests use the same object.

#include <functional>
#include <memory>
#include <string>

#include "core/store/model_data_hooks.h"
#include "elements/element_lists.h"
#include "elements/model_data.h"
#include "elements/units_engine.h"

// The folders a program searches for the task description files: the work folder, then the
// program folder. The program gives the private temporary folder as the work path.
StringList DefaultTaskFolders();

class ElementsModelData : public ModelDataHooks {
 public:
  // workPath: the folder of the temporary XML file; taskFolders: the folders searched for the
  // task description files, in order (work folder, then program folder).
  ElementsModelData(std::string workPath, StringList taskFolders);
  ~ElementsModelData() override;

  void createModelData() override;
  void freeModelData() override;
  // The block is read from the end of the "#vlm#" marker line (either just after the marker or at
  // the start of the next line); the compartments then get their default when they have none.
  bool saveModelDataBlock(FILE* file) override;
  bool loadModelDataBlock(FILE* file) override;
  // The eight sections in their fixed order. A section that is missing or unreadable leaves its
  // store as it was and does not stop the others; the result is then false.
  bool writeElementSections(FILE* file) override;
  bool readElementSections(FILE* file) override;

  void SetWorkPath(const std::string& path);
  const std::string& WorkPath() const { return workPath_; }
  void SetTaskFolders(const StringList& folders) { taskFolders_ = folders; }

  // The model's data object; null while no model is open.
  SBMLModelData* Model() { return model_.get(); }
  CvlmUnitsEngine& Units() { return units_; }
  ElementLists& Lists() { return lists_; }
  // Called after the block was read, so an open "Model data" window can show the new lists.
  void SetListsChanged(std::function<void()> callback) { listsChanged_ = std::move(callback); }

 private:
  std::string workPath_;
  StringList taskFolders_;
  CvlmUnitsEngine units_;
  ElementLists lists_;
  std::unique_ptr<SBMLModelData> model_;
  std::function<void()> listsChanged_;
};
