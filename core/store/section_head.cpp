// The head of the model file: the title line, the version mark and the dimensions. The reader
// learns the version from the mark and refuses dimensions beyond the preferences.

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"
#include "core/store/model_temp_files.h"
#include "core/util/version.h"
#include "platform/dialogs.h"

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
