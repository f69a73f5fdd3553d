// The model file writer: the layout's entries (model_file_items.h) in order, the "Model data" block
// and the tail, then the safe save.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/store/file_operations.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/text_scanner.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

std::string ModelFilePath;
std::string BackupFilePath;
std::string ImportModelPath;

namespace {

// Every entry of the layout in turn; the "Model data" block and the tail follow.
void writeLayout(ModelWriter& w) {
  for (const ModelFileEntry& entry : ModelFileLayout()) {
    if (const auto* item = std::get_if<ModelFileItem>(&entry))
      WriteItem(w, *item);
    else if (const ModelFileSection& section = std::get<ModelFileSection>(entry); section.write)
      section.write(w);
  }
}

void writeTail(ModelWriter& w, FILE* file, bool& hooksOk) {
  const Plot3DSettingsRecord& p = Plot3DSettings;
  w.print("%d\n%d\n%s\n%f\n%f\n", p.OdeQuality, p.OdeDivisions, p.OdeVariable, p.OdeMaximum, p.OdeMinimum);
  w.print("%d\n%d\n%s\n%f\n", p.ImplicitDivisions, p.ImplicitQuality, p.ImplicitVariable, p.ImplicitValue);
  if (w.ok() && (std::fflush(file) != 0 || !ModelData().writeElementSections(file))) hooksOk = false;
  w.print("%s\n         \n", kEndMarker);
}

void report(const std::string& text) {
  ErrorBox(text.c_str());
}

}  // namespace

void ModelWriter::text(const char* body, const char* closing) {
  put("#\n");
  std::string copy(body);
  std::string folded;
  folded.reserve(copy.size());
  for (std::size_t i = 0; i < copy.size(); ++i)
    if (!(copy[i] == '\r' && i + 1 < copy.size() && copy[i + 1] == '\n')) folded.push_back(copy[i]);
  if (ok_ && std::fwrite(folded.data(), 1, folded.size(), f_) != folded.size()) ok_ = false;
  put("\n");
  put(closing);
}

std::string BackupPathFor(const std::string& modelPath) {
  // The backup stays beside the model: a three-character extension becomes "bac", any other name
  // gets ".bac" appended.
  const std::size_t base = modelPath.find_last_of('/') + 1;
  const std::size_t n = modelPath.size();
  if (n >= base + 4 && modelPath[n - 4] == '.') return modelPath.substr(0, n - 3) + "bac";
  return modelPath + ".bac";
}

// Writes the items into an open file; false when a write failed.
bool WriteModelItems(FILE* file) {
  ScopedCLocale cLocale;
  ModelWriter w(file);
  writeLayout(w);
  bool hooksOk = true;
  if (w.ok() && std::fflush(file) == 0) {
    // The model elements write their block and sections straight into the file.
    hooksOk = ModelData().saveModelDataBlock(file);
  }
  if (w.ok() && hooksOk) writeTail(w, file, hooksOk);
  return w.ok() && hooksOk && !std::ferror(file);
}

int WriteModelFile(ModelBackup backupRule) {
  ModelOptions.PrepareForOptimization = 1;
  if (!Store().allocated()) {
    report("No model is open; nothing was saved.");
    return -1;
  }
  std::string problem = FindUnwritableValue();
  if (!problem.empty()) {
    report("The model was not saved: " + problem);
    return -1;
  }
  const std::string targetProblem = SaveTargetProblem(ModelFilePath);
  if (!targetProblem.empty()) {
    report(targetProblem);
    return -1;
  }
  FileOperations& ops = FileOps();
  const std::string folder = FolderOfPath(ModelFilePath);
  // Temporary files of earlier saves of this model that their program, ended by a signal it could
  // not catch, left beside it.
  RemoveStaleSaveTemporaries(ModelFilePath);
  // A temporary file of its own: saves running side by side in one folder never share one.
  std::string tmpPath;
  FILE* file = ops.createTemporary(ModelFilePath, tmpPath);
  if (!file) {
    report("Unable to create a temporary file in " + folder + ": " + std::strerror(errno));
    return -1;
  }
  // Until the save ends, a signal that ends the program removes the temporary file and the new
  // backup's name, and the lock keeps another save from taking the file for a stale one.
  struct HeldFiles {
    int temporary = -1, backup = -1, lock = -1, backupLock = -1, copyLock = -1;
    ~HeldFiles() {
      ReleaseSaveTemporary(temporary);
      ReleaseSaveTemporary(backup);
      for (int fd : {lock, backupLock, copyLock})
        if (fd >= 0) ::close(fd);
    }
  } held;
  held.temporary = HoldSaveTemporary(tmpPath);
  if (::flock(::fileno(file), LOCK_EX | LOCK_NB) == 0)
    held.lock = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
  const FileIdentity written = IdentityOf(file);
  bool ok = WriteModelItems(file);
  // The first failure's reason (a full disk fails a write; a late one the flush, sync or close).
  int failure = ok ? 0 : errno;
  // A work copy in the private folder goes with the program: it need not outlive a crash.
  if (!ops.finishWriting(file, !IsInPrivateTempFolder(ModelFilePath)) && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ops.remove(tmpPath);
    report("Error writing .tmp file: the model file was not replaced: " + ModelFilePath +
           (failure != 0 ? std::string(": ") + std::strerror(failure) : std::string()));
    return -1;
  }

  // The new backup is made under a name of its own and replaces the old one only after the model
  // file has been replaced, so a failure at any step leaves both files as they were. Only a
  // regular file is backed up, and only a regular file at the backup name is replaced.
  const std::string backup = BackupPathFor(ModelFilePath);
  std::string newBackup;
  struct stat info;
  if (backupRule == ModelBackup::Keep && backup != ModelFilePath &&
      ::lstat(ModelFilePath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    // The new backup is a second name of the model file, named as the save's temporary files are,
    // so that a later save removes one that a program ended by SIGKILL left behind. The file is
    // locked before the name exists, so that no other save takes the live name for a stale one (a
    // link shares its file's lock; when another save holds it, that save's lock covers this name).
    const int modelFd = ::open(ModelFilePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (modelFd >= 0 && ::flock(modelFd, LOCK_EX | LOCK_NB) == 0)
      held.backupLock = modelFd;
    else if (modelFd >= 0)
      ::close(modelFd);
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
      newBackup = SaveTemporaryName(ModelFilePath);
      linked = ops.linkOrCopy(ModelFilePath, newBackup);
      if (!linked && errno != EEXIST) break;
    }
    if (linked) {
      held.backup = HoldSaveTemporary(newBackup);
      // A copy (where no link can be made) is a file of its own and takes its own lock; a link is
      // locked already, and a second lock of it fails.
      const int fd = ::open(newBackup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        held.copyLock = fd;
      else if (fd >= 0)
        ::close(fd);
    }
    if (!linked) {
      const std::string reason = std::strerror(errno);
      ops.remove(tmpPath);
      report("Error renaming .vmr to .bac: " + ModelFilePath + ": " + reason);
      return -1;
    }
  }
  if (!ops.rename(tmpPath, ModelFilePath)) {
    const std::string reason = std::strerror(errno);
    ops.remove(tmpPath);
    if (!newBackup.empty()) ops.remove(newBackup);
    report("Error renaming .tmp to .vmr: " + ModelFilePath + ": " + reason);
    return -1;
  }
  ReleaseSaveTemporary(held.temporary);  // the name is the model's now
  // Another save of the same file may have put its own file in place right after ours.
  if (!PathIsFile(ModelFilePath, written)) {
    if (!newBackup.empty()) ops.remove(newBackup);
    report("The model file " + ModelFilePath +
           " was replaced by another save at the same time; this save is not in it.");
    return -1;
  }
  if (!newBackup.empty()) {
    const bool backupFree = ::lstat(backup.c_str(), &info) != 0 || S_ISREG(info.st_mode);
    if (!backupFree || !ops.rename(newBackup, backup)) {
      // The model is saved; only its backup could not be renewed.
      ops.remove(newBackup);
      report("Error removing old .bac file" +
             std::string(backupFree ? "" : ": " + backup + " is not a regular file"));
      return 0;
    }
    // When the backup already was this same file (another save linked it), the rename leaves both
    // names in place.
    ops.remove(newBackup);
    BackupFilePath = backup;
  }
  return 0;
}

// ---- What the format cannot carry ------------------------------------------------------------
namespace {

class WritabilityCheck {
 public:
  bool failed() const { return !problem.empty(); }
  std::string problem;

  void count(const char* field, int value, int maximum) {
    if (failed() || (value >= 0 && value <= maximum)) return;
    problem = std::string(field) + " (" + std::to_string(value) + ") is outside 0.." +
              std::to_string(maximum) + ".";
  }
  // A value written as the rest of a line.
  void lineValue(const std::string& field, const char* value) {
    if (failed() || !std::strpbrk(value, "\r\n")) return;
    problem = field + " holds a line break, which the model file cannot keep.";
  }
  template <std::size_t N>
  void names(const std::string& field, const char (*table)[N], int count) {
    for (int i = 1; i <= count && !failed(); ++i) lineValue(field + " " + std::to_string(i), table[i]);
  }
  // A value read back as one word.
  void word(const std::string& field, const char* value, bool mayBeEmpty) {
    if (failed()) return;
    bool blank = false;
    for (const char* c = value; *c; ++c) blank = blank || std::isspace(static_cast<unsigned char>(*c));
    if (blank)
      problem = field + " holds a blank, which the model file cannot keep in this value.";
    else if (!mayBeEmpty && !*value)
      problem = field + " is empty, which the model file cannot keep.";
  }
  // A text between two '#' lines.
  void text(const std::string& field, const char* value) {
    if (failed() || !std::strchr(value, '#')) return;
    problem = field + " holds the character '#', which the model file cannot keep in this text.";
  }
  // A comment ends at a '#' followed, on the same line, by "vlm" and another '#'.
  void comment(const std::string& field, const char* value) {
    if (failed()) return;
    for (const char* hash = std::strchr(value, '#'); hash; hash = std::strchr(hash + 1, '#')) {
      const char* end = hash + 1;
      while (*end && *end != '#' && *end != '\n' && end - hash < kTextPieceSize) ++end;
      if (*end == '#' && std::strncmp(hash + 1, "vlm", 3) == 0 && end - hash > 3) {
        problem = field + " holds the sequence \"#vlm\" ... \"#\", which ends a comment in the model file.";
        return;
      }
    }
  }
};

void checkUserLaws(WritabilityCheck& check, const char* network, int processes, const int32_t* use,
                   const UserLaw* laws) {
  for (int r = 1; r <= processes && !check.failed(); ++r) {
    if (!use[r]) continue;
    const UserLaw& law = laws[r];
    std::string where = std::string(network) + " user rate law " + std::to_string(r);
    check.lineValue(where + " formula", law.Formula);
    check.text(where + " formula", law.Formula);
    for (int j = 0; j <= kUserLawRegulators; ++j) {
      check.lineValue(where + " regulator name", law.RegulatorName[j]);
      check.lineValue(where + " regulator variable name", law.RegulatorVariableName[j]);
    }
    for (int p = 1; p <= kUserLawParameters; ++p) {
      check.lineValue(where + " parameter name", law.ParameterName[p]);
      check.lineValue(where + " exp data file", law.ExpDataFile[1][p]);
    }
  }
}

}  // namespace

std::string FindUnwritableValue() {
  ModelStore& s = Store();
  if (!s.allocated()) return "no model is open.";
  WritabilityCheck check;
  const int dim = s.networkDim;
  const PathBlock& path = *s.PATH;
  check.count("PATH->N1", path.N1, dim);
  check.count("PATH->N2", path.N2, dim);
  check.count("TCN->N1", s.TCN->N1, dim);
  check.count("TCN->N2", s.TCN->N2, dim);
  check.count("PON->N1", s.PON->N1, dim);
  check.count("PON->N2", s.PON->N2, dim);
  check.count("PIN->N1", s.PIN->N1, dim);
  check.count("PIN->N2", s.PIN->N2, dim);
  check.count("MRN->N1", s.MRN->N1, kMaxDimension);
  check.count("MRN->N2", s.MRN->N2, kMaxDimension);
  check.count("PGN->N1", s.PGN->N1, kMaxDimension);
  check.count("PGN->N2", s.PGN->N2, kMaxDimension);
  check.count("RIN->N1", s.RIN->N1, kMaxDimension);
  check.count("RIN->N2", s.RIN->N2, kMaxDimension);
  check.count("Number of fitting parameters", FitParameterTable.Count, kFitParameterCapacity);
  if (check.failed()) return check.problem;

  const ModelOptionsRecord& o = ModelOptions;
  const int fitCount = FitParameterTable.Count;
  check.lineValue("1st Variable for plotting", o.PlotVariable1);
  check.lineValue("2nd Variable for plotting", o.PlotVariable2);
  for (int i = 1; i <= kFileOutputVariables; ++i)
    check.word("Variable for FileOutput " + std::to_string(i), o.FileOutputVariables[i], true);
  check.lineValue("Output File Name", OdeSettings.OutputFileName);
  check.lineValue("Experimental Data File Name", o.ExperimentalDataFileName);
  check.lineValue("Pathway Name", path.PathwayName);
  check.lineValue("Chart file Name", path.ChartFileName);
  check.names("Tigr sequence ID", path.TigrSequenceIDs, path.N1);
  check.names("E. coli ID", path.EColiIDs, path.N1);
  check.lineValue("Title for X Axes", o.XAxisTitle);
  check.lineValue("Title for Y Axes", o.YAxisTitle);
  check.lineValue("Variable for Family", FamilySettings.VariableName);
  check.lineValue("Sign for Family", FamilySettings.RuleText);
  for (int page = 0; page < kPlotPageCount; ++page) {
    const PlotSet& set = PlotSettings[page];
    std::string prefix = kPlotPagePrefix[page];
    check.lineValue(prefix + " 1st Variable for plotting", set.Variable1);
    check.lineValue(prefix + " 2nd Variable for plotting", set.Variable2);
    check.lineValue(prefix + " Title for X Axes", set.XTitle);
    check.lineValue(prefix + " Title for Y Axes", set.YTitle);
    check.lineValue("Z axis " + prefix, set.ZTitle);
  }
  check.names("Reaction name", path.ReactionNames, path.N1);
  check.names("Compound name", path.CompoundNames, path.N2);
  check.names("Parameter for fitting", FitParameterTable.Names, fitCount);
  check.names("Parameter for bifurcation", o.BifurcationParameterNames, fitCount);
  check.names("Parameter for implicit", o.ImplicitVariableNames, fitCount);
  check.names("Parameter for explicit", o.ExplicitVariableNames, fitCount);
  check.names("Parameter for sensitivity", o.SensitivityParameterNames, fitCount);
  check.names("Varnel compound name", path.VarnelCompoundNames, path.N2);
  check.names("Varnel location", path.VarnelLocations, path.N2);
  check.names("Varnel reaction name", path.VarnelReactionNames, path.N1);
  check.names("MRN reaction name", s.MRN->ProcessNames, s.MRN->N1);
  check.names("MRN compound name", s.MRN->EntityNames, s.MRN->N2);
  check.names("PON operon name", s.PON->ProcessNames, s.PON->N1);
  check.names("PON gene name", s.PON->EntityNames, s.PON->N2);
  check.names("PGN interaction name", s.PGN->ProcessNames, s.PGN->N1);
  check.names("PGN gene product name", s.PGN->EntityNames, s.PGN->N2);
  check.names("PIN process name", s.PIN->ProcessNames, s.PIN->N1);
  check.names("PIN gene product name", s.PIN->EntityNames, s.PIN->N2);
  check.names("RIN process name", s.RIN->ProcessNames, s.RIN->N1);
  check.names("RIN gene product name", s.RIN->EntityNames, s.RIN->N2);
  check.names("TCN process name", s.TCN->ProcessNames, s.TCN->N1);
  check.names("TCN entity name", s.TCN->EntityNames, s.TCN->N2);
  for (int i = 1; i <= path.N2 && !check.failed(); ++i)
    check.lineValue("Reaction law " + std::to_string(i), path.UserLaws[i].Formula);

  static const char* const kContextTexts[] = {"Right hand sides", "Initial values", "Pools"};
  for (int k = 0; k < kModelContextCount && !check.failed(); ++k) {
    std::string context = " of model context " + std::to_string(k);
    check.text(kContextTexts[0] + context, s.text(RhsSlot(k)));
    check.text(kContextTexts[1] + context, s.text(IniSlot(k)));
    check.text(kContextTexts[2] + context, s.text(PoolsSlot(k)));
    check.comment("Comments" + context, s.text(CommentsSlot(k)));
  }
  checkUserLaws(check, "PATH", path.N1, path.UseUserLaw, path.UserLaws);
  checkUserLaws(check, "TCN", s.TCN->N1, s.TCN->UseUserLaw, s.TCN->UserLaws);
  checkUserLaws(check, "PON", s.PON->N1, s.PON->UseUserLaw, s.PON->UserLaws);
  checkUserLaws(check, "PIN", s.PIN->N1, s.PIN->UseUserLaw, s.PIN->UserLaws);
  check.word("3D plot variable of the ODE page", Plot3DSettings.OdeVariable, false);
  check.word("3D plot variable of the implicit page", Plot3DSettings.ImplicitVariable, false);
  return check.problem;
}
