#pragma once
// SBML export: the open model as an SBML Level 2 Version 4 document. Fluxes V[n] travel as
// parameters "V_flow_n_" given by assignment rules, and every reaction's kinetic law names its
// flux, so the import reads such a file back into the same model.

#include <string>

#include "core/lang/name_list.h"
#include "elements/element_lists.h"

class ElementLists;

// Builds the document from the model store, its texts of model context 1 and the "Model data"
// lists, and writes it. True when written; otherwise false with *error set (nothing is shown).
bool ExportSbmlModel(const std::string& path, const ElementLists& lists, std::string* error = nullptr);

// File/Export SBML after its dialog: the lists filled from the open model, the model check, then
// the export. False with *error set when the check failed ("Please look at messages") or the file
// could not be written.
bool ExportSbmlCommand(const std::string& path, ElementLists& lists, std::string* error);

// Helpers of the export's names.
// The number between the first "[" and the first "]"; -1 when there is none (V[12] gives 12).
int BracketNumber(const std::string& text);
// Every "[" becomes "_flow_" and every "]" "_" (V[3] becomes V_flow_3_).
std::string RewriteBrackets(const std::string& text);
// True when the list is not empty and holds no entry equal to the text.
bool IsNotInList(const TextList& list, const std::string& text);
