/*
 * Reads and writes the experimental data file that fills the store's ExperimentalDataBlock. The
 * file holds a fit-conditions text between '%' and '#', then for each experiment its '@' point
 * lines, a '$' line, a '#use type variable' header, a '#title' line and up to kNamedValues '#value
 * name' lines. ReadExperimentalDataFrom walks the file one character at a time, keeps only the
 * first fault through FaultNote and writes the model text temp files when it ends.
 * WriteExperimentalDataFile first refuses texts that would not read back, then writes the same
 * layout through SafeSave.
 */
#include "core/store/experimental_data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/store/text_scanner.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

// When set, a file that cannot be opened is also shown in a dialog; ExpDataMissing becomes 1 in
// that case and 0 after a read that reaches its end.
int ReportMissingExpData = 0;
int ExpDataMissing = 0;

namespace {

struct DataWriter {
  FILE* file;
  bool& ok;
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // After the first failed write later calls print nothing, so the caller only checks ok once at
    // the end.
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

// Reads a text up to the next '#': empty lines dropped, the piece before the '#' dropped. False when
// the file ends before the '#'.
bool readFitConditions(TextScanner& in, char* slot) {
  slot[0] = '\0';
  std::size_t length = 0;
  bool lineStart = true;
  bool cut = false;
  std::string piece;
  for (;;) {
    in.readTextPiece(piece, kTextPieceSize);
    // Reaching the '#' ends the text; an empty piece without it means the file ended first.
    if (in.pieceEndedAtMark()) return true;
    if (piece.empty()) return false;
    // A piece that is only a line break at the start of a line is an empty line and is dropped;
    // once the slot has been cut, the rest is read but not stored.
    if (!(lineStart && piece[0] == '\n') && !cut) {
      // FieldCutLength limits the copy to the room left in the slot; room below the piece's length
      // means the slot is full.
      std::size_t room = FieldCutLength(piece.c_str(), piece.size(), kTextSlotSize - length);
      std::memcpy(slot + length, piece.data(), room);
      length += room;
      slot[length] = '\0';
      cut = room < piece.size();
    }
    lineStart = piece.back() == '\n';
  }
}

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Skips blanks; false when the line (or the file) ends before anything else. Every value of the
// file stands on the line of its mark, so no value is taken from the next line.
bool moreOnLine(TextScanner& in) {
  int c;
  // Only blanks are skipped, never '\n', so a value cannot be taken from the next line; the first
  // other character is put back.
  while (isBlank(c = in.get())) {
  }
  in.unget(c);
  return c != '\n' && c != EOF;
}

bool readDoubleOnLine(TextScanner& in, double& value) {
  return moreOnLine(in) && in.readDouble(value);
}
bool readIntOnLine(TextScanner& in, int& value) {
  return moreOnLine(in) && in.readInt(value);
}
bool readWordOnLine(TextScanner& in, std::string& word) {
  return moreOnLine(in) && in.readWord(word);
}

// What stands next on the line, for a fault report; nothing is consumed.
std::string nextOnLine(TextScanner& in) {
  std::vector<int> taken;
  int c;
  while (isBlank(c = in.get())) taken.push_back(c);
  std::string word;
  while (c != EOF && c != '\n' && !isBlank(c) && word.size() < 24) {
    word.push_back(static_cast<char>(c));
    taken.push_back(c);
    c = in.get();
  }
  in.unget(c);
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) in.unget(*it);
  if (!word.empty()) return "\"" + word + "\"";
  return c == EOF ? "the end of the file" : "the end of the line";
}

// The first place where the file is not as the writer writes it.
class FaultNote {
 public:
  // The fault is cleared here and note() ignores later problems while one is held, so the first
  // problem found is the one reported.
  explicit FaultNote(ExperimentalDataFault& fault) : fault_(fault) { fault_ = {}; }
  void operator()(int line, const std::string& problem) {
    if (!fault_.problem.empty()) return;
    fault_.line = line;
    fault_.problem = problem;
  }

 private:
  ExperimentalDataFault& fault_;
};

const char* const kPointFields[] = {"x", "y", "weight", "deviation"};

// The line "#use type variable" of experiment n, after its '#'.
void readExperimentHeader(TextScanner& in, ExperimentalDataBlock& target, int n, int line, FaultNote& note) {
  // found is taken before each read, so the message quotes what stood there even when the read
  // consumed part of it.
  std::string found = nextOnLine(in);
  if (!readIntOnLine(in, target.UseFlag[n])) {
    note(line, "expected a whole number (use flag) after '#', found " + found);
    return;
  }
  found = nextOnLine(in);
  const bool typeRead = readIntOnLine(in, target.Type[n]);
  // A type outside 0..2 is noted but kept and the header is read on; only a failed read stops it.
  if (!typeRead || target.Type[n] < 0 || target.Type[n] > 2)
    note(line, "expected the experiment's type (0, 1 or 2), found " + found);
  if (!typeRead) return;
  std::string word;
  if (!readWordOnLine(in, word)) {
    note(line, "expected the experiment's variable name, found the end of the line");
    return;
  }
  CopyToField(target.VariableName[n], word.c_str());
  char a, b;
  int index;
  // A name of two characters and a number, such as X[12], sets VariableIndex to 12; any other name
  // leaves VariableIndex as it was.
  if (std::sscanf(target.VariableName[n], "%c%c%d", &a, &b, &index) == 3) target.VariableIndex[n] = index;
}

}  // namespace

std::string ExperimentalDataFilePath() {
  return ExperimentalDataFilePath(ModelOptions.ExperimentalDataFileName);
}

std::string ExperimentalDataFilePath(const std::string& name) {
  // Empty and absolute names are returned as they are; a relative name is put beside the model
  // file, e.g. data.txt with model /m/a.mod gives /m/data.txt, and stays relative when the model
  // path has no slash.
  if (name.empty() || name[0] == '/') return name;
  std::size_t slash = ModelFilePath.find_last_of('/');
  if (slash == std::string::npos) return name;
  return ModelFilePath.substr(0, slash + 1) + name;
}

int ReadExperimentalData(ExperimentalDataFault* fault) {
  return ReadExperimentalDataFrom(ExperimentalDataFilePath(), fault);
}

std::string ExperimentalDataFaultText(const ExperimentalDataFault& fault) {
  // A line of 0 or less marks a fault of the whole file, reported without a line number.
  if (fault.line <= 0) return fault.problem;
  return "line " + std::to_string(fault.line) + ": " + fault.problem;
}

int ReadExperimentalDataFrom(const std::string& path, ExperimentalDataFault* fault,
                             const std::function<bool()>& stopped) {
  ExperimentalDataFault unused;
  FaultNote note(fault ? *fault : unused);
  ModelStore& s = Store();
  if (!s.allocated()) {
    note(0, "no model is open");
    return 1;
  }
  ExperimentalDataBlock& data = *s.ExperimentalData;
  // Point counts are cleared before the file is opened, so a file that cannot be read leaves every
  // experiment without points.
  for (int n = 1; n <= kExperimentCapacity; ++n) data.PointCount[n] = 0;
  // A pipe or a device would block the fit in the open or the reads: only a regular file is read.
  std::string problem;
  FILE* file = OpenRegularFileForReading(path, "r", &problem);
  struct stat status {};
  // The size is taken from the opened file itself; errno is set to EFBIG so the dialog below shows
  // the reason as well as the path.
  if (file && ::fstat(::fileno(file), &status) == 0 && status.st_size > kExperimentalDataFileLimit) {
    std::fclose(file);
    file = nullptr;
    errno = EFBIG;
    problem = "the file is " + std::to_string(static_cast<long long>(status.st_size)) +
              " bytes long, more than the " + std::to_string(kExperimentalDataFileLimit) + " bytes that " +
              std::to_string(kExperimentCapacity) + " experiments of " +
              std::to_string(kPointsPerExperiment) + " points can take; it is not read";
  }
  if (!file) {
    note(0, problem);
    if (ReportMissingExpData) {
      // A missing file is named as it always was; a pipe or a folder with the reason it is refused.
      ShowMessage(errno == ENOENT ? path : path + ": " + problem, kMissingExperimentalDataCaption,
                  MsgIcon::Question);
    }
    ExpDataMissing = 1;
    return 1;
  }
  ScopedCLocale cLocale;
  TextScanner in(file);
  data.ExperimentCount = 0;
  for (int n = 1; n <= kExperimentCapacity; ++n) data.VariableName[n][0] = data.Title[n][0] = '\0';
  int points = 0;
  int firstPointLine = 0;  // of the points not yet closed by their '$' line
  int droppedPoints = 0;
  int droppedExperiments = 0;
  const std::string tooManyExperiments = "more than " + std::to_string(kExperimentCapacity) + " experiments";
  bool stop = false;
  unsigned ticks = 0;
  for (int c = in.get(); c != EOF; c = in.get()) {
    // Now and then: the caller's stop test, and the file's length, which may grow while it is read.
    if ((++ticks & 0xFFFFu) == 0) {
      if (stopped && stopped()) {
        stop = true;
        break;
      }
      // The position read so far is tested, so a file that grew past the limit after the size
      // check ends the read, keeping what was read.
      if (std::ftell(file) > kExperimentalDataFileLimit) {
        note(in.line(), "the file grew past " + std::to_string(kExperimentalDataFileLimit) +
                            " bytes while it was read; it is read no further");
        break;
      }
    }
    const int line = in.line();
    if (c == '%') {
      if (!readFitConditions(in, s.text(kFitConditionsSlot)))
        note(line, "expected a line \"#\" closing the fit conditions, found the end of the file");
    } else if (c == '@') {
      // A point beyond the capacity is counted and skipped; the loop then passes over the rest of
      // its line one character at a time.
      if (data.ExperimentCount >= kExperimentCapacity || points >= kPointsPerExperiment) {
        note(line, data.ExperimentCount >= kExperimentCapacity
                       ? tooManyExperiments
                       : "more than " + std::to_string(kPointsPerExperiment) + " points in one experiment");
        ++droppedPoints;
        continue;
      }
      if (points == 0) firstPointLine = line;
      ++points;
      // Each experiment owns kPointsPerExperiment slots from 1; with that at 100, the 3rd point of
      // the second experiment (ExperimentCount 1) lands at 103.
      const int i = data.ExperimentCount * kPointsPerExperiment + points;
      double* const fields[] = {&data.X[i], &data.Y[i], &data.Weight[i], &data.Deviation[i]};
      for (int f = 0; f < 4; ++f) {
        if (f == 3 && !moreOnLine(in)) break;  // the fitter writes the deviation; a point may leave it out
        const std::string found = nextOnLine(in);
        double value;
        if (!readDoubleOnLine(in, value)) {
          note(line, std::string("expected a number (") + kPointFields[f] + ") after '@', found " + found);
          break;
        }
        // A non-finite x, y or weight is noted but still stored, and a weight of 0 is stored as 1;
        // the deviation is not checked.
        if (f < 3 && !std::isfinite(value))
          note(line,
               std::string("expected a finite number (") + kPointFields[f] + ") after '@', found " + found);
        *fields[f] = f == 2 && value == 0 ? 1.0 : value;
      }
    } else if (c == '$') {
      // An experiment beyond the block is read into a scratch record, so its description is
      // consumed (a '%' in its title must not start a fit-conditions text) and then dropped.
      const bool kept = data.ExperimentCount < kExperimentCapacity;
      // One static block takes every dropped experiment, each written at index 1.
      static ExperimentalDataBlock scratch;
      ExperimentalDataBlock& target = kept ? data : scratch;
      const int n = kept ? ++data.ExperimentCount : 1;
      if (!kept) {
        ++droppedExperiments;
        note(line, tooManyExperiments);
      }
      // The points read since the last '$' belong to this experiment; a '$' with no '@' lines
      // before it gives 0 points.
      target.PointCount[n] = points;
      points = 0;
      if (!in.skipTo('#')) {
        note(line, "expected the line \"#use type variable\" after '$', found the end of the file");
        break;
      }
      const int headerLine = in.line();
      readExperimentHeader(in, target, n, headerLine, note);
      if (!in.skipTo('#')) {
        note(headerLine, "expected the experiment's title line \"#title\", found the end of the file");
        break;
      }
      std::string title;
      in.readLineValue(title);
      CopyToField(target.Title[n], title.c_str());
      // An '@' ends the named values early and is put back, so the loop reads it as the next
      // experiment's first point; anything else before each '#' is skipped.
      for (int j = 1; j <= kNamedValues; ++j) {
        int m;
        while ((m = in.get()) != EOF && m != '#' && m != '@') {
        }
        if (m == EOF) {
          note(line, "expected " + std::to_string(kNamedValues) +
                         " named values \"#value name\" after the title, found " + std::to_string(j - 1) +
                         " before the end of the file");
          break;
        }
        if (m == '@') {
          in.unget(m);
          break;
        }
        const int valueLine = in.line();
        const std::string found = nextOnLine(in);
        double value;
        if (!readDoubleOnLine(in, value)) {
          note(valueLine,
               "expected a number (named value " + std::to_string(j) + ") after '#', found " + found);
        } else {
          target.Values[n][j] = value;
          std::string word;
          if (readWordOnLine(in, word))
            CopyToField(target.ValueNames[n][j], word.c_str());
          else
            note(valueLine,
                 "expected the name of named value " + std::to_string(j) + ", found the end of the line");
        }
      }
    }
  }
  // errno is read before fclose, which may change it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (stop) {
    // What was read so far is not a data set: the counts of experiments and points are 0.
    data.ExperimentCount = 0;
    for (int n = 1; n <= kExperimentCapacity; ++n) data.PointCount[n] = 0;
    note(0, "stopped while it was read");
    // The temp files are written on a stopped read as well as on a full one.
    WriteModelTextTempFiles();
    return kExperimentalDataStopped;
  }
  if (readError) note(0, std::strerror(readError));
  // Points without a closing '$' never become an experiment's points; the fault names the line of
  // the first of them.
  if (points > 0) note(firstPointLine, "expected a line \"$\" after the points, found the end of the file");
  if (droppedPoints || droppedExperiments) {
    std::string line = "WARNING: the experimental data file holds more than " +
                       std::to_string(kExperimentCapacity) + " experiments or " +
                       std::to_string(kPointsPerExperiment) + " points in one experiment; " +
                       std::to_string(droppedPoints) + " points and " + std::to_string(droppedExperiments) +
                       " experiments beyond them were skipped\n";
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
  // A '#' in the conditions would end them early when the file is read back, so the save is
  // refused.
  if (std::strchr(conditions, '#')) return fail("The fit conditions hold the character '#'.");
  for (int n = 1; n <= kExperimentCapacity; ++n) {
    if (data.PointCount[n] <= 0) continue;
    std::string which = "experiment " + std::to_string(n);
    // Only experiments with points are written and checked: a blank in a name or a line break in
    // the title would break the header lines when they are read back.
    if (hasSpace(data.VariableName[n])) return fail("The variable name of " + which + " holds a blank.");
    if (std::strpbrk(data.Title[n], "\r\n")) return fail("The title of " + which + " holds a line break.");
    for (int j = 1; j <= kNamedValues; ++j)
      if (hasSpace(data.ValueNames[n][j]))
        return fail("Value name " + std::to_string(j) + " of " + which + " holds a blank.");
  }

  // Any problem with the target path is reported before anything is written.
  const std::string targetProblem = SaveTargetProblem(path);
  if (!targetProblem.empty()) return fail(targetProblem);
  SafeSave save(path);
  if (!save.open("w")) return fail("Unable to create a temporary file beside " + path + ".");
  FILE* file = save.stream();
  bool ok = true;
  {
    ScopedCLocale cLocale;
    DataWriter writer{file, ok};
    auto& print = writer;
    std::size_t length = std::strlen(conditions);
    // %% prints the single '%' the reader looks for; the closing '#' line gets a line break before
    // it only when the conditions do not already end in one.
    print("%%\n");
    if (ok && std::fwrite(conditions, 1, length, file) != length) ok = false;
    print("%s#\n", length == 0 || conditions[length - 1] == '\n' ? "" : "\n");
    for (int n = 1; n <= kExperimentCapacity; ++n) {
      // Counts above the block's capacity are capped, so no slot past the experiment's own is
      // read.
      const int count = std::min(data.PointCount[n], kPointsPerExperiment);
      if (count <= 0) continue;
      for (int p = 1; p <= count; ++p) {
        int i = PointIndex(n, p);
        print("@ %e  %e %e  %e\n", data.X[i], data.Y[i], data.Weight[i], data.Deviation[i]);
      }
      print("$\n");
      // An empty variable name is written as tmp, so the header keeps the word the reader needs
      // after the two numbers.
      print("#%d %d %s\n", data.UseFlag[n], data.Type[n],
            data.VariableName[n][0] ? data.VariableName[n] : "tmp");
      print("#%s\n", data.Title[n]);
      for (int j = 1; j <= kNamedValues; ++j) {
        // Empty value names are set to tmp in the store itself, not only in the file, so each
        // written line has a name for the reader to take back.
        if (!data.ValueNames[n][j][0]) CopyToField(data.ValueNames[n][j], "tmp");
        print("#%e %s\n", data.Values[n][j], data.ValueNames[n][j]);
      }
    }
  }
  // A failed print marks the save as failed before the commit below.
  if (!ok) save.setFailed("Unable to write " + path + ".");
  if (!save.commit()) {
    // Another save that replaced the file at the same moment is named as such.
    return fail(save.replacedByAnotherSave() ? save.error() : "Unable to write " + path + ".");
  }
  return true;
}
