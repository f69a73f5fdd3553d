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

// The document when it can be imported; otherwise null, with the reason in `reason`, after the
// message box that tells the user.
SbmlDocument LoadSbmlDocument(const std::string& path, std::string& reason);

// The number of error and fatal-error reports of the document's log.
unsigned SbmlErrorCount(const SBMLDocument_t* document);
// The first of them as text ("line 3: ..."), empty when there is none.
std::string FirstSbmlError(const SBMLDocument_t* document);
