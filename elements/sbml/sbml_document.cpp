#include "elements/sbml/sbml_document.h"

#include <algorithm>
#include <filesystem>

#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "elements/sbml/sbml_import.h"
#include "platform/dialogs.h"

namespace {

void show(const std::string& text, const std::string& caption) {
  MessageRequest r;
  r.text = text;
  r.caption = caption;
  r.hasCaption = true;
  r.icon = MsgIcon::Error;
  Dialogs().showMessage(r);
}

SbmlDocument refuse(std::string& reason, const std::string& text) {
  reason = text;
  show(text, "SBML import");
  return nullptr;
}

bool isError(const XMLError_t* e) {
  const unsigned severity = XMLError_getSeverity(e);
  return severity == LIBSBML_SEV_ERROR || severity == LIBSBML_SEV_FATAL;
}

}  // namespace

unsigned SbmlErrorCount(const SBMLDocument_t* document) {
  unsigned count = 0;
  for (unsigned i = 0; i < SBMLDocument_getNumErrors(document); ++i)
    if (isError(reinterpret_cast<const XMLError_t*>(
            SBMLDocument_getError(const_cast<SBMLDocument_t*>(document), i))))
      ++count;
  return count;
}

std::string FirstSbmlError(const SBMLDocument_t* document) {
  for (unsigned i = 0; i < SBMLDocument_getNumErrors(document); ++i) {
    const XMLError_t* e =
        reinterpret_cast<const XMLError_t*>(SBMLDocument_getError(const_cast<SBMLDocument_t*>(document), i));
    if (isError(e)) return "line " + std::to_string(XMLError_getLine(e)) + ": " + XMLError_getMessage(e);
  }
  return {};
}

SbmlDocument LoadSbmlDocument(const std::string& path, std::string& reason) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return refuse(reason, "Cannot open the SBML file " + path);
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return refuse(reason, "Cannot open the SBML file " + path);
  if (bytes > static_cast<std::uintmax_t>(kMaxSbmlFileBytes))
    return refuse(reason, "The SBML file " + path + " is larger than " +
                              std::to_string(kMaxSbmlFileBytes >> 20) + " MB and is not imported");
  SbmlDocument document(readSBML(path.c_str()));
  if (!document) return refuse(reason, "Cannot read the SBML file " + path);
  unsigned errors = SbmlErrorCount(document.get());
  if (errors == 0) {
    SBMLDocument_checkConsistency(document.get());
    errors = SbmlErrorCount(document.get());
  }
  if (errors > 0) {
    const std::string first = FirstSbmlError(document.get());
    LogPrintf("SBML import: %s: %s\n", path.c_str(), first.c_str());
    show(FormatText("Error number %u", errors), "Error: SBML file have errors");
    reason = FormatText("Error number %u (first: %s)", errors, first.c_str());
    return nullptr;
  }
  const Model_t* model = SBMLDocument_getModel(document.get());
  if (!model) return refuse(reason, "The SBML file " + path + " holds no model");
  const int networkDim = Store().allocated() ? Store().networkDim : StoreOptions.MaxNetworkDim;
  const unsigned capacity = static_cast<unsigned>(std::clamp(networkDim, 0, kMaxDimension));
  if (Model_getNumSpecies(model) > capacity)
    return refuse(reason, FormatText("The SBML model has %u species; the model holds at most %u",
                                     Model_getNumSpecies(model), capacity));
  if (Model_getNumReactions(model) > capacity)
    return refuse(reason, FormatText("The SBML model has %u reactions; the model holds at most %u",
                                     Model_getNumReactions(model), capacity));
  return document;
}
