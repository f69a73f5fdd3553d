#include "elements/sbml/sbml_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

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

namespace {

// What a look at the raw bytes tells before parsing: the number of <species> elements and how deep
// the elements nest. The library builds every element and reads nested maths recursively, so a
// file with far more species than the store holds, or nested deeper than any model needs, is
// refused before it is parsed.
struct FileShape {
  long long species = 0;
  int depth = 0;
};

FileShape scanFile(const std::string& path) {
  FileShape shape;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return shape;
  enum { Text, TagStart, Name, InTag, Skip } state = Text;
  bool closing = false, slash = false;
  char quote = 0;
  std::string name;
  int depth = 0;
  std::vector<char> buffer(1 << 16);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    for (std::size_t k = 0; k < n; ++k) {
      const char c = buffer[k];
      switch (state) {
        case Text:
          if (c == '<') state = TagStart;
          break;
        case TagStart:
          closing = c == '/';
          slash = false;
          quote = 0;
          name.clear();
          if (c == '?' || c == '!') {
            state = Skip;
          } else if (closing) {
            --depth;
            state = InTag;
          } else {
            shape.depth = std::max(shape.depth, ++depth);
            name += c;
            state = Name;
          }
          break;
        case Name:
          if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>') {
            if (name == "species") ++shape.species;
            state = InTag;
            --k;  // the delimiter belongs to the tag
          } else if (name.size() < 16) {
            name += c;
          }
          break;
        case InTag:
          if (quote) {
            if (c == quote) quote = 0;
          } else if (c == '"' || c == '\'') {
            quote = c;
          } else if (c == '>') {
            if (slash && !closing) --depth;
            state = Text;
          } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            slash = c == '/';
          }
          break;
        case Skip:
          if (c == '>') state = Text;
          break;
      }
    }
  }
  std::fclose(file);
  return shape;
}

}  // namespace

SbmlDocument LoadSbmlDocument(const std::string& path, std::string& reason) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return refuse(reason, "Cannot open the SBML file " + path);
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) return refuse(reason, "Cannot open the SBML file " + path);
  if (bytes > static_cast<std::uintmax_t>(kMaxSbmlFileBytes))
    return refuse(reason, "The SBML file " + path + " is larger than " +
                              std::to_string(kMaxSbmlFileBytes >> 20) + " MB and is not imported");
  const int networkDim = Store().allocated() ? Store().networkDim : StoreOptions.MaxNetworkDim;
  const unsigned capacity = static_cast<unsigned>(std::clamp(networkDim, 0, kMaxDimension));
  const FileShape shape = scanFile(path);
  if (shape.species > static_cast<long long>(capacity))
    return refuse(reason, FormatText("The SBML model has %lld species; the model holds at most %u",
                                     shape.species, capacity));
  if (shape.depth > kMaxSbmlDepth)
    return refuse(reason,
                  FormatText("The SBML file nests its elements deeper than %d levels", kMaxSbmlDepth));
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
  if (Model_getNumSpecies(model) > capacity)
    return refuse(reason, FormatText("The SBML model has %u species; the model holds at most %u",
                                     Model_getNumSpecies(model), capacity));
  if (Model_getNumReactions(model) > capacity)
    return refuse(reason, FormatText("The SBML model has %u reactions; the model holds at most %u",
                                     Model_getNumReactions(model), capacity));
  return document;
}
