#pragma once
// The headless driver's SBML commands over the linked libSBML code (see sbml_driver.h); `--max-dim
// N` sizes the new model's tables before the import, `--check-units` adds libSBML's unit checks to
// the file's validation.

#include <ostream>
#include <string>
#include <vector>

#include "elements/sbml_loader/sbml_driver.h"

class ElementLists;

// args without the program name; the exit code of the driver.
int RunVlmrunWithSbml(const std::vector<std::string>& args, ElementLists& lists,
                      const std::string& workFolder, std::ostream& out, std::ostream& err);
