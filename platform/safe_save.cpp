#include "platform/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "platform/folders.h"

std::string FolderOfPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// The longest name the folder's file system takes.
long nameMaxOf(const std::string& folder) {
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return nameMax > 0 ? nameMax : NAME_MAX;
}

// SaveTargetProblem with the folder's name limit given (-1: ask the file system).
std::string targetProblem(const std::string& path, long nameMax) {
  if (path.empty()) return "No file name was given; nothing was saved.";
  const std::string base = path.substr(path.find_last_of('/') + 1);
  if (base.empty()) return path + " names a folder, not a file; nothing was saved.";
  if (nameMax < 0) nameMax = nameMaxOf(FolderOfPath(path));
  if (static_cast<long>(base.size()) > nameMax || path.size() >= PATH_MAX)
    return "The file name " + path + " is too long for the file system; nothing was saved.";
  struct stat info;
  // A device, pipe or socket would be replaced by a plain file; stat never opens it, so a pipe
  // without a reader cannot block the save.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return path + " is not a regular file; nothing was saved.";
  return {};
}

}  // namespace

std::string SaveTargetProblem(const std::string& path) {
  return targetProblem(path, -1);
}

FileIdentity IdentityOfDescriptor(int fd) {
  FileIdentity id;
  struct stat info;
  if (fd >= 0 && ::fstat(fd, &info) == 0) {
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.valid = true;
  }
  return id;
}

FileIdentity IdentityOf(FILE* file) {
  return file ? IdentityOfDescriptor(::fileno(file)) : FileIdentity{};
}

bool PathIsFile(const std::string& path, const FileIdentity& identity) {
  struct stat info;
  return identity.valid && ::lstat(path.c_str(), &info) == 0 && info.st_dev == identity.device &&
         info.st_ino == identity.inode;
}

namespace {

std::string randomNameIn(const std::string& folder, const char* prefix, const char* suffix) {
  static std::mt19937_64 generator{std::random_device{}() ^
                                   (static_cast<unsigned long long>(::getpid()) << 32)};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = folder + "/" + prefix;
  for (int i = 0; i < 10; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
  return name + suffix;
}

}  // namespace

std::string UniqueNameIn(const std::string& folder, const char* prefix, const char* suffix) {
  std::string name;
  struct stat info;
  do {
    name = randomNameIn(folder, prefix, suffix);
  } while (::lstat(name.c_str(), &info) == 0);
  return name;
}

FILE* CreateFileForWriting(const std::string& path, const char* mode) {
  const bool readToo = std::strchr(mode, '+') != nullptr;
  int fd =
      ::open(path.c_str(), (readToo ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, mode);
  if (!file) {
    const int reason = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = reason;
  }
  return file;
}

FILE* CreateUniqueFile(const std::string& folder, const char* prefix, const char* suffix, std::string& path,
                       const char* mode) {
  // The exclusive creation is the test of the name: a name taken meanwhile is only another attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = randomNameIn(folder, prefix, suffix);
    if (FILE* file = CreateFileForWriting(path, mode)) return file;
    if (errno != EEXIST) break;  // another process took the name between the test and the creation
  }
  path.clear();
  return nullptr;
}

bool FinishWritingFile(FILE* file, bool sync) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  int reason = ok ? 0 : (errno ? errno : EIO);
  if (sync && ::fsync(::fileno(file)) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (!ok) errno = reason;
  return ok;
}

FILE* CreatePrivateWorkFile(const char* prefix, const char* suffix, std::string& path, std::string* error,
                            const char* mode) {
  std::string folder;
  try {
    folder = PrivateTempFolder();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  FILE* file = CreateUniqueFile(folder, prefix, suffix, path, mode);
  if (!file && error) *error = "Unable to create a work file in " + folder + ": " + std::strerror(errno);
  return file;
}

// ---- Temporary files of saves ------------------------------------------------------------------

namespace {

// The temporary files of the saves in progress, for the signal handlers, which may not allocate or
// lock. A slot is 0 free, 1 being filled, 2 naming a file.
constexpr int kSaveSlots = 64;
struct SaveSlot {
  std::atomic<int> state{0};
  pid_t owner = 0;  // a forked child never removes its parent's files
  char path[PATH_MAX]{};
};
// Zero before any code runs, so start-up writes none of the 64 pages (a run rarely saves a file).
constinit SaveSlot saveSlots[kSaveSlots]{};

// "tmp.NAME." for target NAME: the temporary files of one target are known by it. The name is cut
// so that the prefix, ten letters and ".tmp" fit the folder's limit.
std::string temporaryPrefix(const std::string& target, long nameMax) {
  std::string base = target.substr(target.find_last_of('/') + 1);
  const long room = nameMax - static_cast<long>(std::strlen("tmp..") + 10 + std::strlen(".tmp"));
  if (static_cast<long>(base.size()) > room) base.resize(static_cast<std::size_t>(std::max(room, 0L)));
  return "tmp." + base + ".";
}

// How long a temporary file must have been left alone before it counts as stale: its save locks it
// at once after making it, so only a file made in the last moment can be unlocked and alive.
constexpr time_t kStaleSeconds = 2;

// The names of the temporary files ("tmp.<name>.<letters>.tmp") in a folder. A read serves the saves
// of the next second: a temporary made after it is too young to count as stale then (by whole
// seconds, below), so nothing is missed, and saving a run's result files reads their folder once,
// not once per file (in a large folder the read costs more than the save).
class TemporaryNames {
 public:
  std::vector<std::string> in(const std::string& folder, int dirFd) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::lock_guard lock(mutex_);
    const long long age = (now.tv_sec - at_.tv_sec) * 1000000000LL + (now.tv_nsec - at_.tv_nsec);
    if (read_ && folder == folder_ && age >= 0 && age < 1000000000LL) return names_;
    read_ = false;
    names_.clear();
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
      if (listFd >= 0) ::close(listFd);
      return {};
    }
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name.size() > 4 + 10 + 4 && name.compare(0, 4, "tmp.") == 0 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0)
        names_.emplace_back(name);
    }
    ::closedir(dir);
    folder_ = folder;
    at_ = now;
    read_ = true;
    return names_;
  }

 private:
  std::mutex mutex_;
  bool read_ = false;
  std::string folder_;
  timespec at_{};
  std::vector<std::string> names_;
};

TemporaryNames temporaryNames;

// Removes the temporary files of target's saves that no save holds any more (their program ended
// without removing them); the saves in progress hold theirs locked.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  const std::size_t length = prefix.size() + 10 + 4;
  for (const std::string& name : temporaryNames.in(folder, dirFd)) {
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0) continue;
    // Never blocks on a pipe at the name, never follows a link.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info, now;
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        clock.tv_sec - info.st_mtim.tv_sec >= kStaleSeconds &&
        ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
        now.st_dev == info.st_dev)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::close(dirFd);
}

}  // namespace

int HoldSaveTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSaveSlots; ++i) {
    int expected = 0;
    if (saveSlots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(saveSlots[i].path, path.c_str(), path.size() + 1);
      saveSlots[i].owner = ::getpid();
      saveSlots[i].state.store(2);
      return i;
    }
  }
  return -1;  // more saves at once than slots: this one is only removed by its owner
}

void ReleaseSaveTemporary(int& slot) {
  if (slot >= 0) saveSlots[slot].state.store(0);
  slot = -1;
}

std::string SaveTemporaryName(const std::string& target) {
  const std::string folder = FolderOfPath(target);
  const long nameMax = IsInPrivateTempFolder(target) ? NAME_MAX : nameMaxOf(folder);
  return randomNameIn(folder, temporaryPrefix(target, nameMax).c_str(), ".tmp");
}

void RemoveStaleSaveTemporaries(const std::string& target) {
  // Nothing but this program's own live saves writes in its private folder.
  if (IsInPrivateTempFolder(target)) return;
  const std::string folder = FolderOfPath(target);
  removeStaleTemporaries(folder, temporaryPrefix(target, nameMaxOf(folder)));
}

void RemoveSaveTemporariesNow() {
  const pid_t self = ::getpid();
  for (SaveSlot& slot : saveSlots)
    if (slot.state.load() == 2 && slot.owner == self) ::unlink(slot.path);
}

// ---- SafeSave --------------------------------------------------------------------------------

SafeSave::SafeSave(std::string target) : target_(std::move(target)) {}

SafeSave::~SafeSave() {
  discard();
}

bool SafeSave::open(const char* mode) {
  discard();
  failed_ = replaced_ = false;
  // Files in the private folder go with the program; the ones the user gets must survive a crash.
  // Only this program writes in its private folder, under names it makes within the usual limit: its
  // saves need neither the file system's name limit, nor a lock against another save taking the
  // temporary file for a stale one, nor the permissions of a file the user may have changed.
  durable_ = !IsInPrivateTempFolder(target_);
  const long nameMax = durable_ ? nameMaxOf(FolderOfPath(target_)) : NAME_MAX;
  error_ = targetProblem(target_, nameMax);
  if (!error_.empty()) {
    failed_ = true;
    return false;
  }
  const std::string folder = FolderOfPath(target_);
  const std::string prefix = temporaryPrefix(target_, nameMax);
  if (durable_) removeStaleTemporaries(folder, prefix);
  file_ = CreateUniqueFile(folder, prefix.c_str(), ".tmp", temporary_, mode);
  if (!file_) {
    error_ = "Unable to create a temporary file in " + folder + ": " + std::strerror(errno) + "; " + target_ +
             " was not saved.";
    failed_ = true;
    return false;
  }
  slot_ = HoldSaveTemporary(temporary_);  // a signal removes it
  if (!durable_) return true;
  // Held while the save runs, so no other save takes it for a stale one.
  ::flock(::fileno(file_), LOCK_EX | LOCK_NB);
  // The new file keeps the permissions of the one it replaces.
  struct stat info;
  if (::stat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    ::fchmod(::fileno(file_), info.st_mode & 07777);
  return true;
}

bool SafeSave::write(std::string_view bytes) {
  if (!file_ || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    setFailed(std::string("Unable to write ") + target_ + ": " + std::strerror(errno) +
              "; the file was not replaced.");
  return !failed_;
}

void SafeSave::setFailed(const std::string& reason) {
  if (!failed_) error_ = reason;
  failed_ = true;
}

bool SafeSave::commit() {
  if (!file_) {
    if (error_.empty()) error_ = target_ + " was not opened for saving; nothing was saved.";
    return false;
  }
  const FileIdentity written = IdentityOf(file_);
  // The lock stays until the file is in place (a copy of the descriptor keeps it after the close).
  const int lockHolder = durable_ ? ::fcntl(::fileno(file_), F_DUPFD_CLOEXEC, 0) : -1;
  FILE* file = file_;
  file_ = nullptr;
  const bool finished = FinishWritingFile(file, durable_);
  if (!finished && !failed_)
    setFailed("Unable to write " + target_ + ": " + std::strerror(errno) + "; the file was not replaced.");
  // A pipe or device may have been put at the name while the file was written (in the private
  // folder nobody else puts anything).
  if (!failed_ && durable_) {
    const std::string problem = SaveTargetProblem(target_);
    if (!problem.empty()) setFailed(problem);
  }
  if (!failed_ && std::rename(temporary_.c_str(), target_.c_str()) != 0)
    setFailed("Unable to replace " + target_ + ": " + std::strerror(errno) + "; the file was not replaced.");
  if (failed_) ::unlink(temporary_.c_str());
  temporary_.clear();
  ReleaseSaveTemporary(slot_);
  if (lockHolder >= 0) ::close(lockHolder);
  if (failed_) return false;
  // Another save of the same file may have put its own file in place right after ours.
  if (!PathIsFile(target_, written)) {
    error_ = target_ + " was replaced by another save at the same time; this save is not in it.";
    failed_ = replaced_ = true;
    return false;
  }
  return true;
}

void SafeSave::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  ReleaseSaveTemporary(slot_);
}

namespace {

// An empty work file in the private folder is made or emptied in place: with nothing to write, no
// half-written file can come of it, so the temporary file and the rename (two changes of the
// folder) would guard nothing. 0: done; 1: failed, error set; -1: a link at the name, which only a
// whole save replaces.
int emptyPrivateFile(const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return 1;
  };
  const std::string problem = targetProblem(path, NAME_MAX);  // never opens a pipe or a device
  if (!problem.empty()) return fail(problem);
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) return -1;
  if (fd < 0)
    return fail("Unable to write " + path + ": " + std::strerror(errno) + "; the file was not replaced.");
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (::close(fd) != 0 && regular)
    return fail("Unable to write " + path + ": " + std::strerror(errno) + "; the file was not replaced.");
  return regular ? 0 : fail(path + " is not a regular file; nothing was saved.");
}

}  // namespace

bool SafeSaveBytes(const std::string& path, std::string_view bytes, std::string* error) {
  if (bytes.empty() && IsInPrivateTempFolder(path)) {
    const int made = emptyPrivateFile(path, error);
    if (made >= 0) return made == 0;
  }
  SafeSave save(path);
  const bool ok = save.open() && save.write(bytes) && save.commit();
  if (!ok && error) *error = save.error();
  return ok;
}

bool SafeSaveCopy(const std::string& source, const std::string& target, std::string* error) {
  SafeSave save(target);
  FILE* in = std::fopen(source.c_str(), "rb");
  bool ok = in != nullptr;
  if (!ok) save.setFailed("Unable to read " + source + ": " + std::strerror(errno) + ".");
  ok = ok && save.open();
  char buffer[1 << 16];
  std::size_t n = 0;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    ok = save.write(std::string_view(buffer, n));
  if (ok && std::ferror(in)) save.setFailed("Unable to read " + source + ".");
  if (in) std::fclose(in);
  ok = save.commit();
  if (!ok && error) *error = save.error();
  return ok;
}

bool AppendToRegularFile(const std::string& path, std::string_view bytes, std::string* error) {
  const auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return fail(path + " is not a regular file; nothing was written.");
  // O_NONBLOCK: a pipe put at the name after the test is opened without waiting for a reader, then
  // refused.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("Unable to write " + path + ": " + std::strerror(errno) + ".");
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(path + " is not a regular file; nothing was written.");
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int reason = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return fail("Unable to write " + path + ": " + std::strerror(reason) + ".");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail("Unable to write " + path + ": " + std::strerror(errno) + ".");
  return true;
}

// ---- Writing back into a user's file ------------------------------------------------------------

namespace {

// Writes all of bytes at offset 0 of fd; false with errno set when a write failed.
bool writeAllAt(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether fd holds exactly expected, read from its start.
bool holdsExactly(int fd, std::string_view expected) {
  std::vector<char> buffer(1 << 16);
  std::size_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return at == expected.size();
    if (at + static_cast<std::size_t>(n) > expected.size() ||
        std::memcmp(buffer.data(), expected.data() + at, static_cast<std::size_t>(n)) != 0)
      return false;
    at += static_cast<std::size_t>(n);
  }
}

// The file at path (a regular file, info its status) written in place, for a file whose other names
// or owner a replacement would lose.
UserFileRewrite rewriteInPlace(const std::string& path, const struct stat& info, std::string_view original,
                               std::string_view bytes) {
  const auto notWritten = [](std::string reason) {
    return UserFileRewrite{UserFileRewrite::NotWritten, std::move(reason)};
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return notWritten(std::string("it cannot be opened for writing: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat now;
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != info.st_dev ||
      now.st_ino != info.st_ino)
    return notWritten("it was replaced by another file while it was stored");
  if (!holdsExactly(fd, original)) return notWritten("it changed since it was read");
  // The room for a longer text is taken before any byte changes, so a full disk leaves the file whole.
  if (bytes.size() > original.size() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(original.size()),
                  static_cast<off_t>(bytes.size() - original.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return notWritten(std::string("there is no room for its new text: ") + std::strerror(errno));
  if (writeAllAt(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0)
    return {UserFileRewrite::Written, {}};
  const int writeError = errno;
  if (writeAllAt(fd, original) && ::ftruncate(fd, static_cast<off_t>(original.size())) == 0 &&
      ::fsync(fd) == 0)
    return notWritten(std::string("it could not be written: ") + std::strerror(writeError));
  return {UserFileRewrite::Failed,
          "Unable to write " + path + " in place: " + std::strerror(writeError) +
              "; its old text could not be put back either: " + std::strerror(errno) + "."};
}

}  // namespace

UserFileRewrite RewriteUserFile(const std::string& path, std::string_view original, std::string_view bytes) {
  const auto notWritten = [](std::string reason) {
    return UserFileRewrite{UserFileRewrite::NotWritten, std::move(reason)};
  };
  // A link stays a link: the file it names is the one written, in its own folder.
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved))
    return notWritten(std::string("it cannot be found: ") + std::strerror(errno));
  const std::string target = resolved;
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0)
    return notWritten(std::string("it cannot be found: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return notWritten("it is not a regular file");
  // Root may write anything, but a file made read-only by its mode is meant to stay as it is.
  if ((info.st_mode & 0222) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return notWritten(std::string("its mode ") + mode + " grants no write permission");
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return notWritten(std::string("it cannot be written: ") + std::strerror(errno));
  // Replacing a file of several names would leave the other names with the old text; written in
  // place, it needs no room in its folder.
  if (info.st_nlink > 1) return rewriteInPlace(target, info, original, bytes);
  const std::string folder = FolderOfPath(target);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return notWritten("its folder " + folder + " cannot be written: " + std::strerror(errno));

  SafeSave save(target);
  if (!save.open()) return {UserFileRewrite::Failed, save.error()};
  const int fd = ::fileno(save.stream());
  struct stat made;
  if (::fstat(fd, &made) != 0 || made.st_uid != info.st_uid || made.st_gid != info.st_gid) {
    // A user may not give a file to another owner or group: the file is then written in place.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
      save.discard();
      return rewriteInPlace(target, info, original, bytes);
    }
    // A change of owner may clear the set-id bits; where they cannot be given back, in place.
    if (::fchmod(fd, info.st_mode & 07777) != 0) {
      save.discard();
      return rewriteInPlace(target, info, original, bytes);
    }
  }
  if (!save.write(bytes) || !save.commit()) return {UserFileRewrite::Failed, save.error()};
  return {UserFileRewrite::Written, {}};
}
