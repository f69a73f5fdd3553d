#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/paths.h"

namespace {

std::string notRegular(const std::string& path) {
  return "Velmora cannot start: its lock file \"" + path + "\" is not a regular file";
}

// Opens (or creates) the lock file and takes an advisory lock on it without waiting. The system
// releases the lock when the process ends however it ends, so only a live instance holds it; the
// file's contents (the owner's process id, for people) play no part. Only the lock held by another
// process means another instance; any other failure is put into *problem.
int takeLock(const std::string& path, std::string* problem) {
  // Non-blocking, so a pipe in the file's place cannot hold the start.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == EISDIR || error == ELOOP || error == ENXIO || error == ENODEV)
      *problem = notRegular(path);
    else
      *problem =
          "Velmora cannot start: its lock file \"" + path + "\" cannot be opened: " + std::strerror(error);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *problem = notRegular(path);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
      *problem =
          "Velmora cannot start: its lock file \"" + path + "\" cannot be locked: " + std::strerror(error);
    return -1;
  }
  if (::ftruncate(fd, 0) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::write(fd, pid.data(), pid.size()) < 0) {
      // The lock holds without the note.
    }
  }
  return fd;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::string& productName, const std::string& folder)
    : base_(PathJoin(folder.empty() ? UserRuntimeFolder() : folder, productName)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (held_ >= 0) ::close(held_);
}

std::string SingleInstanceGuard::CriticalSectionPath() const {
  return base_ + ".CriticalSection";
}

std::string SingleInstanceGuard::DefaultPath() const {
  return base_ + ".Default";
}

bool SingleInstanceGuard::Acquire() {
  if (held_ >= 0) return true;
  problem_.clear();
  const int critical = takeLock(CriticalSectionPath(), &problem_);
  if (critical < 0) return false;
  held_ = takeLock(DefaultPath(), &problem_);
  // The critical section is left at once; its file goes while still locked, so no later start
  // waits on it. The default lock file stays: removing it could let two instances lock two files.
  ::unlink(CriticalSectionPath().c_str());
  ::close(critical);
  return held_ >= 0;
}
