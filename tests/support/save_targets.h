#pragma once
// Targets a save must leave as they were: a pipe, a character device made in a test's own folder
// (root only; never the system's /dev), a full disk (a small tmpfs mounted for the test, root only).

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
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
