#pragma once
// The program's folders.
// - Program folder: the executable's folder (read-only once installed), or $VELMORA_HOME.
// - Work folder: everything the program writes for the user; "Velmora" under the documents folder
//   unless the preferences name another; made on first use and seeded with the program folder's
//   "Examples".
// - Current folder: the process's working folder. It starts as the work folder and follows the
//   folder of the last file chosen in an open or save dialog or named on the command line, as the
//   model commands expect of it.
// - Private temporary folder: one per running program (0700), for the fixed-name temporaries, so
//   two users or two programs never collide and no link planted in a shared folder redirects a write.
// All folders are returned without a trailing separator.

#include <initializer_list>
#include <string>

std::string ProgramFolder();

// "Velmora" under the user's documents folder.
std::string DefaultWorkFolder();
// The work folder in force; made (and seeded) the first time it is asked for.
std::string WorkFolder();
// Makes folder the work folder, creating and seeding it when it does not exist yet; an empty name
// returns to the default. False with a message when the folder cannot be made.
bool SetWorkFolder(const std::string& folder, std::string* error = nullptr);

std::string CurrentFolder();
// False (and nothing changes) when folder is not an existing folder.
bool SetCurrentFolder(const std::string& folder);
// The current folder follows the folder of a chosen or opened file; a bare name changes nothing.
bool SetCurrentFolderFromFile(const std::string& filePath);
// The start of the program: the current folder becomes the work folder.
bool StartInWorkFolder();

// Creates the private temporary folder (under $XDG_RUNTIME_DIR, else in the "runtime-<user>" folder
// UserRuntimeFolder makes, else in the system's temporary folder) unless it exists; false with a
// message when it cannot be made. Programs call it at start. The folder records its program's
// process id inside; folders of programs that no longer run are removed first
// (RemoveStalePrivateTempFolders).
bool CreatePrivateTempFolder(std::string* error = nullptr);
// Removes this user's private folders whose program no longer runs (killed, crashed); the number
// removed. Folders without a recorded owner are left alone.
int RemoveStalePrivateTempFolders();
// Removes the private temporary folder with system calls only, so a signal handler may call it.
void RemovePrivateTempFolderNow();
// Removes the temporary files of the saves in progress and the private temporary folder, with
// system calls only (a signal handler's cleanup).
void RemoveTemporariesNow();
// Handles the given signals by removing the temporary files of the saves in progress and the
// private temporary folder, then ending as the signal would have.
void RemovePrivateTempFolderOnSignals(std::initializer_list<int> caught);
// The same for every signal whose default action ends the program and that still has that action
// (a signal the program handles itself or ignores is left as it is): no such signal leaves a
// temporary file behind.
void RemoveTemporariesOnEndingSignals();
// The private temporary folder, created on first use; throws std::runtime_error when it cannot be
// made (so no caller ever builds a name from an empty folder).
std::string PrivateTempFolder();
// Removes the folder and its files; also done when the program ends normally.
void RemovePrivateTempFolder();
// Whether path names a file inside this program's private temporary folder (made or not, nothing is
// created).
bool IsInPrivateTempFolder(const std::string& path);

// A data file the program reads (templates, task files, "my.in"): the work folder's copy when there
// is one, else the program folder's path (which may not exist; the caller's open then reports it).
// Absolute names are returned as they are. Either separator is accepted.
std::string ResolveDataFile(const std::string& name);

// The user's runtime folder for lock files: $XDG_RUNTIME_DIR when it is a folder, else a private
// "runtime-<user>" folder (0700) in the system's temporary folder, else home.
std::string UserRuntimeFolder();
