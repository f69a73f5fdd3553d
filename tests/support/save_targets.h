#pragma once
// Targets a save must leave as they were: a pipe, a character device made in a test's own folder
// (root only; never the system's /dev), a full disk (a small tmpfs mounted for the test, root only).

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// A character device node at path with the numbers of the system's /dev/full (1, 7); false when
// the process may not make device nodes.
inline bool MakeFullDevice(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

// Runs read (which reads the pipe at path as a data file) and says whether it came back on its own
// within limitMs. A reader that opens the pipe would block until a writer comes: after the limit
// the guard opens the pipe for writing and closes it again, so the reader sees an empty file and
// returns, and the test fails instead of hanging.
inline bool ReturnsWithoutAWriter(const std::string& path, const std::function<void()>& read,
                                  int limitMs = 5000) {
  std::atomic<bool> done{false};
  std::thread guard([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Unblocks a reader waiting in open() or read(); bounded, as no other reader is there to wait.
    while (!done) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  read();
  const bool inTime = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs);
  done = true;
  guard.join();
  return inTime;
}

inline bool IsFifo(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

inline bool IsCharDevice(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Names in folder that a save left behind ("tmp*.tmp").
inline int LeftTemporaryFiles(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tmp", 0) == 0 && name.size() > 7 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      ++count;
  }
  return count;
}

// A small tmpfs mounted on a new folder under base, unmounted when the object goes. fill() uses up
// the rest of its space, so the next write of any file fails with ENOSPC.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& base, const char* size = "size=512k") : folder_(base + "/disk") {
    std::error_code ec;
    std::filesystem::create_directory(folder_, ec);
    mounted_ = !ec && ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& folder() const { return folder_; }
  void fill() const {
    FILE* filler = std::fopen((folder_ + "/filler").c_str(), "wb");
    if (!filler) return;
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::clearerr(filler);
    while (std::fwrite("f", 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace testenv
