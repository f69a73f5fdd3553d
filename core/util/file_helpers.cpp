/*
 * Splits and builds file paths: the last separator is found by LastPathSeparator, folder parts
 * pass through ToLocalSeparators, and applyExtension holds the extension rule shared by
 * ReplaceExtension and BuildFileName. ProgramDir is read from the environment once at static
 * initialization, and MakeProgramPath and ProgramPath join names onto it with "/". The rest are
 * thin wrappers over the platform folder calls and access().
 */
#include "core/util/file_helpers.h"

#include <unistd.h>

#include <cstdlib>

#include "core/util/text_helpers.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

std::string programDirFromEnvironment() {
  const char* home = std::getenv("VELMORA_HOME");
  std::string dir = home ? home : "";
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

std::string applyExtension(std::string name, const char* oldExtension, const char* newExtension) {
  const std::size_t dot = name.rfind('.');
  // With ".txt" and ".bak", "model.TXT" becomes "model.bak" and "model.dat" becomes
  // "model.dat.bak". A null oldExtension compares with an empty text, which never matches because
  // the compared text starts with ".".
  if (dot != std::string::npos && CompareNoCase(name.c_str() + dot, oldExtension ? oldExtension : "") == 0)
    name.erase(dot);
  return name + (newExtension ? newExtension : "");
}

}  // namespace

std::string ProgramDir = programDirFromEnvironment();

std::string ReplaceExtension(const std::string& name, int keepFolder, const char* oldExtension,
                             const char* newExtension) {
  const std::size_t separator = LastPathSeparator(name);
  std::string copy;
  if (separator == std::string::npos)
    copy = name;
  else if (keepFolder)
    copy = ToLocalSeparators(name.substr(0, separator + 1)) + name.substr(separator + 1);
  else
    copy = name.substr(separator + 1);
  return applyExtension(std::move(copy), oldExtension, newExtension);
}

std::string BuildFileName(const std::string& name, int keepFolder, const char* oldExtension,
                          const std::string& folder, const char* newExtension) {
  const std::size_t separator = LastPathSeparator(name);
  const std::string filePart = separator == std::string::npos ? name : name.substr(separator + 1);
  std::string target = folder + filePart;
  if (keepFolder && separator != std::string::npos)
    target = ToLocalSeparators(name.substr(0, separator + 1)) + folder + filePart;
  return applyExtension(std::move(target), oldExtension, newExtension);
}

void StripDirectoryPrefix(std::string& path, const std::string& reference) {
  const std::size_t referenceSeparator = LastPathSeparator(reference);
  const std::size_t pathSeparator = LastPathSeparator(path);
  // Equal separator positions mean equal folder lengths, so only then are the folders compared.
  // Reference "a/b.mdl" turns path "a/c.dat" into "c.dat".
  if (referenceSeparator == std::string::npos || pathSeparator != referenceSeparator) return;
  if (ToLocalSeparators(path.substr(0, pathSeparator)) !=
      ToLocalSeparators(reference.substr(0, referenceSeparator)))
    return;
  path.erase(0, pathSeparator + 1);
}

std::string JoinPath(const std::string& name, const std::string& folder) {
  return folder + "/" + name;
}

std::string MakeProgramPath(const std::string& name) {
  return JoinPath(name, ProgramDir);
}

std::string ProgramPath(const std::string& name) {
  return MakeProgramPath(name);
}

bool FileExists(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

std::string GetCurrentDriveDir() {
  return CurrentFolder();
}

bool SetCurrentDriveDir(const std::string& path) {
  return SetCurrentFolder(path);
}

void CloseFileIfOpen(FILE*& file) {
  if (file) std::fclose(file);
  file = nullptr;
}
