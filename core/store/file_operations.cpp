/*
 * Carries out the real file-system steps of a FileOperations object with POSIX calls, and holds
 * the object in force: FileOps returns an installed replacement, or the built-in one when none is
 * set. createTemporary tries fresh names until one is created exclusively.
 */
#include "core/store/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <random>

FILE* FileOperations::createTemporary(const std::string& target, std::string& path) {
  // Up to 100 names are tried; only a name clash (EEXIST) earns another try, and any other failure
  // ends the loop.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = SaveTemporaryName(target);
    if (FILE* file = createForWriting(path)) return file;
    if (errno != EEXIST) break;  // another process took the name between the test and the creation
  }
  // Emptied on failure, so path names a file only when one was created.
  path.clear();
  return nullptr;
}

FILE* FileOperations::createForWriting(const std::string& path) {
  return CreateFileForWriting(path);
}

bool FileOperations::finishWriting(FILE* file, bool sync) {
  return FinishWritingFile(file, sync);
}

bool FileOperations::exists(const std::string& path) {
  struct stat info;
  // lstat, not stat: a symbolic link counts as existing even when it points nowhere.
  return ::lstat(path.c_str(), &info) == 0;
}

bool FileOperations::remove(const std::string& path) {
  // A name that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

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
  // finishWriting comes first so out is closed even when the copy already failed.
  ok = finishWriting(out) && ok;
  // A failed copy removes the partial target.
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

FileOperations& FileOps() {
  return current ? *current : realOperations;
}
void SetFileOperations(FileOperations* operations) {
  current = operations;
}
