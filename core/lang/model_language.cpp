// The model language's state record and its reports: the report lines chosen by the parser's
// lookahead, "parser_error.out", and the counts and texts the callers read.
#include "core/lang/model_language.h"

#include <cstdio>
#include <filesystem>

#include "core/lang/model_language_state.h"
#include "core/lang/model_symbols.h"
#include "core/lang/model_source.h"
#include "core/util/messages.h"
#include "platform/safe_save.h"

ModelTokenValue ModelLexValue;

namespace model_language {

using namespace model_token;

LanguageState lang;

int ActivePass() {
  return ParsePass >= 0 && ParsePass < kParsePasses ? ParsePass : 0;
}

const char* PassPrefix(int pass) {
  switch (pass) {
    case 0:
      return "IV";
    case 1:
      return "RHS";
    case 3:
      return "FC";
    default:
      return nullptr;  // the pools pass writes nothing
  }
}

namespace {

// The line of a report, chosen by the parser's lookahead token; empty when nothing is written.
std::string ReportLine(const char* prefix, const char* message) {
  if (lang.lookahead == NUM) {
    const double value = ModelLexValue.number;
    if (ParsePass == 0)
      return FormatText("[PARSER error] IV(%d):  %s, NUM parse error, <%f> \n", lang.lineCounter, message,
                        value);
    if (ParsePass == 3)
      return FormatText("[PARSER error] FC(%d): %s,  NUM parse error, <%f> \n", lang.lineCounter, message,
                        value);
    return FormatText("[PARSER error] %s(%d): %s, NUM parse error, <%f> \n", prefix, lang.lineCounter,
                      message, value);
  }
  if (lang.lookahead == VAR || lang.lookahead == FNCT) {
    const std::string_view name = ModelLexValue.symbol ? ModelLexValue.symbol->name : std::string_view();
    if (name.empty() || name.size() > kReportedNameLength) return {};
    return FormatText("[PARSER error] %s(%d): %s <%.*s> \n", prefix, lang.lineCounter, message,
                      static_cast<int>(name.size()), name.data());
  }
  if (lang.lookahead == 0)
    return FormatText("[PARSER error] %s(%d): %s \n", prefix, lang.lineCounter, message);
  if (lang.assignmentFlag || lang.lookahead == kNoLookahead)
    return FormatText("[PARSER error] %s(%d): %s \n", prefix, lang.lineCounter + 1, message);
  return FormatText("[PARSER error] %s(%d): Unknown <%c> or %s \n", prefix, lang.lineCounter + 1,
                    static_cast<char>(lang.lookahead & 0xFF), message);
}

void WriteReportFile(const std::string& line) {
  if (!lang.errorFileWritable) return;
  const std::string path = LanguageSource().ParserErrorFile();
  // The report grows line by line as errors are found; its first line makes it. A pipe or a device
  // at its name is refused.
  std::error_code ec;
  const bool exists = !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  const bool written = exists ? AppendToRegularFile(path, line) : !path.empty() && SafeSaveBytes(path, line);
  if (!written) lang.errorFileWritable = false;
}

// The last report line written, and each report of a syntax error with what explains it.
std::string lastReport;
std::string reportDetails;

void WriteReport(const std::string& line) {
  lastReport = line;
  if (line.empty()) return;
  lang.errorText += line;
  WriteReportFile(line);
}

}  // namespace

void WriteReportDetail(const std::string& text) {
  if (!PassPrefix(ParsePass)) return;
  reportDetails += lastReport + text;
  lastReport.clear();
}

void ReportUnreadableInput() {
  ++lang.reportCount;
  ++lang.syntaxErrorCount;
  if (const char* prefix = PassPrefix(ActivePass()))
    WriteReport(FormatText("[PARSER error] %s(%d): %s <%s> \n", prefix, lang.lineCounter,
                           "model text cannot be read", lang.inputName.c_str()));
}

}  // namespace model_language

using namespace model_language;

void ResetParserErrors() {
  const std::string path = LanguageSource().ParserErrorFile();
  if (!path.empty()) SafeSaveBytes(path, "");
  lang.collectedErrors.clear();
  reportDetails.clear();
}

void ResetModelLanguageState() {
  FreeModelProgram();
  ParsePass = 0;
  RecompileFlag = 0;
  // A control-coefficient run fills only the columns of its nonzero parameters: another model's
  // run must not show this one's.
  SensitivityValues() = SensitivityValueTables{};
  lang.errorText.clear();
  lang.collectedErrors.clear();
  reportDetails.clear();
}

const std::string& ParserErrorDetails() {
  return reportDetails;
}

void AppendParserError(const char* message) {
  if (message) lang.collectedErrors += message;
}

const std::string& CollectedParserErrors() {
  return lang.collectedErrors;
}

void ReportParserError(const char* message) {
  ++lang.reportCount;
  if (const char* prefix = PassPrefix(ParsePass)) WriteReport(ReportLine(prefix, message ? message : ""));
}
int ParserErrorCount() {
  return lang.reportCount;
}
int ParserSyntaxErrorCount() {
  return lang.syntaxErrorCount;
}
const std::string& ParserErrorText() {
  return lang.errorText;
}
