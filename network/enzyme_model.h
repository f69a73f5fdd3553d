#pragma once
// What the Ligand DB window does with the imported enzyme database without widgets: the searches
// and lists it shows, the pathway export, and building the network model of one organism.

#include <iosfwd>
#include <string>
#include <vector>

// Enzymes (1-based) whose coefficient for compound c has the given sign (-1, +1), or is nonzero (0).
std::vector<int> EnzymesOfCompound(int compound, int sign);
// Compounds (1-based) whose coefficient for enzyme e has the given sign.
std::vector<int> CompoundsOfEnzyme(int enzyme, int sign);
// The distinct organism codes of every enzyme, in the order first met.
std::vector<std::string> EnzymeOrganismCodes();

// The searches start after the given 1-based position and do not wrap; 0 when nothing matches.
// EC: equal ignoring case. Name: NAME1, else SYSNAME, contains the text ignoring case.
int SearchEnzymeEC(int after, const std::string& text);
int SearchEnzymeName(int after, const std::string& text);
// A compound name containing the text ignoring case; when none does, the last compound examined
// (0 when there was none to examine).
int SearchCompound(int after, const std::string& text);

// "ASCII Export ": the pathway cross-reference lines, written to the message log. Returns the count.
int EnzymeAsciiExport();

// Fills the open model's network from the database: one reaction per gene item of an enzyme that
// contains the organism code, one compound per database compound it uses. An empty code matches
// nothing. Returns the number of reactions made; the network's capacity (MaxNetworkDim) stops it with the
// dimension box.
int CreateLigandModel(const std::string& organism);

// Why a model of the organism cannot be built from the loaded database: the code names no organism
// of its gene lines. The text names the code and the organisms the file holds; empty when it does.
std::string LigandOrganismRefusal(const std::string& organism);

// "Create Model" after its question and file choice: a new model at path from the blank template,
// filled for the organism, saved, reopened and its texts generated (initial values, pools and
// right-hand sides). An organism the database does not hold is refused with a box before anything
// is made (the open model stays as it was). False when refused, or when the saved model could not
// be read back (no model is open then).
// With a workPath the model is built and saved there instead (its boxes name path), so that path
// is written only by the caller's one save of the finished model.
bool BuildLigandModel(const std::string& organism, const std::string& path,
                      const std::string& workPath = std::string());

// vlmrun --enzyme-db FILE --organism CODE --save OUT.vmr: imports FILE and builds the organism's
// model as "Create Model" does. Exit codes as RunVlmrun's.
bool IsEnzymeModelCommand(const std::vector<std::string>& args);
int RunEnzymeModelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
