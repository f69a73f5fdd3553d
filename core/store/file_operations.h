#pragma once
// The file-system steps of a safe save, behind one replaceable object so tests can make any step
// fail. Each step returns false and sets errno-style reason text on failure.

#include <cstdio>
#include <string>

class FileOperations {
 public:
  virtual ~FileOperations() = default;
  // Creates path for writing, exclusively and never through a symbolic link: fails when a file of
  // that name exists.
  virtual FILE* createForWriting(const std::string& path);
  // Creates a file of a new unique name in folder for writing (exclusively, so it is never another
  // save's file); path receives its name.
  virtual FILE* createTemporary(const std::string& folder, std::string& path);
  // Flushes the stream, syncs it to the disk and closes it; false when any of it failed (the file
  // is closed either way).
  virtual bool finishWriting(FILE* file);
  virtual bool exists(const std::string& path);
  virtual bool remove(const std::string& path);
  // Makes target, which must not exist, a second name of source (a copy where linking is not
  // possible).
  virtual bool linkOrCopy(const std::string& source, const std::string& target);
  // Replaces target by source in one step.
  virtual bool rename(const std::string& source, const std::string& target);
};

// Why path cannot be the target of a save, or empty: a save replaces only a regular file (or
// creates a new one), and the name must fit the file system.
std::string SaveTargetProblem(const std::string& path);

// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);

// The identity of an open file and whether path names that same file now.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool valid = false;
};
FileIdentity IdentityOf(FILE* file);
bool PathIsFile(const std::string& path, const FileIdentity& identity);

// A name in folder that no file had when it was chosen: prefix, random letters, suffix.
std::string UniqueNameIn(const std::string& folder, const char* prefix, const char* suffix);

// The operations in force; SetFileOperations(nullptr) restores the real ones.
FileOperations& FileOps();
void SetFileOperations(FileOperations* operations);
