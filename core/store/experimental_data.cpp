#include "core/store/experimental_data.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/store/file_operations.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/store/text_scanner.h"
#include "platform/dialogs.h"

int ReportMissingExpData = 0;
int ExpDataMissing = 0;

namespace {

struct DataWriter {
  FILE* file;
  bool& ok;
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok) return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file, format, args) < 0) ok = false;
    va_end(args);
  }
};

bool hasSpace(const char* text) {
  for (; *text; ++text)
    if (std::isspace(static_cast<unsigned char>(*text))) return true;
  return false;
}

// Reads a text up to the next '#': empty lines dropped, the piece before the '#' dropped.
void readFitConditions(TextScanner& in, char* slot) {
  slot[0] = '\0';
  std::size_t length = 0;
  bool lineStart = true;
  bool cut = false;
  std::string piece;
  for (;;) {
    in.readTextPiece(piece, kTextPieceSize);
    if (in.pieceEndedAtMark() || piece.empty()) return;
    if (!(lineStart && piece[0] == '\n') && !cut) {
      std::size_t room = FieldCutLength(piece.c_str(), piece.size(), kTextSlotSize - length);
      std::memcpy(slot + length, piece.data(), room);
      length += room;
      slot[length] = '\0';
      cut = room < piece.size();
    }
    lineStart = piece.back() == '\n';
  }
}

}  // namespace

std::string ExperimentalDataFilePath() {
  std::string name = ModelOptions.ExperimentalDataFileName;
  if (name.empty() || name[0] == '/') return name;
  std::size_t slash = ModelFilePath.find_last_of('/');
  if (slash == std::string::npos) return name;
  return ModelFilePath.substr(0, slash + 1) + name;
}

int ReadExperimentalData() { return ReadExperimentalDataFrom(ExperimentalDataFilePath()); }

int ReadExperimentalDataFrom(const std::string& path) {
  ModelStore& s = Store();
  if (!s.allocated()) return 1;
  ExperimentalDataBlock& data = *s.ExperimentalData;
  for (int n = 1; n <= kExperimentCapacity; ++n) data.PointCount[n] = 0;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    if (ReportMissingExpData) {
      MessageRequest request;
      request.text = path;
      request.caption = "Experimental Data File doesn't exist";
      request.hasCaption = true;
      request.icon = MsgIcon::Question;
      Dialogs().showMessage(request);
    }
    ExpDataMissing = 1;
    return 1;
  }
  ScopedCLocale cLocale;
  TextScanner in(file);
  data.ExperimentCount = 0;
  for (int n = 1; n <= kExperimentCapacity; ++n) data.VariableName[n][0] = data.Title[n][0] = '\0';
  int points = 0;
  int droppedPoints = 0;
  int droppedExperiments = 0;
  for (int c = in.get(); c != EOF; c = in.get()) {
    if (c == '%') {
      readFitConditions(in, s.text(kFitConditionsSlot));
    } else if (c == '@') {
      double x = 0, y = 0, weight = 0, deviation = 0;
      bool beyond = data.ExperimentCount >= kExperimentCapacity || points >= kPointsPerExperiment;
      if (beyond) {
        ++droppedPoints;
        continue;
      }
      ++points;
      int i = data.ExperimentCount * kPointsPerExperiment + points;
      if (!in.readDouble(x)) continue;
      data.X[i] = x;
      if (!in.readDouble(y)) continue;
      data.Y[i] = y;
      if (!in.readDouble(weight)) continue;
      data.Weight[i] = weight == 0 ? 1.0 : weight;
      if (in.readDouble(deviation)) data.Deviation[i] = deviation;
    } else if (c == '$') {
      // An experiment beyond the block is read into a scratch record, so its description is
      // consumed (a '%' in its title must not start a fit-conditions text) and then dropped.
      const bool kept = data.ExperimentCount < kExperimentCapacity;
      static ExperimentalDataBlock scratch;
      ExperimentalDataBlock& target = kept ? data : scratch;
      const int n = kept ? ++data.ExperimentCount : 1;
      if (!kept) ++droppedExperiments;
      target.PointCount[n] = points;
      points = 0;
      if (!in.skipTo('#')) break;
      std::string word;
      if (in.readInt(target.UseFlag[n]) && in.readInt(target.Type[n]) && in.readWord(word)) {
        CopyToField(target.VariableName[n], word.c_str());
        char a, b;
        int index;
        if (std::sscanf(target.VariableName[n], "%c%c%d", &a, &b, &index) == 3) target.VariableIndex[n] = index;
      }
      if (!in.skipTo('#')) break;
      std::string title;
      in.readLineValue(title);
      CopyToField(target.Title[n], title.c_str());
      for (int j = 1; j <= kNamedValues; ++j) {
        int m;
        while ((m = in.get()) != EOF && m != '#' && m != '@') {
        }
        if (m == EOF) break;
        if (m == '@') {
          in.unget(m);
          break;
        }
        double value;
        if (in.readDouble(value)) {
          target.Values[n][j] = value;
          if (in.readWord(word)) CopyToField(target.ValueNames[n][j], word.c_str());
        }
      }
    }
  }
  std::fclose(file);
  if (droppedPoints || droppedExperiments) {
    std::string line = "WARNING: the experimental data file holds more than " + std::to_string(kExperimentCapacity) +
                       " experiments or " + std::to_string(kPointsPerExperiment) +
                       " points in one experiment; " + std::to_string(droppedPoints) + " points and " +
                       std::to_string(droppedExperiments) + " experiments beyond them were skipped\n";
    log_message(line.c_str());
  }
  WriteModelTextTempFiles();
  ExpDataMissing = 0;
  return 0;
}

bool WriteExperimentalDataFile(const std::string& path, std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  ModelStore& s = Store();
  if (!s.allocated()) return fail("No model is open.");
  ExperimentalDataBlock& data = *s.ExperimentalData;
  const char* conditions = s.text(kFitConditionsSlot);
  if (std::strchr(conditions, '#')) return fail("The fit conditions hold the character '#'.");
  for (int n = 1; n <= kExperimentCapacity; ++n) {
    if (data.PointCount[n] <= 0) continue;
    std::string which = "experiment " + std::to_string(n);
    if (hasSpace(data.VariableName[n])) return fail("The variable name of " + which + " holds a blank.");
    if (std::strpbrk(data.Title[n], "\r\n")) return fail("The title of " + which + " holds a line break.");
    for (int j = 1; j <= kNamedValues; ++j)
      if (hasSpace(data.ValueNames[n][j]))
        return fail("Value name " + std::to_string(j) + " of " + which + " holds a blank.");
  }

  const std::string targetProblem = SaveTargetProblem(path);
  if (!targetProblem.empty()) return fail(targetProblem);
  FileOperations& ops = FileOps();
  std::string tmpPath;
  FILE* file = ops.createTemporary(FolderOfPath(path), tmpPath);
  if (!file) return fail("Unable to create a temporary file beside " + path + ".");
  bool ok = true;
  {
    ScopedCLocale cLocale;
    DataWriter writer{file, ok};
    auto& print = writer;
    std::size_t length = std::strlen(conditions);
    print("%%\n");
    if (ok && std::fwrite(conditions, 1, length, file) != length) ok = false;
    print("%s#\n", length == 0 || conditions[length - 1] == '\n' ? "" : "\n");
    for (int n = 1; n <= kExperimentCapacity; ++n) {
      const int count = std::min(data.PointCount[n], kPointsPerExperiment);
      if (count <= 0) continue;
      for (int p = 1; p <= count; ++p) {
        int i = PointIndex(n, p);
        print("@ %e  %e %e  %e\n", data.X[i], data.Y[i], data.Weight[i], data.Deviation[i]);
      }
      print("$\n");
      print("#%d %d %s\n", data.UseFlag[n], data.Type[n], data.VariableName[n][0] ? data.VariableName[n] : "tmp");
      print("#%s\n", data.Title[n]);
      for (int j = 1; j <= kNamedValues; ++j) {
        if (!data.ValueNames[n][j][0]) CopyToField(data.ValueNames[n][j], "tmp");
        print("#%e %s\n", data.Values[n][j], data.ValueNames[n][j]);
      }
    }
  }
  ok = ops.finishWriting(file) && ok;
  if (!ok || !ops.rename(tmpPath, path)) {
    ops.remove(tmpPath);
    return fail("Unable to write " + path + ".");
  }
  return true;
}
