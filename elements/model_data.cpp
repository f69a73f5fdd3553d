/*
 * Holds one model's name, organism, type and experimental-data name with its element stores, and
 * reads the four solver task descriptions at construction from the first task folder that holds
 * each. The constructor makes every store before SetWorkPath passes the work path to them. The
 * units store is not owned and may be null. WriteXml and ReadXml keep the four values in
 * "listModelData", and CollectUnitNames merges the unit columns of the compartment, species and
 * repository stores.
 */
#include "elements/model_data.h"

#include <algorithm>
#include <sys/stat.h>

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {

const char* const kSection = "listModelData";

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The experimental-data name as stored: its file name part; a name without any folder stays
// whole, so that a name read from a model file survives the next save.
std::string StoredExpDataName(const std::string& name) {
  if (name.find_first_of("/\\") == std::string::npos) return name;
  return FileNamePart(name);
}

}  // namespace

// Folders are tried in list order, so with {work, program} and the file only under program the
// program path is returned. When no folder holds it, the path under the first folder is returned
// anyway, and an empty list gives the name unchanged.
std::string FindTaskFile(const StringList& folders, const std::string& name) {
  for (const std::string& folder : folders) {
    const std::string path = JoinFolder(folder, name);
    if (IsFile(path)) return path;
  }
  return folders.empty() ? name : JoinFolder(folders.front(), name);
}

SBMLModelData::SBMLModelData(const std::string& workPath, CvlmUnitsEngine* units,
                             const StringList& taskFolders)
    : units_(units) {
  compartments_ = std::make_unique<SBMLCompartmentEngine>();
  reactions_ = std::make_unique<SBMLReactionsEngine>();
  rules_ = std::make_unique<SBMLRulesEngine>();
  species_ = std::make_unique<SBMLSpeciesEngine>();
  constraints_ = std::make_unique<SBMLConstrainsEngine>();
  content_ = std::make_unique<contentEngine>();
  repository_ = std::make_unique<ParamRepEngine>(std::make_unique<SBMLParametersEngine>());
  // Must come after the stores are made, since SetWorkPath calls into each of them; the units
  // store is skipped when null.
  SetWorkPath(workPath);
  odeTask_ = std::make_unique<VlmINIReader>();
  implicitTask_ = std::make_unique<VlmINIReader>();
  explicitTask_ = std::make_unique<VlmINIReader>();
  bifurcationTask_ = std::make_unique<VlmINIReader>();
  // A missing task file leaves its description empty.
  odeTask_->Read(FindTaskFile(taskFolders, kTaskFiles[0]));
  implicitTask_->Read(FindTaskFile(taskFolders, kTaskFiles[1]));
  explicitTask_->Read(FindTaskFile(taskFolders, kTaskFiles[2]));
  bifurcationTask_->Read(FindTaskFile(taskFolders, kTaskFiles[3]));
}

SBMLModelData::~SBMLModelData() = default;

void SBMLModelData::SetWorkPath(const std::string& path) {
  workPath_ = path;
  compartments_->SetWorkPath(path);
  reactions_->SetWorkPath(path);
  rules_->SetWorkPath(path);
  species_->SetWorkPath(path);
  constraints_->SetWorkPath(path);
  repository_->SetWorkPath(path);
  content_->SetWorkPath(path);
  if (units_) units_->SetWorkPath(path);
}

SBMLParametersEngine* SBMLModelData::Parameters() const {
  // Null when the repository holds no list, as after it reads a section with no item.
  return repository_->Count() > 0 ? repository_->List(0).store : nullptr;
}

void SBMLModelData::SetModelType(const std::string& text) {
  bool ok = false;
  const int v = StringToInt(text, ok);
  if (ok) modelType_ = v;
}

bool SBMLModelData::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.OpenPlain(0, kSection);
  w.OpenPlain(3, "item");
  w.Field(6, "name", modelName_);
  w.Field(6, "organizm", organism_);
  w.Field(6, "modeltype", IntToString(modelType_));
  w.Field(6, "expdata", StoredExpDataName(expDataFile_));
  w.Close(3, "item");
  w.Close(0, kSection);
  return w.ok();
}

bool SBMLModelData::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  // Fields are found by their position after the name element, not by their tags. With several
  // items each one overwrites the values, so the last item that has a name wins.
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    const TiXmlElement* name = item->FirstChildElement("name");
    if (name == nullptr) continue;
    const TiXmlElement* type = ElementAfter(name, 2);
    modelName_ = NodeText(name);
    organism_ = NodeText(ElementAfter(name, 1));
    // An empty type element gives 0; a missing one leaves the type as it is.
    if (type != nullptr) {
      const std::string text = NodeText(type);
      if (text.empty())
        modelType_ = 0;
      else
        SetModelType(text);
    }
    expDataFile_ = NodeText(ElementAfter(name, 3));
  }
  return true;
}

void SBMLModelData::CollectUnitNames(StringList& out) const {
  out.clear();
  StringList column;
  compartments_->CollectField(column, SBMLCompartment::kUnit);
  AppendStringList(out, column);
  // Cleared before each collection, so that a store which leaves the list as it is does not append
  // the previous column again.
  column.clear();
  species_->CollectField(column, SBMLSpecies::kSubstanceUnits);
  AppendStringList(out, column);
  column.clear();
  species_->CollectField(column, SBMLSpecies::kSpatialSizeUnits);
  AppendStringList(out, column);
  repository_->CollectUnits(out);
  // Empty units are kept, and sorting before dropping neighbouring repeats leaves each unit once:
  // {"mM", "", "mM"} becomes {"", "mM"}.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}
