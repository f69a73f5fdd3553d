/*
 * Fixed texts held as inline constexpr C strings, so each has a single definition shared by every
 * file that includes this one.
 */
#pragma once
// The texts the thesaurus clients, the local thesaurus, the thesaurus report and the thesaurus
// windows show. The open-model ones are the task layer's.

// The clients.
inline constexpr const char* kNotConnectedText = "Not connected!";
// Shown when either field of a number range is not a positive integer.
inline constexpr const char* kNotValidIntegerText = "Not valid integer!";
// Shown when a write could not finish in time and none of the request had gone out.
inline constexpr const char* kSendTimeoutText = "Send operation timeout";
// Shown when a write could not finish in time after part of the request had gone out.
inline constexpr const char* kSendIncompleteText = "Send operation incomplete";
// These pieces are joined around the client's name, its install place and its command line; the
// blanks and the ": " at their ends are the separators between the parts.
inline constexpr const char* kCompoundClientTextStart = "The compound client ";
inline constexpr const char* kCompoundClientNotInstalledText = " is not installed in ";
inline constexpr const char* kCompoundClientNotStartedText =
    "The compound client could not be started (java -jar ";
inline constexpr const char* kCompoundClientNotStartedTextEnd = "): ";

// The store.
inline constexpr const char* kNameNodeText = "MTAddNameNode";
inline constexpr const char* kIdNodeText = "MTAddIdNode";
inline constexpr const char* kThesaurusIdCorruptedText = "MT ID is corrupted.";
// A printf format: its %u needs an unsigned argument.
inline constexpr const char* kThesaurusParsingErrorFormat = "Parsing error %u\nSee messages";
inline constexpr const char* kThesaurusIdsText = "sMTids";

// The report.
inline constexpr const char* kAbbreviationFileText = "Unable Open Tembrel Abbreviation File";
inline constexpr const char* kAbbreviationLinesTooLongText = "Too long lines (Tembrel Abbreviations File)";
inline constexpr const char* kAbbreviationReadErrorText = "Read Error Tembrel Abbreviations File";
inline constexpr const char* kAbbreviationTooManyLinesText = "Too many lines (Tembrel Abbreviations File)";
inline constexpr const char* kAbbreviationsWrongText = "Something wrong with abbreviations";
inline constexpr const char* kThesaurusFileText = "Unable Open Thesaurus File";
inline constexpr const char* kNoNamesFileText = "Unable Open Thesaurus No Names File";
inline constexpr const char* kNoNamesWriteErrorText = "Write Error Thesaurus No Names File)";
inline constexpr const char* kThesaurusReportDoneText = "Thesaurus report processing complete";
inline constexpr const char* kThesaurusLinesTooLongText = "Too long lines (Thesaurus File)";
inline constexpr const char* kThesaurusReadErrorText = "Read Error Thesaurus File";
