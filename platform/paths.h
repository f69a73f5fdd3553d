#pragma once
// File-name helpers. Stored names may come from either platform, so "\" and "/" both separate
// folders when a name is split; paths we build use "/".

#include <string>
#include <string_view>

bool IsPathSeparator(char c);

// Position of the last "\" or "/", or std::string_view::npos.
size_t LastPathSeparator(std::string_view path);

// The part after the last separator (the whole name when there is none).
std::string PathFileName(std::string_view path);

// The part before the last separator, without it; "" when the name has no folder; "/" for a file
// directly in the root.
std::string PathFolder(std::string_view path);

// folder + "/" + name; a separator already ending folder is not doubled; an empty folder gives name.
std::string PathJoin(std::string_view folder, std::string_view name);

// Every "\" turned into "/", so a stored name can be opened here.
std::string ToLocalSeparators(std::string_view path);

// The extension of the file part, from its last "." on ("" when it has none), case kept.
std::string PathExtension(std::string_view path);

// True when the file part ends in extension (given with its "."), ASCII case ignored; the name
// itself keeps its case wherever it is used.
bool PathHasExtension(std::string_view path, std::string_view extension);

// True for a name starting with "/" (a rooted name on this platform).
bool PathIsAbsolute(std::string_view path);
