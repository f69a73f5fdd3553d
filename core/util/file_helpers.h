#pragma once
// File-name and folder helpers. Stored names may hold "\" or "/" as separators (models written on
// other systems); both are accepted wherever a name is split, and built paths use "/".
// The separator rules themselves are those of platform/paths.h.

#include <cstdio>
#include <string>

// The program's folder, without a trailing separator; set by the program at start. Defaults to the
// environment variable VELMORA_HOME, or empty.
extern std::string ProgramDir;

// name, without its folder when keepFolder is 0; when the text from its last "." equals
// oldExtension (ASCII case ignored) that text is replaced by newExtension, otherwise newExtension
// is appended. Extensions include their ".".
std::string ReplaceExtension(const std::string& name, int keepFolder, const char* oldExtension,
                             const char* newExtension);
// folder followed by the file part of name (with keepFolder set, name's own folder comes first),
// then the extension rule of ReplaceExtension. folder is used as given (usually ending with "/").
std::string BuildFileName(const std::string& name, int keepFolder, const char* oldExtension,
                          const std::string& folder, const char* newExtension);
// When path lies directly in the folder of reference, removes that folder and its separator from
// path. Folders are compared as written (file names on this system are case-sensitive).
void StripDirectoryPrefix(std::string& path, const std::string& reference);
// "folder/name".
std::string JoinPath(const std::string& name, const std::string& folder);
// name in the program's folder.
std::string MakeProgramPath(const std::string& name);
std::string ProgramPath(const std::string& name);
// True when the path can be accessed.
bool FileExists(const std::string& path);
// The process's current folder (there are no drive letters here; see platform/folders.h).
std::string GetCurrentDriveDir();
// Changes the process's current folder; false (and nothing changes) when path is not a folder.
bool SetCurrentDriveDir(const std::string& path);
// Closes a file and clears the reference; nothing for nullptr.
void CloseFileIfOpen(FILE*& file);
