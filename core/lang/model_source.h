#pragma once
// What the model language reads of the open model: the names of its text files, its counts, its
// compound variable names and the parameter name tables. The model store supplies the real
// answers; BasicModelSource holds plain values for the headless driver, tests and benchmarks.

#include <string>
#include <vector>

// The report file of the compiler, in the private temporary folder.
inline constexpr const char* kParserErrorFileName = "parser_error.out";

class ModelLanguageSource {
 public:
  virtual ~ModelLanguageSource() = default;
  // The temporary text file of a model context (0..7) and pass (0 IV, 1 RHS, 2 pools, 3 FC).
  virtual std::string ModelTextFile(int context, int pass) const = 0;
  // "parser_error.out" in the private temporary folder.
  virtual std::string ParserErrorFile() const = 0;
  virtual int DesignerVariableCount() const = 0;
  // The X entries named "X[%d]" (the rest are "X%d"): the designed variables, and every entry a
  // solver's state covers, so a model written in the language alone reaches its whole state.
  virtual int NamedStateCount() const { return DesignerVariableCount(); }
  virtual int ReactionCount() const = 0;  // N1 of PATH
  virtual int CompoundCount() const = 0;  // N2 of PATH
  // The variable name of compound i (1..CompoundCount), possibly empty.
  virtual std::string CompoundVariableName(int compound) const = 0;
  // The model option "Calculate Control coefficients".
  virtual bool CalculateControlCoefficients() const = 0;
  // The system dimension n of the continuation settings.
  virtual int SystemDimension() const = 0;
  // The fit parameter table: active count and names 0..152.
  virtual int FitParameterCount() const = 0;
  virtual std::string FitParameterName(int i) const = 0;
  // ">Parameters for Sensitivity" 0..152 and ">Parameters for Bifurcation" 1..2.
  virtual std::string SensitivityParameterName(int i) const = 0;
  virtual std::string BifurcationParameterName(int i) const = 0;
  // The optimiser's constraint counts.
  virtual int InequalityCount() const = 0;
  virtual int EqualityCount() const = 0;
};

// Plain values; text files are named "<folder><base><suffix>" with the temporary files' suffixes.
struct BasicModelSource : ModelLanguageSource {
  std::string tempFolder;  // ends with a separator
  std::string baseName = "model";
  int designerVariableCount = 0;
  int reactionCount = 0;
  std::vector<std::string> compoundNames;  // entry i-1 is compound i
  bool controlCoefficients = false;
  int systemDimension = 0;
  std::vector<std::string> fitParameterNames;  // entry i is fit parameter i
  int fitParameterCount = 0;
  std::vector<std::string> sensitivityParameterNames;
  std::string bifurcationParameterNames[3];
  int inequalityCount = 0;
  int equalityCount = 0;

  std::string ModelTextFile(int context, int pass) const override;
  // No folder: reports are kept in memory only.
  std::string ParserErrorFile() const override {
    return tempFolder.empty() ? std::string() : tempFolder + kParserErrorFileName;
  }
  int DesignerVariableCount() const override { return designerVariableCount; }
  int ReactionCount() const override { return reactionCount; }
  int CompoundCount() const override { return static_cast<int>(compoundNames.size()); }
  std::string CompoundVariableName(int compound) const override;
  bool CalculateControlCoefficients() const override { return controlCoefficients; }
  int SystemDimension() const override { return systemDimension; }
  int FitParameterCount() const override { return fitParameterCount; }
  std::string FitParameterName(int i) const override;
  std::string SensitivityParameterName(int i) const override;
  std::string BifurcationParameterName(int i) const override;
  int InequalityCount() const override { return inequalityCount; }
  int EqualityCount() const override { return equalityCount; }
};

// The source in force (a BasicModelSource until SetModelLanguageSource installs another).
ModelLanguageSource& LanguageSource();
// Installs a source (not owned); nullptr restores the built-in BasicModelSource.
void SetModelLanguageSource(ModelLanguageSource* source);
// The built-in source, for callers that fill it directly.
BasicModelSource& DefaultLanguageSource();
