#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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
#include <string_view>
#include <system_error>

#include "platform/paths.h"
#include "platform/safe_save.h"

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

// "." and ".." resolved by name, doubled and trailing separators dropped.
std::string cleanPath(const std::string& path) {
  return withoutTrailingSeparator(fs::path(path).lexically_normal().string());
}

bool isFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? cleanPath(home) : std::string("/");
}

// $TMPDIR when it names a folder, else "/tmp" (never an empty name, which would put temporaries in
// the current folder).
std::string systemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) {
    const std::string folder = cleanPath(tmp);
    if (isFolder(folder)) return folder;
  }
  return "/tmp";
}

// The documents folder the desktop's user-folder list names ("XDG_DOCUMENTS_DIR=" in user-dirs.dirs
// of the config folder), else "Documents" in the home folder.
std::string documentsFolder() {
  const std::string home = homeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::ifstream list((config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs");
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(list, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return cleanPath(value);
  }
  return home + "/Documents";
}

// A private runtime folder under the temporary folder ("runtime-" and the user's name), made with
// mode 0700 when missing; "" when the name is taken by something not ours.
std::string fallbackRuntimeFolder() {
  const uid_t user = ::geteuid();
  const struct passwd* account = ::getpwuid(user);
  const std::string folder =
      systemTempFolder() + "/runtime-" + (account ? std::string(account->pw_name) : std::to_string(user));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user) return "";
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return "";
  return folder;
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

// Calls f with the name of each entry of an open folder ("." and ".." left out), from where the
// folder's position stands, reading with system calls into a buffer on the stack: no allocation,
// so a signal handler may use it.
template <typename F>
void forEachEntryName(int folder, F f) {
  alignas(8) char buffer[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (n <= 0) return;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) f(name);
    }
  }
}

// Empties a folder with system calls only (a signal handler may run it), descending a few levels.
void emptyFolderAt(int folder, int depth) {
  for (int pass = 0; pass < 64; ++pass) {
    ::lseek(folder, 0, SEEK_SET);
    bool removedAny = false;
    forEachEntryName(folder, [&](const char* name) {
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
    });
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
  RemoveTemporariesNow();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // Delivered with its default action once this handler returns: the program ends as the signal
  // would have ended it, with the same status.
  ::raise(signal);
}

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = removeAndEnd;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Without a runtime folder the private folders go into our own runtime folder under the temporary
// folder rather than into the shared one: every start looks for folders left by killed runs, and a
// shared temporary folder can hold hundreds of entries that would all be read each time.
std::string privateFolderBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime && *runtime && fs::is_directory(runtime, ec)) return runtime;
  const std::string fallback = fallbackRuntimeFolder();
  return fallback.empty() ? systemTempFolder() : fallback;
}

}  // namespace

std::string ProgramFolder() {
  const char* home = std::getenv("VELMORA_HOME");
  if (home && *home) return withoutTrailingSeparator(home);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string DefaultWorkFolder() {
  return PathJoin(documentsFolder(), "Velmora");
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
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  return ec ? std::string() : current.string();
}

bool SetCurrentFolder(const std::string& folder) {
  const std::string path = ToLocalSeparators(folder);
  return isFolder(path) && ::chdir(path.c_str()) == 0;
}

bool SetCurrentFolderFromFile(const std::string& filePath) {
  const std::string folder = PathFolder(ToLocalSeparators(filePath));
  return !folder.empty() && SetCurrentFolder(folder);
}

bool StartInWorkFolder() {
  return SetCurrentFolder(WorkFolder());
}

namespace {

int removeStaleFoldersIn(const std::string& base) {
  // The folder may be the shared temporary folder, with hundreds of entries: they are read into a
  // buffer of our own (a library's directory buffer would leave a hole in the heap that the model's
  // first large block then fills and clears by hand), names are compared as they come, and a path is
  // made only for ours.
  const int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  const std::size_t prefixLength = std::strlen(kFolderPrefix);
  int removed = 0;
  forEachEntryName(folder, [&](const char* name) {
    if (std::strncmp(name, kFolderPrefix, prefixLength) != 0) return;
    const fs::path path = fs::path(base) / name;
    struct stat info;
    // Only real folders of this user, never a link planted in a shared folder.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return;
    std::ifstream ownerFile(path / kOwnerFile);
    long owner = 0;
    if (!(ownerFile >> owner) || owner <= 0 || owner == ::getpid()) return;
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) return;  // still running
    std::error_code removeError;
    fs::remove_all(path, removeError);
    if (!removeError) ++removed;
  });
  ::close(folder);
  return removed;
}

}  // namespace

int RemoveStalePrivateTempFolders() {
  return removeStaleFoldersIn(privateFolderBase());
}

bool CreatePrivateTempFolder(std::string* error) {
  if (privateTemp.ours() && fs::is_directory(privateTemp.path)) return true;
  const std::string base = privateFolderBase();
  // Folders left by programs that were killed or crashed.
  removeStaleFoldersIn(base);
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

void RemoveTemporariesNow() {
  RemoveSaveTemporariesNow();
  RemovePrivateTempFolderNow();
}

void RemovePrivateTempFolderOnSignals(std::initializer_list<int> caught) {
  for (int signal : caught) catchSignal(signal);
}

void RemoveTemporariesOnEndingSignals() {
  // Every signal whose default action ends the program (SIGKILL and SIGSTOP cannot be caught).
  static constexpr int kEnding[] = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
      SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  const auto catchIfDefault = [](int signal) {
    struct sigaction current {};
    // A signal that has a handler (the caller's own, a sanitizer's) or is ignored keeps it.
    if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
      catchSignal(signal);
  };
  for (int signal : kEnding) catchIfDefault(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchIfDefault(signal);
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
  // The fallback is a private folder we make; never a shared one, where another user's lock could
  // keep us from starting.
  const std::string fallback = fallbackRuntimeFolder();
  return fallback.empty() ? homeFolder() : fallback;
}
