// Any bytes as a thesaurus server's reply and as a transcript of replies. The first byte picks:
// even, the reply as the connectors read it (its first line, the client identifier, the end of a
// report listing, the old connector's query names); odd, the rest as "thesaurus.in" with, after
// the first form feed, "tembrel.abb", through the thesaurus report processing.

#include <cstdint>
#include <string>

#include "network/thesaurus/thesaurus_old_connector.h"
#include "network/thesaurus/thesaurus_protocol.h"
#include "network/thesaurus/thesaurus_report.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    const std::string line = ReplyFirstLine(text);
    int id = 0;
    ExtractClientId(line, &id);
    IsInvalidNumberReply(text);
    GeneIdentifier(line, &id);
    // Replies are fed back as the next request's names.
    OldCompoundQueryName(line.c_str());
    OldEntityQueryName(line.c_str());
    CompoundQueryName(line.c_str());
    FormatTypedRequest(line);
    FormatRetrieveRequest(line);
    return 0;
  }
  const std::size_t split = text.find('\f');
  const std::string transcript = text.substr(0, split);
  const std::string abbreviations = split == std::string::npos ? std::string() : text.substr(split + 1);
  WriteReaderInput("work/thesaurus.in", reinterpret_cast<const uint8_t*>(transcript.data()),
                   transcript.size());
  WriteReaderInput("work/tembrel.abb", reinterpret_cast<const uint8_t*>(abbreviations.data()),
                   abbreviations.size());
  ThesaurusReportProcessing();
  return 0;
}
