#include "platform/paths.h"

#include <cctype>

bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastPathSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

std::string PathFileName(std::string_view path) {
  const size_t sep = LastPathSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string PathFolder(std::string_view path) {
  const size_t sep = LastPathSeparator(path);
  if (sep == std::string_view::npos) return {};
  if (sep == 0) return "/";
  return std::string(path.substr(0, sep));
}

std::string PathJoin(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (result.empty()) return std::string(name);
  if (!IsPathSeparator(result.back())) result += '/';
  result += name;
  return result;
}

std::string ToLocalSeparators(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string PathExtension(std::string_view path) {
  const size_t sep = LastPathSeparator(path);
  const std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

bool PathHasExtension(std::string_view path, std::string_view extension) {
  const size_t sep = LastPathSeparator(path);
  const std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (extension.size() > file.size()) return false;
  const std::string_view tail = file.substr(file.size() - extension.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  return true;
}

bool PathIsAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}
