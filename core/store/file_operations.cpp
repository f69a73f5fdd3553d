#include "core/store/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <random>

std::string FolderOfPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SaveTargetProblem(const std::string& path) {
  if (path.empty()) return "No file name was given; nothing was saved.";
  const std::string base = path.substr(path.find_last_of('/') + 1);
  if (base.empty()) return path + " names a folder, not a file; nothing was saved.";
  const std::string folder = FolderOfPath(path);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  if (static_cast<long>(base.size()) > nameMax || path.size() >= PATH_MAX)
    return "The file name " + path + " is too long for the file system; nothing was saved.";
  struct stat info;
  // A device, pipe or socket would be replaced by a plain file (and a link to it kept as a backup).
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return path + " is not a regular file; nothing was saved.";
  return {};
}

FileIdentity IdentityOf(FILE* file) {
  FileIdentity id;
  struct stat info;
  if (file && ::fstat(::fileno(file), &info) == 0) {
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.valid = true;
  }
  return id;
}

bool PathIsFile(const std::string& path, const FileIdentity& identity) {
  struct stat info;
  return identity.valid && ::lstat(path.c_str(), &info) == 0 && info.st_dev == identity.device &&
         info.st_ino == identity.inode;
}

std::string UniqueNameIn(const std::string& folder, const char* prefix, const char* suffix) {
  static std::mt19937_64 generator{std::random_device{}() ^
                                   (static_cast<unsigned long long>(::getpid()) << 32)};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  struct stat info;
  do {
    name = folder + "/" + prefix;
    for (int i = 0; i < 10; ++i) name += kLetters[generator() % (sizeof kLetters - 1)];
    name += suffix;
  } while (::lstat(name.c_str(), &info) == 0);
  return name;
}

FILE* FileOperations::createTemporary(const std::string& folder, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = UniqueNameIn(folder, "tmp", ".tmp");
    if (FILE* file = createForWriting(path)) return file;
    if (errno != EEXIST) break;  // another process took the name between the test and the creation
  }
  path.clear();
  return nullptr;
}

FILE* FileOperations::createForWriting(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "w");
  if (!file) ::close(fd);
  return file;
}

bool FileOperations::finishWriting(FILE* file) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  ok = (::fsync(::fileno(file)) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  return ok;
}

bool FileOperations::exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool FileOperations::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool FileOperations::linkOrCopy(const std::string& source, const std::string& target) {
  if (::link(source.c_str(), target.c_str()) == 0) return true;
  FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return false;
  FILE* out = createForWriting(target);
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  std::size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  ok = finishWriting(out) && ok;
  if (!ok) ::unlink(target.c_str());
  return ok;
}

bool FileOperations::rename(const std::string& source, const std::string& target) {
  return std::rename(source.c_str(), target.c_str()) == 0;
}

namespace {
FileOperations realOperations;
FileOperations* current = nullptr;
}  // namespace

FileOperations& FileOps() { return current ? *current : realOperations; }
void SetFileOperations(FileOperations* operations) { current = operations; }
