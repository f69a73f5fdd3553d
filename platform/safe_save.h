#pragma once
// Saving a file so that a failure never costs the file that was there: the new contents go to a
// temporary file of a unique name beside the target (one folder, so the rename is one step), every
// write, the flush, the sync and the close are checked, and only then is the temporary file renamed
// over the target. A target that is not a regular file (a device, a pipe, a socket, or a link to
// one) is refused without being opened, so a pipe never blocks a save. A symbolic link to a regular
// file is not written through: the save replaces the link itself, as the model file's save does.
//
// Work files that the user never gets go to the private temporary folder under unique names
// (CreatePrivateWorkFile) and are removed by their owner after use. Saves into that folder skip the
// sync: the folder goes with the program, so nothing in it has to outlive a crash. As only this
// program writes there, they also skip the lock, the permissions and the second look at the target
// that guard a user's file against other programs; a target that is not a regular file is still
// refused.
//
// A save's temporary file is named after its target and locked while the save runs. A signal that
// ends the program removes the temporary files of the saves in progress (RemoveSaveTemporariesNow),
// and the next save of a target removes the unlocked ones an ended program (a SIGKILL, a power
// loss) left beside it.

#include <cstdio>
#include <string>
#include <string_view>

// Why path cannot be the target of a save, or empty: a save replaces only a regular file (or
// creates a new one), and the name must fit the file system. Never opens path.
std::string SaveTargetProblem(const std::string& path);

// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);

// The identity of a file (its device and inode) and whether path names that same file now (a link
// at path is not followed).
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool valid = false;
};
FileIdentity IdentityOf(FILE* file);
FileIdentity IdentityOfDescriptor(int fd);
bool PathIsFile(const std::string& path, const FileIdentity& identity);

// A name in folder that no file had when it was chosen: prefix, random letters, suffix.
std::string UniqueNameIn(const std::string& folder, const char* prefix, const char* suffix);

// Creates path for writing, exclusively and never through a symbolic link (O_EXCL | O_NOFOLLOW);
// null (errno set) when a file of that name exists or it cannot be made.
FILE* CreateFileForWriting(const std::string& path, const char* mode = "w");
// A new file of a unique name in folder, made as CreateFileForWriting does; path receives its name.
FILE* CreateUniqueFile(const std::string& folder, const char* prefix, const char* suffix, std::string& path,
                       const char* mode = "w");
// Flushes the stream, syncs it to the disk (unless sync is false) and closes it; false when any of it
// failed (the file is closed either way).
bool FinishWritingFile(FILE* file, bool sync = true);

// Removes the temporary files of the saves in progress with system calls only, so a signal handler
// may call it.
void RemoveSaveTemporariesNow();

// For a writer that makes its own temporary file beside its target: the name to make it under
// ("tmp.<target's name>.<ten letters>.tmp", by which the stale ones of the target are known), the
// removal of the ones an ended program left beside target (never those of a save in progress, which
// holds its file locked), and the registration that lets a signal remove the file (HoldSaveTemporary
// returns the entry, -1 when all are taken; ReleaseSaveTemporary frees it once the file is renamed
// or removed).
std::string SaveTemporaryName(const std::string& target);
void RemoveStaleSaveTemporaries(const std::string& target);
int HoldSaveTemporary(const std::string& path);
void ReleaseSaveTemporary(int& slot);

// A work file of a unique name in the private temporary folder, named prefix + letters + suffix;
// null (with error set) when it cannot be made. The caller removes it after use.
FILE* CreatePrivateWorkFile(const char* prefix, const char* suffix, std::string& path,
                            std::string* error = nullptr, const char* mode = "w+");

// One safe save of one target. open() checks the target and makes the temporary file; the caller
// writes through stream() (or write()); commit() puts the file in place. A save that is destroyed or
// discarded without a successful commit removes its temporary file and leaves the target as it was.
class SafeSave {
 public:
  explicit SafeSave(std::string target);
  ~SafeSave();
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // False, with error(), when the target cannot be saved or no temporary file can be made beside it.
  bool open(const char* mode = "wb");
  FILE* stream() const { return file_; }
  bool isOpen() const { return file_ != nullptr; }
  // Writes bytes to the temporary file; false once any write failed.
  bool write(std::string_view bytes);
  // Marks the save as failed (a writer that found its own error); commit() then refuses.
  void setFailed(const std::string& reason);
  // Finishes the temporary file and renames it over the target; false, with error(), when any step
  // failed (the target is as it was) or when another save replaced the file at the same moment.
  bool commit();
  // Removes the temporary file; the target stays as it was.
  void discard();

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& error() const { return error_; }
  // Whether the failed commit was complete but another save's file took the name right after it.
  bool replacedByAnotherSave() const { return replaced_; }

 private:
  std::string target_, temporary_, error_;
  FILE* file_ = nullptr;
  bool failed_ = false, replaced_ = false, durable_ = true;
  int slot_ = -1;  // the entry that lets a signal handler remove the temporary file
};

// Saves bytes as the file path in one safe save; false with error set when it failed.
bool SafeSaveBytes(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Saves a copy of the file source as target in one safe save; false with error set when it failed.
bool SafeSaveCopy(const std::string& source, const std::string& target, std::string* error = nullptr);

// Appends bytes to the regular file path, which a safe save made: the write is checked, a link is
// not followed and anything but a regular file (a pipe, a device) is refused without blocking.
// False with error set when it failed. For files that grow point by point while a run goes on.
bool AppendToRegularFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Writes bytes back into a file the user named, which held original when it was read, keeping what
// the user gave the file: its mode, its owner and its links. A symbolic link stays and the file it
// names is written (in that file's folder). A file whose mode grants no write permission (also to
// root), or that its user may not write, or whose folder its user may not write, is not written. A
// file of several hard links is written in place, so every name keeps holding it, and only after it
// is known to still hold original and to have room for bytes; a write that fails midway puts
// original back. Every other file is replaced by a safe save that takes over its mode and owner.
struct UserFileRewrite {
  enum Outcome { Written, NotWritten, Failed };
  Outcome outcome = NotWritten;
  // NotWritten: why, as a clause ("its mode 0444 grants no write permission"); the file is as it
  // was. Failed: the save's error; the file is as it was unless the reason says otherwise.
  std::string reason;
};
UserFileRewrite RewriteUserFile(const std::string& path, std::string_view original, std::string_view bytes);
