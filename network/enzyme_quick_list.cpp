#include "network/enzyme_quick_list.h"

#include <cctype>
#include <cstring>
#include <new>

#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/dialogs.h"

QuickEnzyme* QENZYME = nullptr;
int QuickEnzymeCount = 0;
int QuickEnzymeListLoaded = 0;

namespace {

QuickEnzyme* tail = nullptr;
constexpr std::size_t kFieldLimit = 259;
constexpr int kPound = 163;  // "#" is read as this character throughout
constexpr const char* kCaption = "Quick EnzymeDB Parsing";

// Bytes above 127 belong to the token they are in (names keep their bytes).
bool startsToken(int c) {
  if (c >= 128) return true;
  if (std::isalnum(c)) return true;
  switch (c) {
    case 34:
    case 36:
    case 40:
    case 46:
    case 47:
    case 60:
    case 91:
    case 93:
    case 95:
    case 96:
      return true;
    default:
      return false;
  }
}

bool continuesToken(int c) {
  if (c >= 128 || std::isalnum(c)) return true;
  if (c == 32 || c == 33 || c == 34 || c == 36 || (c >= 39 && c <= 47) || c == 58 || c == 59 || c == 61 ||
      c == 91 || (c >= 93 && c <= 96) || (c >= 123 && c <= 125))
    return true;
  return false;
}

int readByte(FILE* file) {
  const int c = std::fgetc(file);
  return c == '#' ? kPound : c;
}

// The next token, or false at the end of the file. Characters that cannot start one are passed over.
bool nextToken(FILE* file, std::string& token) {
  token.clear();
  int c = readByte(file);
  while (c != EOF && !startsToken(c)) c = readByte(file);
  if (c == EOF) return false;
  while (c != EOF && continuesToken(c)) {
    token.push_back(static_cast<char>(c));
    c = readByte(file);
  }
  // The ending character is read again as the start of the next token; nothing that ends one can
  // start one, so it is simply passed over.
  return true;
}

bool contains(const std::string& token, const char* word) {
  return token.find(word) != std::string::npos;
}

std::string valueFrom(const std::string& token, std::size_t column) {
  if (token.size() <= column) return std::string();
  return token.substr(column, kFieldLimit);
}

// "$" continues the previous item without separator; otherwise the item is joined with " ; ".
void appendItem(std::string& text, const std::string& item) {
  if (!item.empty() && item[0] == '$')
    text += item.substr(1);
  else
    text += " ; " + item;
}

QuickEnzyme* QENZYMEAddNode() {
  auto* node = new (std::nothrow) QuickEnzyme;
  if (!node) {
    ErrorBox("QENZYMEAddNode");
    return nullptr;
  }
  if (tail)
    tail->next = node;
  else
    QENZYME = node;
  tail = node;
  return node;
}

const char* const kKeywords[] = {"DBLINKS",  "ENTRY",   "GENES",     "DISEASE",  "CLASS",
                                 "NAME",     "SYSNAME", "SUBSTRATE", "PRODUCT",  "COMMENT",
                                 "REACTION", "PATHWAY", "MOTIF",     "COFACTOR", "STRUCTURES"};

}  // namespace

void EnzymeDBQuickReset() {
  EnzymeDBQuickFree();
}

void EnzymeDBQuickFree() {
  while (QENZYME) {
    QuickEnzyme* next = QENZYME->next;
    delete QENZYME;
    QENZYME = next;
  }
  tail = nullptr;
  QuickEnzymeCount = 0;
}

int EnzymeDBQuickParse(FILE* file) {
  enum class Section { None, Name, SysName, Other };
  Section open = Section::None;
  QuickEnzyme* current = nullptr;
  std::string token;
  try {
    while (nextToken(file, token)) {
      // Continuation items come first: a token can be an item and a keyword line at once.
      if (current && open == Section::Name && !contains(token, "CLASS")) appendItem(current->Name, token);
      if (current && open == Section::SysName && !contains(token, "REACTION"))
        appendItem(current->SysName, token);
      for (const char* word : kKeywords) {
        if (!contains(token, word)) continue;
        const bool isName = std::strcmp(word, "NAME") == 0;
        if (isName && contains(token, "SYSNAME")) continue;
        open = Section::Other;
        if (std::strcmp(word, "ENTRY") == 0) {
          current = QENZYMEAddNode();
          if (!current) {
            InfoBox("Memory allocation problem\nNot all information has been imported!\n", kCaption);
            return -1;
          }
          ++QuickEnzymeCount;
          current->EC = valueFrom(token, 15);
        } else if (isName && current) {
          open = Section::Name;
          current->Name = valueFrom(token, 12);
          current->hasName = true;
        } else if (std::strcmp(word, "SYSNAME") == 0 && current) {
          open = Section::SysName;
          current->SysName = valueFrom(token, 11);
          current->hasSysName = true;
        } else if (std::strcmp(word, "DBLINKS") == 0) {
          open = Section::None;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    InfoBox("Memory allocation problem\nNot all information has been imported!\n", kCaption);
    return -1;
  }
  return 1;
}

void EnzymeDBQuickLoad() {
  if (QuickEnzymeListLoaded) return;
  EnzymeDBQuickReset();
  FILE* file = std::fopen(ProgramPath("enzyme.db").c_str(), "r");
  if (!file) {
    InfoBox("EnzymeDB file could not be opened!\nNo records were loaded\n", kCaption);
  } else {
    EnzymeDBQuickParse(file);
    std::fclose(file);
  }
  QuickEnzymeListLoaded = 1;
}

void EnzymeDBQuickReport() {
  LogPrintf("Enzyme database: enzymes in total %d\n", QuickEnzymeCount);
  for (QuickEnzyme* node = QENZYME; node; node = node->next) {
    LogPrintf("EC\t\t%s\n", node->EC.c_str());
    LogPrintf("Name\t\t%s\n", node->hasName ? node->Name.c_str() : "");
    LogPrintf("SysName\t%s\n", node->hasSysName ? node->SysName.c_str() : "");
    LogPrintf("\n");
  }
}

QuickEnzyme* FindQuickEnzyme(const char* text) {
  EnzymeDBQuickLoad();
  for (QuickEnzyme* node = QENZYME; node; node = node->next)
    if (CompareNoCase(node->EC.c_str(), text) == 0) return node;
  return nullptr;
}

const char* QuickEnzymeName(const char* text) {
  const QuickEnzyme* node = FindQuickEnzyme(text);
  return node && node->hasName ? node->Name.c_str() : nullptr;
}

const char* EnzymeNameText(int enabled, const char* reactionName) {
  static std::string text;
  if (!enabled) {
    text.clear();
  } else if (const char* name = QuickEnzymeName(reactionName)) {
    text = FormatText("[EnzymeDB]: %s", name);
  } else {
    text = "[]";
  }
  return text.c_str();
}
