// The model file reader: every version of the format, with every count bounded by the store.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/store/message_log.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/store/text_scanner.h"
#include "core/util/dimension_checks.h"
#include "platform/dialogs.h"

namespace {

ModelReadVerdict lastVerdict = ModelReadVerdict::NotRead;
int lastAdjustments = 0;
OldSyntaxConverter oldSyntaxConverter = nullptr;

// Reals read into single-precision fields: beyond the float range the result is an infinity (a
// plain conversion would be undefined there).
float toFloat(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(value);
}

// Values of the file that the store cannot take are cut or skipped; each is logged once here.
class ModelReader {
 public:
  explicit ModelReader(FILE* file) : file_(file), in_(file) {}

  // ---- version ----
  bool v5 = false, v6 = false, v7 = false, v8 = false, v9 = false, v10 = false;
  bool star = false;
  int adjustments = 0;

  bool readHeader();
  void readFirstTexts();
  void readFittingSection();
  void readSections();
  void finish();

 private:
  // ---- primitives ----
  bool skip() { return in_.skipTo('#'); }
  bool atEnd() { return in_.lastSkipHitEnd(); }

  void adjust(const std::string& what) {
    ++adjustments;
    std::string line = "WARNING: " + what + "\n";
    log_message(line.c_str());
  }

  template <typename T>
  bool intValue(T& field) {
    int value;
    if (!skip() || !in_.readInt(value)) return false;
    field = static_cast<T>(value);
    return true;
  }
  bool realValue(double& field) {
    double value;
    if (!skip() || !in_.readDouble(value)) return false;
    field = value;
    return true;
  }
  // A value longer than its field is cut, and the cut is logged as for texts.
  void toField(char* field, std::size_t capacity, const std::string& value, bool longer = false) {
    if (CopyToField(field, capacity, value.c_str()) && !longer) return;
    const std::string shown = value.substr(0, FieldCutLength(value.c_str(), value.size(), 41));
    adjust("the name \"" + shown + (value.size() > shown.size() ? "..." : "") + "\" is longer than " +
           std::to_string(capacity - 1) + " characters and has been cut");
  }
  // A line value cut to the field.
  void lineValue(char* field, std::size_t capacity) {
    std::string value;
    if (!skip() || !in_.readLineValue(value)) return;
    toField(field, capacity, value, lineGoesOn(value));
  }
  // Whether readLineValue stopped at its length limit inside a longer line.
  bool lineGoesOn(const std::string& value) {
    if (value.size() < kLineValueLimit) return false;
    const int next = in_.get();
    in_.unget(next);
    return next != '\n' && next != '\r' && next != EOF;
  }
  template <std::size_t N>
  void lineValue(char (&field)[N]) {
    lineValue(field, N);
  }
  // A rate law with a NUL byte would end silently where the byte stands: the law is refused (left
  // empty) and the log names it and the byte's position (1-based).
  void rateLaw(char (&field)[kNameSize], const std::string& formula, const std::string& where,
               bool longer = false) {
    const std::size_t at = formula.find('\0');
    if (at == std::string::npos) {
      toField(field, kNameSize, formula, longer);
      return;
    }
    field[0] = '\0';
    std::string shown = formula.substr(0, 60);
    for (char& c : shown)
      if (c == '\0') c = '?';
    adjust(where + " \"" + shown + (formula.size() > shown.size() ? "..." : "") +
           "\" holds a NUL byte at position " + std::to_string(at + 1) + " and has been refused");
  }
  // A line value whose writer added one blank.
  template <std::size_t N>
  void lineValueWithBlank(char (&field)[N]) {
    std::string value;
    if (!skip() || !in_.readLineValue(value)) return;
    const bool longer = lineGoesOn(value);
    if (!value.empty() && value.back() == ' ') value.pop_back();
    toField(field, N, value, longer);
  }
  template <std::size_t N>
  void nameLines(char (*table)[N], int keep, int inFile) {
    for (int i = 1; i <= inFile && !atEnd(); ++i) {
      if (i <= keep) {
        lineValue(table[i]);
      } else {
        std::string dropped;
        if (skip()) in_.readLineValue(dropped);
      }
    }
  }
  template <typename T>
  void intList(T* table, int count) {
    if (!skip()) return;
    for (int i = 1; i <= count; ++i) {
      int value;
      if (!in_.readInt(value)) return;
      table[i] = static_cast<T>(value);
    }
  }
  template <typename T>
  void realList(T* table, int count) {
    if (!skip()) return;
    for (int i = 1; i <= count; ++i) {
      double value;
      if (!in_.readDouble(value)) return;
      if constexpr (std::is_same_v<T, float>)
        table[i] = toFloat(value);
      else
        table[i] = value;
    }
  }

  // Counts of a network block; a count above the dimension is reduced with the box the user knows.
  void blockCounts(int32_t& n1, int32_t& n2, const char* name, int& fileN1, int& fileN2) {
    n1 = n2 = 0;
    fileN1 = fileN2 = 0;
    if (!skip()) return;
    if (!in_.readInt(fileN1)) return;
    in_.readInt(fileN2);
    n1 = boundedCount(fileN1, (std::string(name) + "->N1").c_str());
    n2 = boundedCount(fileN2, (std::string(name) + "->N2").c_str());
    fileN1 = std::max(fileN1, 0);
    fileN2 = std::max(fileN2, 0);
  }
  int boundedCount(int value, const char* name) {
    if (value < 0) {
      adjust(std::string(name) + " (" + std::to_string(value) + ") is negative and has been read as 0");
      return 0;
    }
    int max = dimensionLimit();
    CheckMaxDimensionValue(value, max, name);
    return value;
  }
  int dimensionLimit() const {
    int preference = std::clamp(StoreOptions.MaxNetworkDim, kMinDimension, kMaxDimension);
    return std::min(preference, Store().networkDim);
  }

  // Triples "%d %d %value" up to the terminator or rows x columns triples; cells outside the
  // block's counts are skipped.
  template <typename T>
  void triples(T** matrix, int rows, int columns, const char* what, bool clelandRule) {
    if (!skip()) return;
    long long limit = static_cast<long long>(rows) * columns;
    int skipped = 0;
    for (long long n = 0; n < limit; ++n) {
      int r, c;
      double v;
      if (!in_.readInt(r) || !in_.readInt(c) || !in_.readDouble(v)) break;
      if (clelandRule ? (r <= 0 && c <= 0) || r > dimensionLimit() || c > dimensionLimit()
                      : (r == 0 && c == 0))
        break;
      if (r < 1 || r > rows || c < 1 || c > columns || !matrix) {
        ++skipped;
        continue;
      }
      int value = std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
      matrix[r][c] = static_cast<T>(value);
    }
    if (skipped)
      adjust(std::to_string(skipped) + " cells of " + what + " outside the model's dimensions were skipped");
  }
  template <typename T>
  void fullMatrix(T** matrix, int rows, int columns) {
    if (!skip()) return;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        int value;
        if (!in_.readInt(value)) return;
        matrix[r][c] = static_cast<T>(value);
      }
  }

  // Reads a text into a slot: pieces up to the closing '#', empty lines dropped; what stands
  // before the closing '#' on its line is dropped. The slot is not emptied here.
  void text(int slot, const char* what);
  void comment(int slot, const char* what);
  // Appends to a text slot of known length, cutting at the slot's capacity (reported once).
  void appendToSlot(int slot, std::size_t& length, const std::string& piece, const char* what, bool& cut);
  std::string formulaText();
  void userLaws(const char* network, int processes, int32_t* use, UserLaw* laws, bool clearFlags);
  void constraint(FluxConstraint& k);
  void deriveOldSettings();
  void verdict(TextScanner& rest, bool lastSkipHitEnd);

 public:
  FILE* file_;
  TextScanner in_;
  int rows = 0, columns = 0, odeDimension = 0;
  int fitCount = 0, namesCount = 0;
};

void ModelReader::appendToSlot(int slot, std::size_t& length, const std::string& piece, const char* what,
                               bool& cut) {
  if (cut) return;
  char* text = Store().text(slot);
  if (length + piece.size() < static_cast<std::size_t>(kTextSlotSize)) {
    std::memcpy(text + length, piece.data(), piece.size());
    length += piece.size();
    text[length] = '\0';
    return;
  }
  std::size_t room = FieldCutLength(piece.c_str(), piece.size(), kTextSlotSize - length);
  std::memcpy(text + length, piece.data(), room);
  length += room;
  text[length] = '\0';
  cut = true;
  adjust(std::string(what) + " is longer than " + std::to_string(kTextSlotSize - 1) +
         " characters and has been cut");
}

void ModelReader::text(int slot, const char* what) {
  bool cut = false;
  bool lineStart = true;
  std::size_t length = strnlen(Store().text(slot), kTextSlotSize);
  std::string piece;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (in_.pieceEndedAtMark() || piece.empty()) return;  // the closing '#', or the end of the file
    // Only empty lines are dropped; a line that arrives in several pieces keeps its line end.
    if (!(lineStart && piece[0] == '\n')) appendToSlot(slot, length, piece, what, cut);
    lineStart = piece.back() == '\n';
  }
}

// Comments of version 8 and later end only at "#vlm#" and may hold '#'.
void ModelReader::comment(int slot, const char* what) {
  if (!v8) {
    text(slot, what);
    return;
  }
  bool cut = false;
  bool lineStart = true;
  std::size_t length = strnlen(Store().text(slot), kTextSlotSize);
  std::string piece;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (!in_.pieceEndedAtMark()) {
      if (piece.empty()) return;  // the end of the file
      if (!(lineStart && piece[0] == '\n')) appendToSlot(slot, length, piece, what, cut);
      lineStart = piece.back() == '\n';
      continue;
    }
    // A '#': what stands before it on its line belongs to the comment; "vlm" and another '#' after
    // it end the comment.
    appendToSlot(slot, length, piece, what, cut);
    for (;;) {
      in_.readTextPiece(piece, kTextPieceSize);
      bool atMark = in_.pieceEndedAtMark();
      if (atMark && piece.compare(0, 3, "vlm") == 0) return;
      appendToSlot(slot, length, "#", what, cut);
      if (atMark) {
        appendToSlot(slot, length, piece, what, cut);
        continue;
      }
      if (piece.empty()) return;
      appendToSlot(slot, length, piece, what, cut);
      lineStart = piece.back() == '\n';
      break;
    }
  }
}

bool ModelReader::readHeader() {
  ModelStore& s = Store();
  BuildModelTextTempFileNames();
  ModelContext = 1;
  // The first line is the title; the version mark follows on the second.
  in_.skipLine();
  // The character after a digit is consumed by the test, unless it is the first value's '#'.
  auto next = [this]() {
    int d = in_.get();
    if (d == '#') in_.unget(d);
    return d;
  };
  int c = in_.get();
  for (; c != EOF && c != '#'; c = in_.get()) {
    if (c == '*') {
      star = true;
    } else if (c == '1') {
      if (next() == '0' && next() == '.') v10 = v9 = v8 = v7 = v6 = true;
    } else if (c >= '5' && c <= '9') {
      if (next() != '.') continue;
      if (c == '5') v5 = true;
      if (c >= '6') v6 = true;
      if (c >= '7') v7 = true;
      if (c >= '8') v8 = true;
      if (c >= '9') v9 = true;
    }
  }
  in_.unget(c);  // the '#' of the first value

  ModelOptions.ElementaryConstantCount = kConstantsPerReaction;
  for (int i = 1; i <= kConstantsPerReaction; ++i) {
    std::string p = "P[" + std::to_string(i) + "]";
    std::string x = "X[" + std::to_string(i) + "]";
    CopyToField(FitParameterTable.Names[i], p.c_str());
    CopyToField(ModelOptions.SensitivityParameterNames[i], p.c_str());
    CopyToField(ModelOptions.ImplicitVariableNames[i], x.c_str());
    CopyToField(ModelOptions.ExplicitVariableNames[i], x.c_str());
    s.DesignerTables->CompoundRateClass[i] = 1.0;
  }
  CopyToField(ModelOptions.BifurcationParameterNames[1], "P[1]");
  CopyToField(ModelOptions.BifurcationParameterNames[2], "P[2]");

  if (!star) {
    std::string caption = std::string(kProgramVersionText) + " : Obsolete Version";
    InfoBox("Warning:Check your data", caption.c_str());
    log_message(("Check your data: " + ModelFilePath +
                 ": its version line (line 2) has no \"*\", so it is read as an obsolete version\n")
                    .c_str());
  }

  const int limit = dimensionLimit();
  intValue(rows);
  if (rows > limit) {
    char text[160];
    std::snprintf(text, sizeof text, "Error: Number of rows (%d) exceeded Max Dimension (%d)", rows, limit);
    InfoBox(text, "Terminating... Check Preferences");
    return false;
  }
  intValue(columns);
  if (columns > limit) {
    char text[160];
    std::snprintf(text, sizeof text, "Error: Number of columns (%d) exceeded Max Dimension (%d)", columns,
                  limit);
    InfoBox(text, "Terminating... Check Preferences");
    return false;
  }
  intValue(odeDimension);
  const int solverLimit =
      std::min(std::clamp(StoreOptions.MaxSolverDim, kMinDimension, kMaxDimension), s.solverDim);
  if (odeDimension > solverLimit) {
    char text[160];
    std::snprintf(text, sizeof text, "Error: Number of solver variables (%d) exceeded Max Dimension (%d)",
                  odeDimension, solverLimit);
    InfoBox(text, "Terminating... Check Preferences");
    return false;
  }
  if (rows < 0 || columns < 0 || odeDimension < 0) {
    adjust("negative dimensions in the header have been read as 0");
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    odeDimension = std::max(odeDimension, 0);
  }
  ModelOptions.OdeDimension = odeDimension;

  intValue(ContinuationSettings.SelectedIndex);
  realValue(OdeSettings.TimeLimit);
  realValue(ContinuationSettings.Minimum);
  realValue(OdeSettings.InitialStep);
  realValue(OdeSettings.Tolerance);
  intValue(ContinuationSettings.MaximumSteps);
  lineValue(ModelOptions.PlotVariable1);
  lineValue(ModelOptions.PlotVariable2);
  realValue(ModelOptions.PlotMaximum1);
  realValue(ModelOptions.PlotMinimum1);
  realValue(ModelOptions.PlotMaximum2);
  realValue(ModelOptions.PlotMinimum2);
  realValue(ModelOptions.PlotPointDistance);
  if (realValue(ModelOptions.NumericalDerivationStep))
    ContinuationSettings.DerivationStep = ModelOptions.NumericalDerivationStep;
  intValue(RunFlags.VelmoraStep);
  intValue(ModelOptions.ElementaryConstant);
  intValue(RunFlags.FileOutput);
  intValue(RunFlags.Logging);
  intValue(RunFlags.Plotting);
  intValue(RunFlags.TransferLastPoint);

  PathBlock& path = *s.PATH;
  path.N1 = rows;
  path.N2 = columns;
  ModelOptions.ReactionCountCopy = rows;
  ModelOptions.CompoundCountCopy = columns;

  NetworkMatricesBlock& matrices = *s.NetworkMatrices;
  if (v6)
    triples(matrices.Stoichiometric, rows, columns, "the stoichiometric matrix", false);
  else
    fullMatrix(matrices.Stoichiometric, rows, columns);

  DesignerTablesBlock& designer = *s.DesignerTables;
  realList(designer.DesignerRateConstants, rows + 2);
  realList(designer.DesignerInitialConcentrations, columns);
  // However many values the line holds, up to the table (the writer writes one per compound).
  if (skip()) {
    std::vector<double> values = in_.readDoublesOnLine(kMaxDimension);
    for (std::size_t i = 0; i < values.size(); ++i) designer.InitialStiffness[i + 1] = values[i];
  }
  if (v6 || v5) realList(designer.CompoundRateClass, columns);

  int count = 0;
  if (intValue(count)) {
    if (count < 0 || count > kFitParameterCapacity) {
      adjust("the number of fitting parameters (" + std::to_string(count) + ") is outside 0.." +
             std::to_string(kFitParameterCapacity) + " and has been reduced");
      count = std::clamp(count, 0, kFitParameterCapacity);
    }
    FitParameterTable.Count = count;
  }
  fitCount = FitParameterTable.Count;
  namesCount = v5 ? 53 : fitCount;
  intValue(FitterSettings.AbsoluteFitting);
  if (skip()) {
    for (int i = 1; i <= kFileOutputVariables; ++i) {
      std::string word;
      if (!in_.readWord(word)) break;
      toField(ModelOptions.FileOutputVariables[i], sizeof ModelOptions.FileOutputVariables[i], word);
    }
  }
  intValue(ModelOptions.TemporaryPrintOption);
  intValue(FitterSettings.LeastSquares);
  lineValue(OdeSettings.OutputFileName);
  lineValue(ModelOptions.ExperimentalDataFileName);
  return true;
}

void ModelReader::readFirstTexts() {
  if (!skip()) return;
  text(RhsSlot(1), "RHS 1");
  text(IniSlot(1), "INI 1");
  comment(CommentsSlot(1), "COMMENTS 1");
}

void ModelReader::readFittingSection() {
  intValue(FitParameterTable.ActiveCount);
  realValue(FitParameterTable.MinimumDesired);
  realValue(FitParameterTable.MinimumStep);
  intList(FitParameterTable.IndexMap, fitCount);
  realList(FitParameterTable.Lower, fitCount);
  realList(FitParameterTable.Upper, fitCount);
  realList(FitParameterTable.Steps, fitCount);
  intValue(FitterSettings.UseImplicitSolver);
  intValue(FitterSettings.UseExperimentalData);
}

void ModelReader::deriveOldSettings() {
  const ModelOptionsRecord& o = ModelOptions;
  for (PlotSet& set : PlotSettings) {
    set.Maximum1 = o.PlotMaximum1;
    set.Minimum1 = o.PlotMinimum1;
    set.Maximum2 = o.PlotMaximum2;
    set.Minimum2 = o.PlotMinimum2;
    CopyToField(set.XTitle, o.XAxisTitle);
    CopyToField(set.YTitle, o.YAxisTitle);
    CopyToField(set.Variable1, o.PlotVariable1);
    CopyToField(set.Variable2, o.PlotVariable2);
  }
  ContinuationSettingsRecord& c = ContinuationSettings;
  c.SystemDimension = odeDimension + 1;
  c.Maximum = OdeSettings.TimeLimit;
  c.InitialStep = OdeSettings.InitialStep;
  c.Tolerance = OdeSettings.Tolerance;
  c.ExplicitMaximum = OdeSettings.TimeLimit;
  c.ExplicitMinimum = c.Minimum;
  c.ExplicitStep = OdeSettings.InitialStep;
  c.ExplicitIndex = c.SelectedIndex;
  BifurcationPageSettingsRecord& b = BifurcationPageSettings;
  b.SystemDimension = odeDimension + 1;
  b.Minimum = c.Minimum;
  b.Maximum = OdeSettings.TimeLimit;
  b.InitialStep = OdeSettings.InitialStep;
  b.StepsNumber = c.MaximumSteps;
  b.SelectedIndex = c.SelectedIndex;
  b.Tolerance = OdeSettings.Tolerance;
  ModelOptions.DesignerVariableCount = odeDimension;
}

void ModelReader::constraint(FluxConstraint& k) {
  if (!skip()) return;
  int flag;
  double value;
  if (!in_.readInt(flag)) return;
  k.UseEqual = flag;
  if (!in_.readDouble(value)) return;
  k.Equal = value;
  if (!in_.readInt(flag)) return;
  k.UseLower = flag;
  if (!in_.readDouble(value)) return;
  k.Lower = value;
  if (!in_.readInt(flag)) return;
  k.UseUpper = flag;
  if (!in_.readDouble(value)) return;
  k.Upper = value;
}

// A law's formula, written on the line after its '#': read as a text, without the line end.
std::string ModelReader::formulaText() {
  std::string formula;
  bool lineStart = true;
  std::string piece;
  if (!skip()) return formula;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (in_.pieceEndedAtMark() || piece.empty()) break;
    if (!(lineStart && piece[0] == '\n')) formula += piece;
    lineStart = piece.back() == '\n';
  }
  // The '#' that ended the formula introduces the regulator count.
  in_.unget('#');
  while (!formula.empty() && formula.back() == '\n') formula.pop_back();
  return formula;
}

void ModelReader::userLaws(const char* network, int processes, int32_t* use, UserLaw* laws, bool clearFlags) {
  if (clearFlags)
    for (int r = 1; r <= processes; ++r) use[r] = 0;
  intList(use, processes);
  static UserLaw scratch;  // laws, regulators and parameters beyond the record are read into it
  int dropped = 0;
  for (int r = 1; r <= processes && !atEnd(); ++r) {
    if (!use[r]) continue;
    int lawCount = 0;
    intValue(lawCount);
    for (int k = 1; k <= lawCount && !atEnd(); ++k) {
      UserLaw& law = k == 1 ? laws[r] : scratch;
      if (k > 1) ++dropped;
      rateLaw(law.Formula, formulaText(), "the rate law of process " + std::to_string(r));
      int regulators = -1;
      intValue(regulators);
      for (int j = 0; j <= regulators && !atEnd(); ++j) {
        int i = j <= kUserLawRegulators ? j : 0;
        UserLaw& target = j <= kUserLawRegulators ? law : scratch;
        if (j > kUserLawRegulators) ++dropped;
        intValue(target.RegulatorID[i]);
        intValue(target.RegulatorType[i]);
        lineValue(target.RegulatorName[i]);
        lineValue(target.RegulatorVariableName[i]);
        intValue(target.RegulatorStoichiometry[i]);
        double concentration;
        if (realValue(concentration)) target.RegulatorConcentration[i] = toFloat(concentration);
      }
      int parameters = 0;
      intValue(parameters);
      for (int p = 1; p <= parameters && !atEnd(); ++p) {
        bool kept = p <= kUserLawParameters;
        UserLaw& target = kept ? law : scratch;
        int pi = kept ? p : 1;
        if (!kept) ++dropped;
        intValue(target.ParameterID[pi]);
        lineValue(target.ParameterName[pi]);
        int fits = 0;
        intValue(fits);
        for (int f = 1; f <= fits && !atEnd(); ++f) {
          bool fitKept = kept && f <= kUserLawFits;
          UserLaw& fitTarget = fitKept ? law : scratch;
          int fi = fitKept ? f : 1;
          if (kept && !fitKept) ++dropped;
          double value;
          if (realValue(value)) fitTarget.ParameterValue[fi][fitKept ? pi : 1] = toFloat(value);
          if (realValue(value)) fitTarget.QualityOfFit[fi][fitKept ? pi : 1] = toFloat(value);
          lineValue(fitTarget.ExpDataFile[fi][fitKept ? pi : 1]);
        }
      }
    }
  }
  if (dropped)
    adjust(std::to_string(dropped) + " entries of the " + network +
           " user rate laws beyond the record were skipped");
}

void ModelReader::readSections() {
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  const int n1 = path.N1;
  const int n2 = path.N2;

  lineValue(path.PathwayName);
  lineValue(path.ChartFileName);
  realList(path.CompoundIndex, n2);
  realList(path.CompoundLocation, n2);
  realList(path.ECCodeIndex, n1);
  realList(path.EnzymeLocation, n1);
  realList(path.CompoundConcentration, n2);
  realList(path.EnzymeConcentration, n1);
  intList(path.MechanismIndex, n1);
  if (v6)
    triples(s.NetworkMatrices->ClelandIndexes, n1, n2, "the Cleland indexes", true);
  else
    fullMatrix(s.NetworkMatrices->ClelandIndexes, n1, n2);
  for (int r = 1; r <= n1; ++r) realList(path.ElementaryConstants[r], kConstantsPerReaction);
  for (int r = 1; r <= n1; ++r) realList(path.KineticConstants[r], kConstantsPerReaction);
  realList(path.XConcentration, n2);
  intList(path.OrganismIndex, n1);
  nameLines(path.TigrSequenceIDs, n1, n1);
  nameLines(path.EColiIDs, n1, n1);
  intList(path.SimilarityCommentIDs, n1);

  BifurcationDataBlock& bif = *s.BifurcationData;
  intValue(FamilySettings.Enabled);
  intValue(FamilySettings.Count);
  realValue(FamilySettings.Step);
  lineValue(ModelOptions.XAxisTitle);
  lineValue(ModelOptions.YAxisTitle);
  intValue(FitterSettings.UseOdeSolver);
  intValue(FitterSettings.UseSensitivity);
  intValue(bif.IKR);
  intList(bif.ActiveParameters, 2);
  realList(bif.ParameterMinimum, 2);
  realList(bif.ParameterMaximum, 2);
  realList(bif.ParameterInitialStep, 2);
  intValue(FitterSettings.UseLinlbfSolver);
  intValue(ModelOptions.RedrawPlotWindow);
  lineValueWithBlank(FamilySettings.VariableName);
  lineValueWithBlank(FamilySettings.RuleText);
  realValue(FamilySettings.Start);

  if (!star) {
    deriveOldSettings();
    return;
  }
  ContinuationSettingsRecord& c = ContinuationSettings;
  BifurcationPageSettingsRecord& b = BifurcationPageSettings;
  intValue(c.SystemDimension);
  CopyToField(ModelOptions.ImplicitVariableNames[0],
              ("X[" + std::to_string(c.SystemDimension) + "]").c_str());
  intValue(c.SelectedIndex);
  realValue(c.Minimum);
  realValue(c.Maximum);
  intValue(c.MaximumSteps);
  realValue(c.InitialStep);
  realValue(c.Tolerance);
  intValue(c.ExplicitIndex);
  CopyToField(ModelOptions.ExplicitVariableNames[0], ("X[" + std::to_string(c.ExplicitIndex) + "]").c_str());
  realValue(c.ExplicitMinimum);
  realValue(c.ExplicitMaximum);
  realValue(c.ExplicitStep);
  intValue(b.SystemDimension);
  intValue(b.SelectedIndex);
  realValue(b.Minimum);
  realValue(b.Maximum);
  intValue(b.StepsNumber);
  realValue(b.InitialStep);
  realValue(b.Tolerance);
  for (PlotSet& set : PlotSettings) {
    lineValue(set.Variable1);
    lineValue(set.Variable2);
    realValue(set.Maximum1);
    realValue(set.Minimum1);
    realValue(set.Maximum2);
    realValue(set.Minimum2);
    lineValue(set.XTitle);
    lineValue(set.YTitle);
  }
  nameLines(path.ReactionNames, n1, n1);
  nameLines(path.CompoundNames, n2, n2);
  intList(path.MechanismRateLaw, n1);
  intList(path.MechanismRateFast, n1);

  if (v5) namesCount = 50;
  if (!v5 && !v6) return;

  // Names beyond the tables of 152 entries are read and dropped.
  const int names = std::min(namesCount, kFitParameterCapacity);
  nameLines(FitParameterTable.Names, names, namesCount);
  nameLines(ModelOptions.BifurcationParameterNames, names, namesCount);
  nameLines(ModelOptions.ImplicitVariableNames, names, namesCount);
  nameLines(ModelOptions.ExplicitVariableNames, names, namesCount);
  for (PlotSet& set : PlotSettings) lineValue(set.ZTitle);
  nameLines(ModelOptions.SensitivityParameterNames, fitCount, fitCount);
  for (int i = 1; i <= n2; ++i) path.VarnelCompoundNames[i][0] = '\0';
  nameLines(path.VarnelCompoundNames, n2, n2);
  for (int i = 1; i <= n2; ++i) path.VarnelLocations[i][0] = '\0';
  nameLines(path.VarnelLocations, n2, n2);
  for (int i = 1; i <= n1; ++i) path.VarnelReactionNames[i][0] = '\0';
  nameLines(path.VarnelReactionNames, n1, n1);

  int f1, f2;
  NameBlock& mrn = *s.MRN;
  blockCounts(mrn.N1, mrn.N2, "MRN", f1, f2);
  nameLines(mrn.ProcessNames, mrn.N1, f1);
  nameLines(mrn.EntityNames, mrn.N2, f2);
  triples<signed char>(nullptr, 0, 0, "", false);  // "MetabolicRegulation": no cells
  GeneNetworkBlock& pon = *s.PON;
  blockCounts(pon.N1, pon.N2, "PON", f1, f2);
  nameLines(pon.ProcessNames, pon.N1, f1);
  nameLines(pon.EntityNames, pon.N2, f2);
  triples(pon.StructureMatrix, pon.N1, pon.N2, "the operon structure", false);
  NameBlock& pgn = *s.PGN;
  blockCounts(pgn.N1, pgn.N2, "PGN", f1, f2);
  nameLines(pgn.ProcessNames, pgn.N1, f1);
  nameLines(pgn.EntityNames, pgn.N2, f2);
  triples<signed char>(nullptr, 0, 0, "", false);
  GeneNetworkBlock& pin = *s.PIN;
  blockCounts(pin.N1, pin.N2, "PIN", f1, f2);
  nameLines(pin.ProcessNames, pin.N1, f1);
  nameLines(pin.EntityNames, pin.N2, f2);
  triples(pin.StructureMatrix, pin.N1, pin.N2, "the interaction network", false);
  NameBlock& rin = *s.RIN;
  blockCounts(rin.N1, rin.N2, "RIN", f1, f2);
  nameLines(rin.ProcessNames, rin.N1, f1);
  nameLines(rin.EntityNames, rin.N2, f2);
  triples<signed char>(nullptr, 0, 0, "", false);

  for (int i = 1; i <= n1; ++i) path.ReverseReactionID[i] = path.ExternalFluxID[i] = 0;
  for (int i = 1; i <= n2; ++i) path.Type[i] = 0;
  intList(path.ReverseReactionID, n1);
  intList(path.ExternalFluxID, n1);
  intList(path.Type, n2);
  intList(pon.Type, pon.N2);
  intList(pin.Type, pin.N2);

  // The metabolic dimension again; the counts stay within the tables read above.
  if (skip()) {
    int a, b2;
    if (in_.readInt(a)) {
      path.N1 = boundedCount(a, "PATH->N1");
      if (in_.readInt(b2)) path.N2 = boundedCount(b2, "PATH->N2");
    }
  }
  TcnBlock& tcn = *s.TCN;
  blockCounts(tcn.N1, tcn.N2, "TCN", f1, f2);
  nameLines(tcn.ProcessNames, tcn.N1, f1);
  nameLines(tcn.EntityNames, tcn.N2, f2);
  intList(tcn.LinkToMetabolic, tcn.N2);
  intList(tcn.LinkToGenetic, tcn.N2);
  intList(tcn.LinkToProtein, tcn.N2);
  triples(tcn.StructureMatrix, tcn.N1, tcn.N2, "the total network", false);
  triples<signed char>(nullptr, 0, 0, "", false);
  intList(tcn.EIndexTotal, tcn.N2);
  intList(tcn.PIndexTotal, tcn.N1);
  const int m1 = path.N1;
  const int m2 = path.N2;
  for (int i = 1; i <= m2; ++i) path.EIndexMetabolic[i] = 0;
  intList(path.EIndexMetabolic, m2);
  for (int i = 1; i <= m1; ++i) path.PIndexMetabolic[i] = 0;
  intList(path.PIndexMetabolic, m1);
  intList(pon.EIndex, pon.N2);
  intList(pon.PIndex, pon.N1);
  intList(pin.EIndex, pin.N2);
  intList(pin.PIndex, pin.N1);

  for (int i = 1; i <= m2; ++i) {
    path.UserLaws[i].Formula[0] = '\0';
    std::string law;
    if (skip() && in_.readLineValue(law))
      rateLaw(path.UserLaws[i].Formula, law, "the reaction law " + std::to_string(i), lineGoesOn(law));
  }
  for (int i = 1; i <= m1; ++i) path.UseUserLaw[i] = 0;
  intList(path.UseUserLaw, m1);

  ModelTextsBlock& texts = *s.ModelTexts;
  texts.slot[PoolsSlot(1)][0] = texts.slot[RhsSlot(1)][0] = texts.slot[IniSlot(1)][0] = '\0';
  for (const TextGroup& group : kSavedTextGroups) {
    for (int k = group.firstContext; k < group.firstContext + 4; ++k) {
      if (!skip()) break;
      std::string what = std::string(group.key) + " " + std::to_string(k);
      text(group.slot(k), what.c_str());
      // The text's closing '#' is the opening one of nothing: the next text starts at its own.
    }
  }
  ModelContext = 1;
  for (int i = 1; i <= 4; ++i) {
    ModelOptions.UseUsersPools[i] = 0;
    intValue(ModelOptions.UseUsersPools[i]);
  }
  for (int i = 1; i <= fitCount; ++i)
    FitParameterTable.NetworkID[i] = FitParameterTable.ProcessID[i] = FitParameterTable.RateLawID[i] =
        FitParameterTable.ParameterID[i] = 0;
  intList(FitParameterTable.NetworkID, fitCount);
  intList(FitParameterTable.ProcessID, fitCount);
  intList(FitParameterTable.RateLawID, fitCount);
  intList(FitParameterTable.ParameterID, fitCount);

  userLaws("PATH", m1, path.UseUserLaw, path.UserLaws, true);
  userLaws("TCN", tcn.N1, tcn.UseUserLaw, tcn.UserLaws, false);
  userLaws("PON", pon.N1, pon.UseUserLaw, pon.UserLaws, false);
  userLaws("PIN", pin.N1, pin.UseUserLaw, pin.UserLaws, false);

  ResetFbaData(std::clamp(StoreOptions.MaxNetworkDim, kMinDimension, kMaxDimension));
  FbaDataBlock& fba = *s.FbaData;
  for (int r = 1; r <= m1; ++r) constraint(fba.Internal[r]);
  if (skip())
    for (int i = 1; i <= m2; ++i)
      if (!in_.readInt(fba.Compound[i].External)) break;
  if (skip())
    for (int i = 1; i <= m2; ++i)
      if (!in_.readInt(fba.Compound[i].ExchangeDirection)) break;
  for (int i = 1; i <= m2; ++i) constraint(fba.Compound[i].Exchange);
  if (skip())
    for (int i = 1; i <= m2; ++i)
      if (!in_.readDouble(fba.Compound[i].BiomassComposition)) break;
  if (skip())
    for (int i = 1; i <= m2; ++i)
      if (!in_.readDouble(fba.Compound[i].MaintenanceComposition)) break;
  intValue(fba.UseBiomassFlux);
  constraint(fba.Biomass);
  intValue(fba.UseMaintenanceFlux);
  constraint(fba.Maintenance);
  realValue(fba.BiomassObjective);
  realValue(fba.MaintenanceObjective);
  realList(fba.InternalObjective, m1);
  realList(fba.ExchangeObjective, m2);
  intValue(fba.Maximize);

  texts.slot[CommentsSlot(1)][0] = '\0';
  for (int k = 0; k < kModelContextCount; ++k) {
    if (!skip()) break;
    std::string what = "COMMENTS " + std::to_string(k);
    comment(CommentsSlot(k), what.c_str());
  }
  ModelOptions.DesignerVariableCount = odeDimension;
}

void ModelReader::finish() {
  ModelStore& s = Store();
  if (!v7 && oldSyntaxConverter) {
    // The converted texts go to slot 1 and to the spare slot 8.
    for (auto [first, spare] : {std::pair{RhsSlot(1), RhsSlot(8)}, std::pair{IniSlot(1), IniSlot(8)}}) {
      std::string converted = oldSyntaxConverter(s.text(first));
      if (!CopyToField(s.text(first), kTextSlotSize, converted.c_str()))
        adjust("a converted old-syntax text has been cut to the model text's capacity");
      CopyToField(s.text(spare), kTextSlotSize, converted.c_str());
    }
  }

  // A file that ended early holds neither the block nor the sections after it.
  if (v9 && !atEnd()) {
    in_.syncToFile();
    ModelData().loadModelDataBlock(file_);
    TextScanner tail(file_);
    Plot3DSettingsRecord& p = Plot3DSettings;
    std::string word;
    auto readInt = [&](int& field) { tail.readInt(field); };
    auto readReal = [&](double& field) { tail.readDouble(field); };
    auto readWord = [&](char* field, std::size_t capacity) {
      if (tail.readWord(word)) toField(field, capacity, word);
    };
    readInt(p.OdeQuality);
    readInt(p.OdeDivisions);
    readWord(p.OdeVariable, sizeof p.OdeVariable);
    readReal(p.OdeMaximum);
    readReal(p.OdeMinimum);
    readInt(p.ImplicitDivisions);
    readInt(p.ImplicitQuality);
    readWord(p.ImplicitVariable, sizeof p.ImplicitVariable);
    readReal(p.ImplicitValue);
    if (v10) {
      // The sections start on the line after the last value.
      tail.skipLine();
      tail.syncToFile();
      ModelData().readElementSections(file_);
      TextScanner marker(file_);
      if (!marker.readWord(word) || word != kEndMarker) {
        log_message("WARNING: VMR10 bad file\n");
        lastVerdict = ModelReadVerdict::BadEndMarker;
        return;
      }
      verdict(marker, false);
      return;
    }
    verdict(tail, false);
    return;
  }
  verdict(in_, atEnd());
}

void ModelReader::verdict(TextScanner& rest, bool lastSkipHitEnd) {
  if (lastSkipHitEnd) {
    if (v6) {
      log_message("WARNING: Premature end of VMR file\n");
      lastVerdict = ModelReadVerdict::PrematureEnd;
    } else {
      lastVerdict = ModelReadVerdict::EndedEarly;
    }
  } else if (!rest.onlyWhiteSpaceLeft()) {
    log_message("ERROR: End of VMR file has not been reached\n");
    lastVerdict = ModelReadVerdict::TrailingData;
  } else {
    log_message("VMR file has been read successfully\n");
    lastVerdict = ModelReadVerdict::Success;
  }
}

}  // namespace

ModelReadVerdict LastModelReadVerdict() {
  return lastVerdict;
}
int LastModelReadAdjustments() {
  return lastAdjustments;
}
void SetOldSyntaxConverter(OldSyntaxConverter converter) {
  oldSyntaxConverter = converter;
}

int ReadModelFile() {
  lastVerdict = ModelReadVerdict::NotRead;
  lastAdjustments = 0;
  ModelContext = 1;
  ModelStore& s = Store();
  FILE* file = s.allocated() ? std::fopen(ModelFilePath.c_str(), "r") : nullptr;
  if (!file) {
    ShowMessage(ModelFilePath, kModelFileUnreadableCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 0;
  }
  ScopedCLocale cLocale;
  s.text(kFitConditionsSlot)[0] = '\0';
  ModelReader reader(file);
  if (!reader.readHeader()) {
    std::fclose(file);
    return 0;
  }
  for (int k = 0; k <= 8; ++k) {
    s.text(RhsSlot(k))[0] = s.text(IniSlot(k))[0] = s.text(PoolsSlot(k))[0] = s.text(CommentsSlot(k))[0] =
        '\0';
  }
  reader.readFirstTexts();
  reader.readFittingSection();
  reader.readSections();
  reader.finish();
  std::fclose(file);
  lastAdjustments = reader.adjustments;
  WriteModelTextTempFiles();
  if (s.PATH->N1 == 0) s.PATH->N1 = reader.rows;
  if (s.PATH->N2 == 0) s.PATH->N2 = reader.columns;
  if (reader.adjustments > 0) ErrorBox(kModelValuesCutText);
  return 1;
}

int ImportRhsAndIvFromModelFile() {
  FILE* file = std::fopen(ImportModelPath.c_str(), "r");
  if (!file) {
    ShowMessage(ImportModelPath, kImportFileUnreadableCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 0;
  }
  ModelStore& s = Store();
  if (!s.allocated()) {
    std::fclose(file);
    return 0;
  }
  TextScanner in(file);
  bool found = in.skipTo('&');
  for (int i = 0; i < 12 && found; ++i) found = in.skipTo('#');
  if (!found) {
    std::fclose(file);
    std::string text = ImportModelPath + kNothingToImportTextEnd;
    ErrorBox(text.c_str());
    return 0;
  }
  const int context = std::clamp(ModelContext, 0, kModelContextCount - 1);
  const int slots[2] = {RhsSlot(context), IniSlot(context)};
  std::string added[2];
  for (std::string& text : added) {
    text = "\n/*\n";
    bool lineStart = true;
    std::string piece;
    for (;;) {
      in.readTextPiece(piece, kTextPieceSize);
      if (in.pieceEndedAtMark() || piece.empty()) break;
      if (!(lineStart && piece[0] == '\n')) text += piece;
      lineStart = piece.back() == '\n';
    }
    text += "\n*/\n";
  }
  // Both texts or neither: a refused import leaves the model's texts as they were.
  for (int i = 0; i < 2; ++i) {
    const std::size_t length = strnlen(s.text(slots[i]), kTextSlotSize);
    if (length + added[i].size() >= static_cast<std::size_t>(kTextSlotSize)) {
      ShowMessage(kInitialDataBufferFull, kVelmoraMemory);
      std::fclose(file);
      return 0;
    }
  }
  for (int i = 0; i < 2; ++i) {
    char* target = s.text(slots[i]);
    std::size_t length = strnlen(target, kTextSlotSize);
    std::memcpy(target + length, added[i].c_str(), added[i].size() + 1);
  }
  std::fclose(file);
  WriteModelTextTempFiles();
  return 1;
}
