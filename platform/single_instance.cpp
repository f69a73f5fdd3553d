#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/folders.h"
#include "platform/paths.h"

namespace {

// Opens (or creates) the lock file and takes an advisory lock on it without waiting. The system
// releases the lock when the process ends however it ends, so only a live instance holds it; the
// file's contents (the owner's process id, for people) play no part.
int takeLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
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
  const int critical = takeLock(CriticalSectionPath());
  if (critical < 0) return false;
  held_ = takeLock(DefaultPath());
  // The critical section is left at once; its file goes while still locked, so no later start
  // waits on it. The default lock file stays: removing it could let two instances lock two files.
  ::unlink(CriticalSectionPath().c_str());
  ::close(critical);
  return held_ >= 0;
}
