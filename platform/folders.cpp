#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

std::string fromQt(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
QString toQt(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::string workFolderSetting;  // empty: the default
bool workFolderReady = false;

// Creates folder when missing; a folder created here is new and gets a copy of "Examples".
bool prepareWorkFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  std::error_code probe;
  if (!fs::is_directory(folder, probe)) {
    if (error) *error = "Cannot create the work folder \"" + folder + "\": " + ec.message();
    return false;
  }
  const fs::path examples = fs::path(ProgramFolder()) / "Examples";
  if (fs::is_directory(examples, ec)) {
    fs::copy(examples, fs::path(folder) / "Examples", fs::copy_options::recursive, ec);
    if (ec) {
      if (error) *error = "Cannot copy the examples into \"" + folder + "\": " + ec.message();
      return false;
    }
  }
  return true;
}

// Removes the private temporary folder when the program ends, however main returns.
struct TempFolderHolder {
  std::string path;
  ~TempFolderHolder() { remove(); }
  void remove() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
    path.clear();
  }
};
TempFolderHolder privateTemp;

}  // namespace

std::string ProgramFolder() {
  const char* home = std::getenv("VELMORA_HOME");
  if (home && *home) return withoutTrailingSeparator(home);
  if (QCoreApplication::instance()) return fromQt(QCoreApplication::applicationDirPath());
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string DefaultWorkFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return PathJoin(fromQt(documents), "Velmora");
}

std::string WorkFolder() {
  const std::string folder = workFolderSetting.empty() ? DefaultWorkFolder() : workFolderSetting;
  // A folder that cannot be made is still named; the first write into it reports the failure.
  if (!workFolderReady) workFolderReady = prepareWorkFolder(folder, nullptr);
  return folder;
}

bool SetWorkFolder(const std::string& folder, std::string* error) {
  const std::string target =
      folder.empty() ? DefaultWorkFolder() : withoutTrailingSeparator(ToLocalSeparators(folder));
  if (!prepareWorkFolder(target, error)) return false;
  workFolderSetting = folder.empty() ? std::string() : target;
  workFolderReady = true;
  return true;
}

std::string CurrentFolder() {
  return fromQt(QDir::currentPath());
}

bool SetCurrentFolder(const std::string& folder) {
  const QString path = toQt(ToLocalSeparators(folder));
  return !path.isEmpty() && QFileInfo(path).isDir() && QDir::setCurrent(path);
}

bool SetCurrentFolderFromFile(const std::string& filePath) {
  const std::string folder = PathFolder(ToLocalSeparators(filePath));
  return !folder.empty() && SetCurrentFolder(folder);
}

bool StartInWorkFolder() {
  return SetCurrentFolder(WorkFolder());
}

bool CreatePrivateTempFolder(std::string* error) {
  if (!privateTemp.path.empty() && fs::is_directory(privateTemp.path)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  std::string base =
      runtime && *runtime && fs::is_directory(runtime, ec) ? std::string(runtime) : fromQt(QDir::tempPath());
  // mkdtemp makes the folder atomically with mode 0700 and a name nobody can predict.
  std::string pattern = PathJoin(base, "velmora-XXXXXX");
  if (!::mkdtemp(pattern.data())) {
    if (error) *error = "Cannot create a temporary folder in \"" + base + "\"";
    return false;
  }
  privateTemp.path = pattern;
  return true;
}

std::string PrivateTempFolder() {
  std::string error;
  if (!CreatePrivateTempFolder(&error)) throw std::runtime_error(error);
  return privateTemp.path;
}

void RemovePrivateTempFolder() {
  privateTemp.remove();
}

std::string ResolveDataFile(const std::string& name) {
  const std::string local = ToLocalSeparators(name);
  if (PathIsAbsolute(local)) return local;
  const std::string inWork = PathJoin(WorkFolder(), local);
  std::error_code ec;
  if (fs::exists(inWork, ec)) return inWork;
  return PathJoin(ProgramFolder(), local);
}

std::string UserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return withoutTrailingSeparator(runtime);
  // Qt's fallback is a private folder it makes; never a shared one, where another user's lock
  // could keep us from starting.
  const QString fallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return fromQt(fallback.isEmpty() ? QDir::homePath() : fallback);
}
