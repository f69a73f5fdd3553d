#pragma once
// The temporary model text files: the model language compiles each text from a file of its own in
// the temporary folder, named after the model file with a suffix per ModelContext and pass.

#include <bitset>
#include <string>

#include "core/store/model_store.h"

// The temporary folder, ending with a separator. Empty means the program's private temporary
// folder.
extern std::string TempDir;

// Passes: 0 initial values, 1 right-hand sides, 2 pools, 3 fit conditions.
// The suffix of a text's file: ".fun.tmp", ".inig.Flux.tmp", ".fic.tmp" ...
std::string ModelTextTempSuffix(int context, int pass);

// Builds the 25 names from ModelFilePath and TempDir and keeps them for the open model.
void BuildModelTextTempFileNames();
// Forgets the kept names (the program's start has none), so the next use builds them again.
void ForgetModelTextTempFileNames();
// The kept name of a text's file (built first when none is kept). An empty text's file in the
// private folder is made here, when first named, rather than when the texts are written.
std::string ModelTextTempFileName(int context, int pass);
// Removes the open model's text files (the kept names; built first when none is kept).
void RemoveModelTextTempFiles();

// Writes every text slot of ModelContext 0..7 (and the fit conditions) to its file. When a file
// cannot be written: a message box with its name and the caption "Unable Open Temporary File",
// the model's remaining files are removed (so no run compiles stale texts) and the result is false.
// Slots in knownEmpty are written as empty texts without being read (the model file reader knows
// which texts of a just-made store it left empty; reading each would touch a page of its own).
// An empty text with no file at its name in the private folder is left owed: its file is made when
// ModelTextTempFileName first names it.
bool WriteModelTextTempFiles(const std::bitset<kTextSlotCount>& knownEmpty = {});
