#pragma once
// The SBML side of the headless driver: `vlmrun FILE.xml ...` imports the file into a new model
// (as File/Import SBML does) and runs the rest of the command on it; `--max-dim N` sizes the new
// model's tables before the import, `--check-units` adds libSBML's unit checks to the file's
// validation; `--export-sbml OUT.xml` writes the model as SBML after the task, or after the model
// check when no task is given.

#include <ostream>
#include <string>
#include <vector>

class ElementLists;

// True when the file name ends in ".xml" or ".sbml" (any case).
bool IsSbmlFileName(const std::string& name);

// args without the program name; the exit code of the driver.
int RunVlmrunWithSbml(const std::vector<std::string>& args, ElementLists& lists,
                      const std::string& workFolder, std::ostream& out, std::ostream& err);
