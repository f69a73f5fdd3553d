#pragma once
// Reaction-text (RCT) import: a plain text of reactions "name: substrates = products;" becomes the
// reaction network of the open model (compound and reaction names, the stoichiometric matrix and
// the counts N1 and N2). The text is read with the model language's scanner and parsed by a small
// bison grammar of its own (rct_grammar.y).
//
// The file is untrusted: every compound and reaction number, name length and coefficient is
// checked against the store before it is written. A text that would go past the store is refused
// as a whole: the network is left empty and the reason is returned.

#include <iosfwd>
#include <string>
#include <vector>

// Outcome of one import.
struct RctImportOutcome {
  bool refused = false;  // the text would not fit the store; nothing was kept
  std::string reason;    // why it was refused
  int errorLines = 0;    // syntax errors reported through RCTError
  int parseResult = 0;   // RCTParse's result (0 accepted, 1 given up, 2 stack overflow)
};

// Parses a whole text into the open model's network and sets N2 to the compound count and N1 to the
// reaction number less one. The error lines go to the collected parser error text.
RctImportOutcome ImportRCTText(std::string text);
// Reads a file as bytes and imports it; a file that cannot be read is refused.
RctImportOutcome ImportRCT(const std::string& path);

// Reads the RCT file against the tables a new model gets (the network dimension preference), then
// creates the new model from the blank template at modelPath, puts the network into it, writes the
// model and opens it again (as File/Import RCT does). False with *error set when the text was
// refused or did not parse (nothing is created then: the open model stays as it was), when the model
// could not be created, or when the written model could not be opened again.
bool ImportRctIntoNewModel(const std::string& rctPath, const std::string& modelPath, std::string* error);

// The headless driver's side: when the model argument of a vlmrun command line ends in ".rct" (any
// case), imports it into "<work folder>/<name up to its first '.'>.vmr" and puts that file in its
// place, with the tables as large as the line's --max-dim asks. The import's error lines go to err;
// false (with a message on err) when the import failed.
bool ReplaceRctArgument(std::vector<std::string>& args, const std::string& workFolder, std::ostream& err);

// ---- The parser's side (used by the generated grammar) --------------------------------------------
int RCTParse();
// Formats one error line from the offending token and records it (AppendParserError).
void RCTError(const char* message);
// The next token of the scanner for the grammar: numbers and names carry their values.
int NextRCTToken(double* number, const char** name);
// Grammar actions; false stops the parse because the text would go past the store.
bool AddRCTCoefficient(double coefficient, const char* name);
bool NextRCTReaction();
void SetRCTProductSide();
bool SetRCTReactionName(const char* name);
