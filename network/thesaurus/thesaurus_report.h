#pragma once
// Thesaurus report processing: from the transcript of an exchange with the thesaurus
// ("thesaurus.in"), the queries that found nothing are written with their abbreviations from the
// abbreviation file ("tembrel.abb") to "thesaurus.out" in the current folder, in the layout of the
// abbreviation file. The two inputs are looked up in the work folder, then in the program folder.

#include <string>
#include <vector>

// Entries an abbreviation file may hold.
inline constexpr int kAbbreviationCapacity = 553;
// Width of the abbreviation column.
inline constexpr std::size_t kAbbreviationWidth = 10;
// Lines of both inputs must stay shorter than this many characters (line end not counted).
inline constexpr std::size_t kReportLineLimit = 258;

struct AbbreviationList {
  std::vector<std::string> AbbrList;      // 10 characters each, blanks kept
  std::vector<std::string> FullNameList;  // trimmed
};

// 1 when the whole transcript was processed, 0 otherwise (after its error box).
int ThesaurusReportProcessing();
// Reads the abbreviation file; false after an error box.
bool LoadAbbreviations(const std::string& path, AbbreviationList& list);
// The abbreviation of the first entry whose full name equals fullName exactly; when none does,
// shows "Something wrong with abbreviations" and then the name, and gives nullptr.
const std::string* FindAbbreviation(const std::string& fullName, const AbbreviationList& list);
