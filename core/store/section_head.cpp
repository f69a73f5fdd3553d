// The head of the model file: the title line, the version mark and the dimensions. The reader
// learns the version from the mark and refuses dimensions beyond the preferences.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"
#include "core/store/model_temp_files.h"
#include "core/util/version.h"
#include "platform/dialogs.h"
#include "platform/read_file.h"

void WriteHead(ModelWriter& w) {
  const PathBlock& path = *Store().PATH;
  w.print("%s (new parser) 1 Jul 2006\n", kProgramVersionText);
  w.print("%s\n", kModelFileVersionMark);
  w.print("Number of rows in matrix (Number of activities) #%d\n", path.N1);
  w.print("Number of cols in matrix (Number of compounds) #%d\n", path.N2);
  w.print("Initial System dimension #%d\n", ModelOptions.OdeDimension);
}

namespace {

// The version mark on the second line: "VMR10.00*", "VMR8.00*", ...; without the '*' the file is of
// an obsolete version.
void readVersion(ModelReader& r) {
  TextScanner& in = r.in_;
  // The first line is the title; the version mark follows on the second.
  in.skipLine();
  // The character after a digit is consumed by the test, unless it is the first value's '#'.
  auto next = [&in]() {
    int d = in.get();
    if (d == '#') in.unget(d);
    return d;
  };
  int c = in.get();
  for (; c != EOF && c != '#'; c = in.get()) {
    if (c == '*') {
      r.star = true;
    } else if (c == '1') {
      if (next() == '0' && next() == '.') r.v10 = r.v9 = r.v8 = r.v7 = r.v6 = true;
    } else if (c >= '5' && c <= '9') {
      if (next() != '.') continue;
      if (c == '5') r.v5 = true;
      if (c >= '6') r.v6 = true;
      if (c >= '7') r.v7 = true;
      if (c >= '8') r.v8 = true;
      if (c >= '9') r.v9 = true;
    }
  }
  in.unget(c);  // the '#' of the first value
}

// Names and steps an old file may not carry.
void setNameDefaults() {
  ModelOptions.ElementaryConstantCount = kConstantsPerReaction;
  for (int i = 1; i <= kConstantsPerReaction; ++i) {
    std::string p = "P[" + std::to_string(i) + "]";
    std::string x = "X[" + std::to_string(i) + "]";
    CopyToField(FitParameterTable.Names[i], p.c_str());
    CopyToField(ModelOptions.SensitivityParameterNames[i], p.c_str());
    CopyToField(ModelOptions.ImplicitVariableNames[i], x.c_str());
    CopyToField(ModelOptions.ExplicitVariableNames[i], x.c_str());
    Store().DesignerTables->CompoundRateClass[i] = 1.0;
  }
  CopyToField(ModelOptions.BifurcationParameterNames[1], "P[1]");
  CopyToField(ModelOptions.BifurcationParameterNames[2], "P[2]");
}

ReadStep refuse(const char* what, int value, int limit) {
  char text[160];
  std::snprintf(text, sizeof text, "Error: Number of %s (%d) exceeded Max Dimension (%d)", what, value,
                limit);
  InfoBox(text, "Terminating... Check Preferences");
  return ReadStep::Refuse;
}

}  // namespace

ReadStep ReadHead(ModelReader& r) {
  BuildModelTextTempFileNames();
  ModelContext = 1;
  readVersion(r);
  setNameDefaults();
  if (!r.star) {
    std::string caption = std::string(kProgramVersionText) + " : Obsolete Version";
    InfoBox("Warning:Check your data", caption.c_str());
    log_message(("Check your data: " + ModelFilePath +
                 ": its version line (line 2) has no \"*\", so it is read as an obsolete version\n")
                    .c_str());
  }

  const int limit = r.dimensionLimit();
  r.intValue(r.rows);
  if (r.rows > limit) return refuse("rows", r.rows, limit);
  r.intValue(r.columns);
  if (r.columns > limit) return refuse("columns", r.columns, limit);
  r.intValue(r.odeDimension);
  const int solverLimit =
      std::min(std::clamp(StoreOptions.MaxSolverDim, kMinDimension, kMaxDimension), Store().solverDim);
  if (r.odeDimension > solverLimit) return refuse("solver variables", r.odeDimension, solverLimit);
  if (r.rows < 0 || r.columns < 0 || r.odeDimension < 0) {
    r.adjust("negative dimensions in the header have been read as 0");
    r.rows = std::max(r.rows, 0);
    r.columns = std::max(r.columns, 0);
    r.odeDimension = std::max(r.odeDimension, 0);
  }
  ModelOptions.OdeDimension = r.odeDimension;
  PathBlock& path = *Store().PATH;
  path.N1 = r.rows;
  path.N2 = r.columns;
  ModelOptions.ReactionCountCopy = r.rows;
  ModelOptions.CompoundCountCopy = r.columns;
  return ReadStep::Continue;
}

std::string ModelFileKindProblem(const std::string& path) {
  if (!ReadSourceProblem(path).empty()) return {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  // The head is short: a title line, the version line and three labelled numbers.
  std::string head(16384, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  const std::string expected =
      std::string(" is not a model file: a model file has a version line such as \"") +
      kModelFileVersionMark +
      "\" as its second line, followed by its numbers of rows, columns and "
      "solver variables, each after a '#'";
  const std::size_t second = head.find('\n');
  if (second == std::string::npos) return path + expected;
  const std::size_t secondEnd = std::min(head.find('\n', second + 1), head.size());
  const std::string versionLine = head.substr(second + 1, secondEnd - second - 1);
  // A version mark: "VMR" and the version's number; the reader knows 10 and every older one.
  if (const std::size_t mark = versionLine.find("VMR"); mark != std::string::npos) {
    const char* digits = versionLine.c_str() + mark + 3;
    if (std::isdigit(static_cast<unsigned char>(*digits)) && std::strtol(digits, nullptr, 10) > 10)
      return path + " is a model file of a later version (\"" + versionLine +
             "\") than this program reads (\"" + kModelFileVersionMark + "\" and older)";
  }
  // As the reader finds them: from the version line on, each number follows the next '#'.
  std::size_t at = second + 1;
  for (int value = 0; value < 3; ++value) {
    at = head.find('#', at);
    if (at == std::string::npos) return path + expected;
    ++at;
    while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at]))) ++at;
    if (at < head.size() && (head[at] == '+' || head[at] == '-')) ++at;
    if (at >= head.size() || !std::isdigit(static_cast<unsigned char>(head[at]))) return path + expected;
  }
  return {};
}

bool ModelFileKindAccepted(const std::string& path) {
  const std::string problem = ModelFileKindProblem(path);
  if (problem.empty()) return true;
  ShowMessage(problem, kNotAModelFileCaption, MsgIcon::Error);
  return false;
}
