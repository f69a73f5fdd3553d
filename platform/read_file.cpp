#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The refusal for a file of this kind (errno in *error), or empty for a regular file.
std::string kindProblem(mode_t mode, int* error) {
  if (S_ISREG(mode)) return {};
  *error = S_ISDIR(mode) ? EISDIR : ENXIO;
  return S_ISDIR(mode) ? std::strerror(EISDIR) : kNotARegularFileText;
}

}  // namespace

std::string ReadSourceProblem(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  int ignored = 0;
  return kindProblem(info.st_mode, &ignored);
}

FILE* OpenRegularFileForReading(const std::string& path, const char* mode, std::string* problem) {
  int error = 0;
  const auto refuse = [&](const std::string& why) -> FILE* {
    if (problem) *problem = why;
    errno = error;
    return nullptr;
  };
  const auto systemError = [&] {
    error = errno;
    return std::string(std::strerror(error));
  };
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return refuse(systemError());
  if (std::string why = kindProblem(info.st_mode, &error); !why.empty()) return refuse(why);
  // O_NONBLOCK: should a pipe take the name after the check, the open returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(systemError());
  std::string why;
  if (::fstat(fd, &info) != 0)
    why = systemError();
  else
    why = kindProblem(info.st_mode, &error);
  if (!why.empty()) {
    ::close(fd);
    return refuse(why);
  }
  // Reads of a regular file never block; the flag is cleared all the same so the stream behaves as
  // fopen's would.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, mode);
  if (!file) {
    why = systemError();
    ::close(fd);
    return refuse(why);
  }
  if (problem) problem->clear();
  return file;
}

bool ReadRegularFile(const std::string& path, std::string& text, std::string* problem) {
  text.clear();
  FILE* file = OpenRegularFileForReading(path, "rb", problem);
  if (!file) return false;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (!error) return true;
  text.clear();
  if (problem) *problem = std::strerror(error);
  return false;
}
