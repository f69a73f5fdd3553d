/*
 * Reads a task description file into sections of parameters. Read opens the file and sets file_
 * and atEnd_, which ReadToken then consumes one entry at a time. ParseToken turns each "KEY=value"
 * entry into an entry code. Read gathers a line's entries into one parameter, and the parameters
 * before an END into a section.
 */
#include "elements/task_reader.h"

#include <climits>
#include <cstdlib>

namespace {
// Type codes in the order of the type names.
constexpr int kTypeCodes[] = {1, 0, 2, 3, 4};

// Only leading digits count: "12abc" gives 12, text without digits gives 0.
int LeadingInteger(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}
}  // namespace

void VlmVARdata::Reset() {
  id = 0;
  name.clear();
  defaultValue.clear();
  choices.clear();
}

VlmINIReader::VlmINIReader()
    : keywords_{"SECTION", "TYPE", "NAME", "DEFAULT", "RULE", "VAL", "ID", "END"},
      typeNames_{"DOUBLE", "INT", "BOOL", "STRING", "LIST"} {}

int VlmINIReader::ReadToken(std::string& token) {
  token.clear();
  int c;
  while ((c = std::fgetc(file_)) == ' ') {
  }
  if (c != EOF) std::ungetc(c, file_);
  // Quote characters stay in the token and hide blanks from the split, so ParseToken can still
  // strip them.
  bool quoted = false;
  for (;;) {
    c = std::fgetc(file_);
    if (c == EOF) {
      atEnd_ = true;
      return 0;
    }
    if (c == '\n') return 0;
    if (c == '\r') {
      const int next = std::fgetc(file_);
      if (next == '\n') return 0;
      if (next != EOF) std::ungetc(next, file_);
      token.push_back('\r');
      continue;
    }
    if (c == ' ' && !quoted) return 1;
    // An unquoted "//" ends the token and the line, discarding the rest; a single "/" stays in the
    // token.
    if (c == '/' && !quoted) {
      const int next = std::fgetc(file_);
      if (next == '/') {
        while ((c = std::fgetc(file_)) != '\n' && c != EOF) {
        }
        if (c == EOF) atEnd_ = true;
        return 0;
      }
      token.push_back('/');
      if (next != EOF) std::ungetc(next, file_);
      continue;
    }
    token.push_back(static_cast<char>(c));
    if (c == '"') quoted = !quoted;
  }
}

int VlmINIReader::ParseToken(const std::string& token, std::string& value) const {
  value.clear();
  const size_t eq = token.find('=');
  if (eq == std::string::npos) return token == "END" ? kEnd : kNone;
  const std::string key = token.substr(0, eq);
  // The token's last character is taken as the closing quote: NAME="a b" gives a b.
  if (eq + 1 < token.size() && token[eq + 1] == '"') {
    // From after the quote up to, not including, the token's last character.
    const size_t from = eq + 2;
    if (token.size() > from) value = token.substr(from, token.size() - 1 - from);
  } else {
    value = token.substr(eq + 1);
  }
  // Codes follow keyword positions, k + 1, for SECTION through ID only; END is known only as a
  // bare token, so "END=x" gives kNone.
  for (int k = 0; k < kId; ++k)
    if (keywords_[static_cast<size_t>(k)] == key) return k + 1;
  return kNone;
}

int VlmINIReader::Read(const std::string& fileName) {
  sections_.clear();
  file_ = std::fopen(fileName.c_str(), "r");
  if (file_ == nullptr) return -1;
  atEnd_ = false;
  VlmSECdata section;
  VlmVARdata parameter;
  int entries = 0;
  std::string token;
  std::string value;
  while (!atEnd_) {
    const int more = ReadToken(token);
    if (!token.empty()) {
      const int code = ParseToken(token, value);
      switch (code) {
        case kSection:
          section = VlmSECdata();
          section.name = value;
          break;
        case kType:
          for (size_t k = 0; k < typeNames_.size(); ++k)
            if (typeNames_[k] == value) parameter.type = kTypeCodes[k];
          break;
        case kName:
          parameter.name = value;
          break;
        case kDefault:
          parameter.defaultValue = value;
          break;
        case kVal:
          parameter.choices.push_back(value);
          break;
        case kId:
          parameter.id = LeadingInteger(value);
          break;
        case kEnd:
          sections_.push_back(section);
          section = VlmSECdata();
          break;
        default:
          break;
      }
      if (code != kSection && code != kEnd) ++entries;
    }
    // An END on the same line as a parameter's entries stores the section first, so that parameter
    // lands in the next section. A SECTION entry discards parameters gathered since the last END.
    // A section still open at end of file is never stored.
    if (more == 0 && entries > 0) {
      section.parameters.push_back(parameter);
      parameter.Reset();
      entries = 0;
    }
  }
  std::fclose(file_);
  file_ = nullptr;
  return 0;
}
