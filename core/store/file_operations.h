#pragma once
// The file-system steps of a safe save, behind one replaceable object so tests can make any step
// fail. Each step returns false and sets errno-style reason text on failure.

#include <cstdio>
#include <string>

// The checks and names shared with every other save.
#include "platform/safe_save.h"

class FileOperations {
 public:
  virtual ~FileOperations() = default;
  // Creates path for writing, exclusively and never through a symbolic link: fails when a file of
  // that name exists.
  virtual FILE* createForWriting(const std::string& path);
  // Creates a temporary file for a save of target beside it, under a new name of target's
  // temporaries (SaveTemporaryName), for writing (exclusively, so it is never another save's file);
  // path receives its name.
  virtual FILE* createTemporary(const std::string& target, std::string& path);
  // Flushes the stream, syncs it to the disk (unless sync is false) and closes it; false when any
  // of it failed (the file is closed either way).
  virtual bool finishWriting(FILE* file, bool sync = true);
  virtual bool exists(const std::string& path);
  virtual bool remove(const std::string& path);
  // Makes target, which must not exist, a second name of source (a copy where linking is not
  // possible).
  virtual bool linkOrCopy(const std::string& source, const std::string& target);
  // Replaces target by source in one step.
  virtual bool rename(const std::string& source, const std::string& target);
};

// The operations in force; SetFileOperations(nullptr) restores the real ones.
FileOperations& FileOps();
void SetFileOperations(FileOperations* operations);
