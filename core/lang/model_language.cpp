// The model language's state record and its reports: the report lines chosen by the parser's
// lookahead, "parser_error.out", and the counts and texts the callers read.
#include "core/lang/model_language.h"

#include <cstdarg>
#include <cstdio>

#include "core/lang/model_language_state.h"
#include "core/lang/model_source.h"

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

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

namespace {

// The line of a report, chosen by the parser's lookahead token; empty when nothing is written.
std::string ReportLine(const char* prefix, const char* message) {
  if (lang.lookahead == NUM) {
    const double value = ModelLexValue.number;
    if (ParsePass == 0)
      return Printf("[PARSER error] IV(%d):  %s, NUM parse error, <%f> \n", lang.lineCounter, message, value);
    if (ParsePass == 3)
      return Printf("[PARSER error] FC(%d): %s,  NUM parse error, <%f> \n", lang.lineCounter, message, value);
    return Printf("[PARSER error] %s(%d): %s, NUM parse error, <%f> \n", prefix, lang.lineCounter, message,
                  value);
  }
  if (lang.lookahead == VAR || lang.lookahead == FNCT) {
    const std::string_view name = ModelLexValue.symbol ? ModelLexValue.symbol->name : std::string_view();
    if (name.empty() || name.size() > kReportedNameLength) return {};
    return Printf("[PARSER error] %s(%d): %s <%.*s> \n", prefix, lang.lineCounter, message,
                  static_cast<int>(name.size()), name.data());
  }
  if (lang.lookahead == 0) return Printf("[PARSER error] %s(%d): %s \n", prefix, lang.lineCounter, message);
  if (lang.assignmentFlag || lang.lookahead == kNoLookahead)
    return Printf("[PARSER error] %s(%d): %s \n", prefix, lang.lineCounter + 1, message);
  return Printf("[PARSER error] %s(%d): Unknown <%c> or %s \n", prefix, lang.lineCounter + 1,
                static_cast<char>(lang.lookahead & 0xFF), message);
}

void WriteReport(const std::string& line) {
  if (line.empty()) return;
  lang.errorText += line;
  if (!lang.errorFileWritable) return;
  const std::string path = LanguageSource().ParserErrorFile();
  FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  if (!file) {
    lang.errorFileWritable = false;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace

void ReportUnreadableInput() {
  ++lang.reportCount;
  ++lang.syntaxErrorCount;
  if (const char* prefix = PassPrefix(ActivePass()))
    WriteReport(Printf("[PARSER error] %s(%d): %s <%s> \n", prefix, lang.lineCounter,
                       "model text cannot be read", lang.inputName.c_str()));
}

}  // namespace model_language

using namespace model_language;

void ResetParserErrors() {
  const std::string path = LanguageSource().ParserErrorFile();
  if (!path.empty())
    if (FILE* file = std::fopen(path.c_str(), "wb")) std::fclose(file);
  lang.collectedErrors.clear();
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
