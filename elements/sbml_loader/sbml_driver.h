#pragma once
// The SBML side of the headless driver, over whichever SBML code the program has (the module it
// loads, or the code a test links): `vlmrun FILE.xml ...` imports the file into a new model and runs
// the rest of the command on it; `--export-sbml OUT.xml` writes the model as SBML after the task, or
// after the model check when no task is given. The SBML code is asked for only when the command
// needs it.

#include <ostream>
#include <string>
#include <vector>

class ElementLists;
struct SbmlExchange;

// True when the file name ends in ".xml" or ".sbml" (any case).
bool IsSbmlFileName(const std::string& name);

// The SBML code, or null with *error set when the program cannot reach it.
using SbmlExchangeSource = const SbmlExchange* (*)(std::string* error);

// True when the command imports an SBML file or exports SBML, i.e. needs the SBML code (args
// without the program name).
bool VlmrunCommandNeedsSbml(const std::vector<std::string>& args);

// args without the program name; the exit code of the driver.
int RunVlmrunWithSbmlExchange(const std::vector<std::string>& args, ElementLists& lists,
                              const std::string& workFolder, std::ostream& out, std::ostream& err,
                              SbmlExchangeSource sbml);
