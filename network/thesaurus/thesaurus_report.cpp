#include "network/thesaurus/thesaurus_report.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/util/text_helpers.h"
#include "network/thesaurus/thesaurus_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

enum class LineResult { Line, End, TooLong, ReadError };

// One line without its line end ("\n", "\r\n", or a lone "\r" at the end of the file). Reading
// stops early once the line is too long, so no line can make the buffer grow without bound.
LineResult readLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
    if (line.size() > kReportLineLimit) return LineResult::TooLong;
  }
  if (c == EOF && std::ferror(file)) return LineResult::ReadError;
  if (!any) return LineResult::End;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() >= kReportLineLimit ? LineResult::TooLong : LineResult::Line;
}

std::string trimmed(std::string text) {
  TrimSpaces(text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

bool LoadAbbreviations(const std::string& path, AbbreviationList& list) {
  File file(OpenRegularFileForReading(path, "rb"));
  if (!file) {
    ErrorBox(kAbbreviationFileText);
    return false;
  }
  list = AbbreviationList();
  std::string line;
  for (;;) {
    switch (readLine(file.get(), line)) {
      case LineResult::End:
        return true;
      case LineResult::TooLong:
        ErrorBox(kAbbreviationLinesTooLongText);
        return false;
      case LineResult::ReadError:
        ErrorBox(kAbbreviationReadErrorText);
        return false;
      case LineResult::Line:
        break;
    }
    if (static_cast<int>(list.AbbrList.size()) >= kAbbreviationCapacity) {
      ErrorBox(kAbbreviationTooManyLinesText);
      return false;
    }
    // A line shorter than the column is an abbreviation without a full name; it keeps the column
    // width so the names of the output still start in column 11.
    std::string abbreviation = line.substr(0, std::min(line.size(), kAbbreviationWidth));
    abbreviation.resize(kAbbreviationWidth, ' ');
    list.AbbrList.push_back(abbreviation);
    list.FullNameList.push_back(line.size() > kAbbreviationWidth ? trimmed(line.substr(kAbbreviationWidth))
                                                                 : "");
  }
}

const std::string* FindAbbreviation(const std::string& fullName, const AbbreviationList& list) {
  for (std::size_t i = 0; i < list.FullNameList.size(); ++i)
    if (list.FullNameList[i] == fullName) return &list.AbbrList[i];
  ErrorBox(kAbbreviationsWrongText);
  ErrorBox(fullName.c_str());
  return nullptr;
}

int ThesaurusReportProcessing() {
  File transcript(OpenRegularFileForReading(ResolveDataFile("thesaurus.in"), "rb"));
  if (!transcript) {
    ErrorBox(kThesaurusFileText);
    return 0;
  }
  // The report replaces an older one only once it is written; a run that ends on bad input keeps
  // what it wrote up to there, as a report of the queries read so far.
  SafeSave output(PathJoin(CurrentFolder(), "thesaurus.out"));
  if (!output.open()) {
    ErrorBox(kNoNamesFileText);
    return 0;
  }
  AbbreviationList list;
  if (!LoadAbbreviations(ResolveDataFile("tembrel.abb"), list)) {
    output.commit();
    return 0;
  }

  static constexpr char kQueryLine[] = "Results from your query ";
  std::string line;
  std::string query;
  bool haveQuery = false;
  for (;;) {
    switch (readLine(transcript.get(), line)) {
      case LineResult::End: {
        if (!output.commit()) {
          ErrorBox(kNoNamesWriteErrorText);
          return 0;
        }
        InfoBox(kThesaurusReportDoneText, "");
        return 1;
      }
      case LineResult::TooLong:
        output.commit();
        ErrorBox(kThesaurusLinesTooLongText);
        return 0;
      case LineResult::ReadError:
        output.commit();
        ErrorBox(kThesaurusReadErrorText);
        return 0;
      case LineResult::Line:
        break;
    }
    if (StartsWith(line.c_str(), kQueryLine)) {
      query = trimmed(line.substr(std::strlen(kQueryLine)));
      haveQuery = true;
    } else if (StartsWith(line.c_str(), "No occurence")) {
      // Without a query line before it there is nothing to name.
      if (!haveQuery) continue;
      const std::string* abbreviation = FindAbbreviation(query, list);
      const std::string entry = (abbreviation ? *abbreviation : std::string()) + query + "\n";
      if (std::fwrite(entry.data(), 1, entry.size(), output.stream()) != entry.size()) {
        ErrorBox(kNoNamesWriteErrorText);
        return 0;
      }
    }
  }
}
