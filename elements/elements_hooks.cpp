/*
 * Implements the hooks behind the model file on one run-long object: it keeps the units store and
 * the "Model data" lists for the whole run, builds and drops the SBMLModelData on request, and
 * moves the lists' text block and the eight XML sections between the file and those stores. The
 * work path set here is pushed into the units store and, while one exists, the model. Reading and
 * writing go through the sections in the same fixed order, and each side must keep it.
 */
#include "elements/elements_hooks.h"

#include "platform/folders.h"

StringList DefaultTaskFolders() {
  return StringList{WorkFolder(), ProgramFolder()};
}

ElementsModelData::ElementsModelData(std::string workPath, StringList taskFolders)
    : workPath_(std::move(workPath)), taskFolders_(std::move(taskFolders)) {
  units_.SetWorkPath(workPath_);
}

ElementsModelData::~ElementsModelData() = default;

void ElementsModelData::createModelData() {
  // The old model is destroyed before the new one is built, so two never exist side by side.
  model_.reset();
  model_ = std::make_unique<SBMLModelData>(workPath_, &units_, taskFolders_);
}

void ElementsModelData::freeModelData() {
  model_.reset();
}

void ElementsModelData::SetWorkPath(const std::string& path) {
  workPath_ = path;
  units_.SetWorkPath(path);
  if (model_) model_->SetWorkPath(path);
}

bool ElementsModelData::saveModelDataBlock(FILE* file) {
  return lists_.SaveToFile(file);
}

bool ElementsModelData::loadModelDataBlock(FILE* file) {
  const bool ok = lists_.LoadFromFile(file);
  GridCells shown;
  // The filled grid is thrown away; the call is made so that FillCompartmentGrid adds the default
  // compartment when the block brought none.
  lists_.FillCompartmentGrid(shown);
  if (listsChanged_) listsChanged_();
  return ok;
}

bool ElementsModelData::writeElementSections(FILE* file) {
  // A model file written without an open model carries the sections of an empty one.
  std::unique_ptr<SBMLModelData> empty;
  SBMLModelData* model = model_.get();
  if (model == nullptr) {
    // This empty model gets no task folders and is freed when the function returns.
    empty = std::make_unique<SBMLModelData>(workPath_, &units_, StringList());
    model = empty.get();
  }
  StringList unitNames;
  model->CollectUnitNames(unitNames);
  bool ok = model->WriteXml(file);
  // Putting the call before "&& ok" makes every later section get written even after an earlier
  // one failed.
  ok = units_.WriteXml(file, unitNames) && ok;
  ok = model->Compartments().WriteXml(file) && ok;
  ok = model->Species().WriteXml(file) && ok;
  ok = model->Repository().WriteXml(file) && ok;
  ok = model->Rules().WriteXml(file) && ok;
  ok = model->Reactions().WriteXml(file) && ok;
  ok = model->Content().WriteXml(file) && ok;
  return ok;
}

bool ElementsModelData::readElementSections(FILE* file) {
  // Reading creates a model when none is open, so the sections always have stores to land in.
  if (model_ == nullptr) createModelData();
  SBMLModelData& model = *model_;
  model.SetWorkPath(workPath_);
  bool ok = model.ReadXml(file);
  units_.SetWorkPath(workPath_);
  ok = units_.ReadXml(file) && ok;
  ok = model.Compartments().ReadXml(file) && ok;
  ok = model.Species().ReadXml(file) && ok;
  ok = model.Repository().ReadXml(file) && ok;
  ok = model.Rules().ReadXml(file) && ok;
  ok = model.Reactions().ReadXml(file) && ok;
  ok = model.Content().ReadXml(file) && ok;
  return ok;
}
