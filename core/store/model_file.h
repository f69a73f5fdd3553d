#pragma once
// The model file (".vmr"): one plain-text file holding the whole model. WriteModelFile saves the
// store to ModelFilePath safely; ReadModelFile fills a freshly made store from it, for every
// version of the format back to files without a version mark.

#include <string>
#include <string_view>

#include "core/util/version.h"

// Paths kept by the model core.
extern std::string ModelFilePath;    // the open model file
extern std::string BackupFilePath;   // set by a save that made a backup of the open model file
extern std::string ImportModelPath;  // the file of "Add RHS and IV from VMR"

// kProgramVersionText heads every model file.

// The backup's name, in the model's folder: a name ending in a dot and three characters has them
// replaced by "bac" ("model.vmr" -> "model.bac"); any other name gets ".bac" appended.
std::string BackupPathFor(const std::string& modelPath);

// Saves the store to ModelFilePath: writes a temporary file of its own beside it, keeps the current
// model file as the backup and puts the temporary file in its place in one step. Only a regular
// file (or a new name) is a target. Sets PrepareForOptimization. 0 when saved (BackupFilePath is set
// when a backup was made); -1 when the save was refused or failed, after telling the user. On
// failure the model file and its backup are as they were and the temporary file is gone.
// Without a backup (a file the same command has just made is no earlier work of the user's), the
// file is replaced as above and any backup beside it stays as it was.
enum class ModelBackup { Keep, None };
int WriteModelFile(ModelBackup backupRule = ModelBackup::Keep);

// The reason the store cannot be written so that it reads back (a '#' in a text, a line break in a
// name, a count beyond the store), naming the field; empty when it can be saved.
std::string FindUnwritableValue();

// What the store holds when a model file is read into it: anything (Used), or nothing since
// AllocateModelStore made it (Blank: every field reads zero, so the read leaves untouched what the
// file leaves empty).
enum class StoreContents { Used, Blank };

// Reads ModelFilePath into the store (made by AllocateModelStore), then writes the temporary model
// text files. 1 when read, 0 when the file could not be opened or its header was refused.
int ReadModelFile(StoreContents contents = StoreContents::Used);

// Why the file at path is not a model file that ReadModelFile reads: its head does not hold the
// network's rows, columns and solver variables as whole numbers, each after a '#', below the
// version line, or its version line names a version after the current one. The text names the
// file and what was expected; empty for a model file of any version the reader knows (old files
// without a version mark included), and for a file that cannot be opened, which the reader
// reports itself.
std::string ModelFileKindProblem(const std::string& path);
// The same for a command that is about to open a model file: shows the box (caption
// kNotAModelFileCaption) and returns false for a file that is not one.
bool ModelFileKindAccepted(const std::string& path);
inline constexpr const char* kNotAModelFileCaption = "Not a model file";

// How the last ReadModelFile ended (its line in the message log says the same).
enum class ModelReadVerdict {
  NotRead,       // not opened, or the header was refused
  Success,       // "VMR file has been read successfully"
  PrematureEnd,  // "WARNING: Premature end of VMR file"
  EndedEarly,    // an old file that ended early (not reported in the log)
  TrailingData,  // "ERROR: End of VMR file has not been reached"
  BadEndMarker,  // "WARNING: VMR10 bad file"
};
ModelReadVerdict LastModelReadVerdict();
// Number of values the last read had to cut or skip because they exceeded the store.
int LastModelReadAdjustments();

// Appends the right-hand sides and initial values of ImportModelPath to those of the current
// ModelContext, each wrapped in a comment. 1 after the import, 0 when nothing could be imported.
int ImportRhsAndIvFromModelFile();

// Old files (before version 7) hold right-hand sides and initial values in the old statement
// syntax; the model language installs its converter here (the store sits below it). Without one
// the texts are kept as read.
using OldSyntaxConverter = std::string (*)(std::string_view text);
void SetOldSyntaxConverter(OldSyntaxConverter converter);
