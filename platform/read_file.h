#pragma once
// Opening a file the user named for reading. Only a regular file (or a link to one) is read: a
// pipe would block the open and every read until some other program writes to it, a device can
// deliver endless bytes, and a folder holds no data. Such a path is refused without ever being
// opened, as a save refuses it.

#include <cstdio>
#include <string>

// The text of a refusal for a file that exists but is not a regular file.
inline constexpr const char* kNotARegularFileText = "Not a regular file (a pipe, a device or a socket)";

// Why path cannot be read as a data file, or empty when it can be tried: the system's reason when
// it is missing or cannot be looked at ("No such file or directory"), "Is a directory" for a
// folder, kNotARegularFileText for anything else that is not a regular file. Never opens path.
std::string ReadSourceProblem(const std::string& path);

// fopen(path, mode) for reading, but a path that is not a regular file is refused: null, errno set
// (EISDIR for a folder, ENXIO for a pipe, device or socket) and problem (when given) says why as
// ReadSourceProblem does. The file is opened without blocking and checked once open, so a pipe put
// in its place between the check and the open is refused too.
FILE* OpenRegularFileForReading(const std::string& path, const char* mode = "r",
                                std::string* problem = nullptr);

// The whole of the regular file path, opened as OpenRegularFileForReading opens it (for the files
// the program writes and reads back: a pipe put at the name is never waited on). False, with text
// empty and problem (when given) saying why, when it cannot be opened or a read failed.
bool ReadRegularFile(const std::string& path, std::string& text, std::string* problem = nullptr);
