/*
 * Decides where a run's files may be written, opens the points file and the HTML and tab reports,
 * and closes them again. Each stream from OpenOutputFileSafely is the key of its SafeSave in a
 * map. CloseOutputFile looks the stream up there to commit the save, and discardRunFiles looks it
 * up to drop it; a stream not in the map is flushed and closed directly. OpenRunFiles fills a
 * RunFiles and sets the shared OutputFile, and CloseRunFiles closes those files and clears both. A
 * failed close sets OutputFileWriteFailed and OutputFileWriteError.
 */
#include "engine/tasks/run_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/safe_save.h"

namespace fs = std::filesystem;

bool OutputFileNamedByUser = false;
bool OutputFileWriteFailed = false;
std::string OutputFileWriteError;

namespace {

// The file a path leads to: "..", and links (the file's own included), resolved.
fs::path resolved(fs::path path) {
  std::error_code ec;
  path = fs::absolute(path, ec);
  // At most 40 links are followed, so a loop of links still ends. A link's relative target is
  // taken from the link's own folder.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  // weakly_canonical also accepts a file that does not exist yet, which a new output file usually
  // is.
  return fs::weakly_canonical(path, ec);
}

bool inside(const fs::path& file, const std::string& folder) {
  if (folder.empty()) return false;
  const fs::path base = resolved(folder);
  const fs::path relative = file.lexically_relative(base);
  // An empty result means no relative path exists, for example another root. A first element ".."
  // means the file lies outside the folder, and "." is the folder itself. For example, with base
  // /m, /m/out.txt gives "out.txt" and is accepted, while /x/out.txt gives "../x/out.txt" and is
  // refused.
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool OutputPathAllowed(const std::string& path) {
  if (OutputFileNamedByUser) return true;
  const fs::path file = resolved(path);
  // The model folder keeps its trailing slash. A model path without a slash gives an empty folder,
  // which inside() refuses, so only the work folder is left.
  const std::size_t slash = ModelFilePath.find_last_of('/');
  const std::string modelFolder =
      slash == std::string::npos ? std::string() : ModelFilePath.substr(0, slash + 1);
  return inside(file, modelFolder) || inside(file, WorkFolder());
}

std::string HtmlReportPath(const std::string& outputPath) {
  return outputPath + ".html";
}
std::string TabReportPath(const std::string& outputPath) {
  return outputPath + ".tab";
}
std::string HtmlReportPath() {
  return HtmlReportPath(OdeSettings.OutputFileName);
}
std::string TabReportPath() {
  return TabReportPath(OdeSettings.OutputFileName);
}

namespace {

// The saves behind the streams OpenOutputFileSafely handed out, until CloseOutputFile ends them.
std::map<FILE*, std::unique_ptr<SafeSave>>& openSaves() {
  static std::map<FILE*, std::unique_ptr<SafeSave>> saves;
  return saves;
}

}  // namespace

FILE* OpenOutputFileSafely(const std::string& path) {
  auto save = std::make_unique<SafeSave>(path);
  if (!save->open("w")) return nullptr;
  FILE* file = save->stream();
  // The map entry keeps the save alive while the bare stream is in use.
  openSaves()[file] = std::move(save);
  return file;
}

namespace {

// Ends a save that OpenOutputFileSafely began without touching its target.
void discardOutputFile(FILE* file) {
  auto& saves = openSaves();
  if (const auto found = saves.find(file); found != saves.end()) {
    found->second->discard();
    saves.erase(found);
  }
}

// A run that cannot open all its files writes none of them: the files already begun are dropped.
void discardRunFiles(RunFiles& files) {
  // OutputFile is dropped only when this run opened it.
  if (files.output && OutputFile) discardOutputFile(OutputFile);
  if (files.output) OutputFile = nullptr;
  if (files.html) discardOutputFile(files.html);
  if (files.tab) discardOutputFile(files.tab);
  files = RunFiles();
}

FILE* openOrSay(const std::string& path, const char* caption) {
  if (!OutputPathAllowed(path)) {
    const std::string text = kOutputOutsideTextStart + path + kOutputOutsideTextEnd;
    InfoBox(text.c_str(), caption);
    return nullptr;
  }
  FILE* file = OpenOutputFileSafely(path);
  if (!file) InfoBox(path.c_str(), caption);
  return file;
}

}  // namespace

bool OpenRunFiles(RunFiles& files) {
  return OpenRunFiles(files, OdeSettings.OutputFileName);
}

bool OpenRunFiles(RunFiles& files, const std::string& outputPath) {
  // The result starts empty, so a false return leaves no stream that a caller could close twice.
  files = RunFiles();
  files.outputPath = outputPath;
  const DisplaySwitches& switches = ActiveRunControl().switches();
  if (switches.fileOutput()) {
    // The files open in a fixed order: points, HTML, tab. A later failure discards the ones before
    // it.
    OutputFile = openOrSay(outputPath, kOutputFileCaption);
    if (!OutputFile) return false;
    files.output = true;
  }
  if (RunOptions.HtmlReport || switches.zeroesReport()) {
    files.html = openOrSay(HtmlReportPath(outputPath), kHtmlFileCaption);
    if (!files.html) {
      discardRunFiles(files);
      return false;
    }
  }
  if (RunOptions.TabReport) {
    files.tab = openOrSay(TabReportPath(outputPath), kTabFileCaption);
    if (!files.tab) {
      discardRunFiles(files);
      return false;
    }
  }
  return true;
}

bool CloseOutputFile(FILE* file, const std::string& path) {
  if (!file) return true;
  bool ok = false;
  auto& saves = openSaves();
  if (const auto found = saves.find(file); found != saves.end()) {
    const std::unique_ptr<SafeSave> save = std::move(found->second);
    saves.erase(found);
    // A stream error is handed to the save as its failure message before commit. The errno of the
    // failed write is kept unless the second flush sets a new one, and EIO is used when both are
    // zero.
    if (std::ferror(file)) {
      // The write that failed said why; a second flush of what it kept says it again.
      int reason = errno;
      std::clearerr(file);
      if (std::fflush(file) != 0) reason = errno;
      save->setFailed("Unable to write " + path + ": " + std::strerror(reason ? reason : EIO) +
                      "; the file was not replaced.");
    }
    ok = save->commit();
    if (!ok) OutputFileWriteError = save->error();
  } else {
    // errno is read before fclose can overwrite it. The file is closed even when the flush failed.
    ok = std::fflush(file) == 0 && !std::ferror(file);
    const int reason = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
      OutputFileWriteError = "Unable to write " + path + ": " + std::strerror(reason ? reason : EIO) + ".";
  }
  if (!ok) {
    // This flag is only ever set here; the caller clears it.
    OutputFileWriteFailed = true;
    InfoBox(path.c_str(), kOutputWriteCaption);
  }
  return ok;
}

bool CloseRunFiles(RunFiles& files) {
  bool ok = true;
  if (files.output && OutputFile) {
    // The close is called before "&& ok", so every file is still closed after an earlier one
    // failed.
    ok = CloseOutputFile(OutputFile, files.outputPath) && ok;
    OutputFile = nullptr;
  }
  if (files.html) ok = CloseOutputFile(files.html, HtmlReportPath(files.outputPath)) && ok;
  if (files.tab) ok = CloseOutputFile(files.tab, TabReportPath(files.outputPath)) && ok;
  files = RunFiles();
  return ok;
}
