#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/paths.h"
#include "platform/safe_save.h"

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

// The file inside a private folder that names its program's process.
constexpr const char* kOwnerFile = "owner";
constexpr const char* kFolderPrefix = "velmora-";

// The folder's path for the signal handlers, which may not allocate.
char signalPath[PATH_MAX] = {};

// Removes the private temporary folder when the program ends, however main returns. A forked child
// gets a folder of its own and never removes its parent's.
struct TempFolderHolder {
  std::string path;
  pid_t owner = 0;
  ~TempFolderHolder() { remove(); }
  bool ours() const { return !path.empty() && owner == ::getpid(); }
  void remove() {
    if (ours()) {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    path.clear();
    signalPath[0] = '\0';
  }
};
TempFolderHolder privateTemp;

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Empties a folder with system calls only (a signal handler may run it), descending a few levels.
void emptyFolderAt(int folder, int depth) {
  alignas(8) char buffer[4096];
  for (int pass = 0; pass < 64; ++pass) {
    ::lseek(folder, 0, SEEK_SET);
    bool removedAny = false;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (::unlinkat(folder, name, 0) == 0) {
          removedAny = true;
        } else if (errno == EISDIR && depth > 0) {
          const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (inner >= 0) {
            emptyFolderAt(inner, depth - 1);
            ::close(inner);
          }
          if (::unlinkat(folder, name, AT_REMOVEDIR) == 0) removedAny = true;
        }
      }
    }
    if (!removedAny) break;
  }
}

void removeFolderNow(const char* path) {
  if (!path[0]) return;
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    emptyFolderAt(folder, 4);
    ::close(folder);
  }
  ::rmdir(path);
}

void removeAndEnd(int signal) {
  RemoveSaveTemporariesNow();
  RemovePrivateTempFolderNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string privateFolderBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && fs::is_directory(runtime, ec) ? std::string(runtime)
                                                              : fromQt(QDir::tempPath());
}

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

int RemoveStalePrivateTempFolders() {
  const std::string base = privateFolderBase();
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    struct stat info;
    // Only real folders of this user, never a link planted in a shared folder.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
      continue;
    std::ifstream ownerFile(it->path() / kOwnerFile);
    long owner = 0;
    if (!(ownerFile >> owner) || owner <= 0 || owner == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
    if (!removeError) ++removed;
  }
  return removed;
}

bool CreatePrivateTempFolder(std::string* error) {
  if (privateTemp.ours() && fs::is_directory(privateTemp.path)) return true;
  // Folders left by programs that were killed or crashed.
  RemoveStalePrivateTempFolders();
  const std::string base = privateFolderBase();
  // mkdtemp makes the folder atomically with mode 0700 and a name nobody can predict.
  std::string pattern = PathJoin(base, std::string(kFolderPrefix) + "XXXXXX");
  if (!::mkdtemp(pattern.data())) {
    if (error) *error = "Cannot create a temporary folder in \"" + base + "\"";
    return false;
  }
  privateTemp.path = pattern;
  privateTemp.owner = ::getpid();
  if (pattern.size() < sizeof signalPath) std::memcpy(signalPath, pattern.c_str(), pattern.size() + 1);
  SafeSaveBytes(PathJoin(pattern, kOwnerFile), std::to_string(::getpid()) + "\n");
  return true;
}

void RemovePrivateTempFolderNow() {
  if (privateTemp.owner == ::getpid()) removeFolderNow(signalPath);
}

void RemovePrivateTempFolderOnSignals(std::initializer_list<int> caught) {
  for (int signal : caught) {
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

std::string PrivateTempFolder() {
  std::string error;
  if (!CreatePrivateTempFolder(&error)) throw std::runtime_error(error);
  return privateTemp.path;
}

void RemovePrivateTempFolder() {
  privateTemp.remove();
}

bool IsInPrivateTempFolder(const std::string& path) {
  if (!privateTemp.ours()) return false;
  const std::string normal = fs::path(path).lexically_normal().string();
  const std::string folder = fs::path(privateTemp.path).lexically_normal().string();
  return normal.size() > folder.size() + 1 && normal.compare(0, folder.size(), folder) == 0 &&
         normal[folder.size()] == '/';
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
  std::error_code ec;
  // A runtime folder that is not a folder (a plain file) cannot hold lock files.
  if (runtime && *runtime && fs::is_directory(runtime, ec)) return withoutTrailingSeparator(runtime);
  // Qt's fallback is a private folder it makes; never a shared one, where another user's lock
  // could keep us from starting.
  const QString fallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return fromQt(fallback.isEmpty() ? QDir::homePath() : fallback);
}
