#pragma once
// Reading an SBML file for the import: the checks that come before anything of the open model
// changes (size, XML and SBML errors, a model, counts within the store).

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>

struct SbmlDocumentFree {
  void operator()(SBMLDocument_t* document) const { SBMLDocument_free(document); }
};
using SbmlDocument = std::unique_ptr<SBMLDocument_t, SbmlDocumentFree>;

// The document when it can be imported into tables of tableCapacity entries; otherwise null, with
// the reason in `reason`, after the message box that tells the user (unless show is false: the
// caller says the reason itself). libSBML's unit checks run only with checkUnits.
// libSBML's consistency checks run in a child process that ends as soon as Stop, SIGINT or SIGTERM
// asks (SbmlImportStopRequested); the document is then refused with kSbmlImportStoppedText.
SbmlDocument LoadSbmlDocument(const std::string& path, std::string& reason, int tableCapacity,
                              bool checkUnits = false, bool show = true);

// Whether Stop was pressed on the run control in force, or, with a headless host, SIGINT or SIGTERM
// came.
bool SbmlImportStopRequested();

// True when the document's model can be stored whole; otherwise (a species id longer than a
// compound name holds, a value given as NaN, a stoichiometry beyond the matrix's entries) false, with the
// reason in `reason`, after the message box (unless show is false). Run after the conversions, which may set
// stoichiometries.
bool SbmlFitsStore(const SBMLDocument_t* document, std::string& reason, bool show = true);

// The number of error and fatal-error reports of the document's log.
unsigned SbmlErrorCount(const SBMLDocument_t* document);
// The first of them as text ("line 3: ..."), empty when there is none.
std::string FirstSbmlError(const SBMLDocument_t* document);
