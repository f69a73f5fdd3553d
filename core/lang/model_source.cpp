#include "core/lang/model_source.h"

#include "core/store/model_temp_files.h"

namespace {

ModelLanguageSource* installed = nullptr;

std::string Entry(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : std::string();
}

}  // namespace

std::string BasicModelSource::ModelTextFile(int context, int pass) const {
  return tempFolder + baseName + ModelTextTempSuffix(context, pass);
}

std::string BasicModelSource::CompoundVariableName(int compound) const {
  return Entry(compoundNames, compound - 1);
}
std::string BasicModelSource::FitParameterName(int i) const {
  return Entry(fitParameterNames, i);
}
std::string BasicModelSource::SensitivityParameterName(int i) const {
  return Entry(sensitivityParameterNames, i);
}
std::string BasicModelSource::BifurcationParameterName(int i) const {
  return i >= 0 && i < 3 ? bifurcationParameterNames[i] : std::string();
}

BasicModelSource& DefaultLanguageSource() {
  static BasicModelSource source;
  return source;
}

ModelLanguageSource& LanguageSource() {
  return installed ? *installed : DefaultLanguageSource();
}

void SetModelLanguageSource(ModelLanguageSource* source) {
  installed = source;
}
