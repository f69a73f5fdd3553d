#include "core/store/model_data_hooks.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads one line without its line end ("\r\n" or "\n"); false at the end of the file with nothing
// read.
bool readLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool writeLines(FILE* file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return false;
    if (std::fputc('\n', file) == EOF) return false;
  }
  return true;
}

// The "Model data" block's grammar: every count is a decimal number at the start of its line
// (leading blanks allowed; anything unreadable counts as 0); the rest is entries.
class BlockScanner {
 public:
  BlockScanner(FILE* file, std::vector<std::string>& lines) : file_(file), lines_(lines) {}

  bool atEnd() const { return end_; }

  // Takes one line as an entry.
  void entry() {
    if (end_) return;
    std::string line;
    if (!readLine(file_, line)) {
      end_ = true;
      return;
    }
    lines_.push_back(line);
  }

  int count() {
    if (end_) return 0;
    entry();
    if (end_) return 0;
    const std::string& line = lines_.back();
    char* stop = nullptr;
    long value = std::strtol(line.c_str(), &stop, 10);
    if (stop == line.c_str() || value < 0) return 0;
    return value > 1000000000L ? 1000000000 : static_cast<int>(value);
  }

  void textList() {
    for (int n = count(); n > 0 && !end_; --n) entry();
  }

 private:
  FILE* file_;
  std::vector<std::string>& lines_;
  bool end_ = false;
};

constexpr const char* kEndMarker = "22jun2007";

std::string trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// Until the model elements are installed, the block and the sections are kept as the lines they
// were read as and written back unchanged; a new model writes those of an empty model.
class OpaqueModelData : public ModelDataHooks {
 public:
  void createModelData() override { clear(); }
  void freeModelData() override { clear(); }

  bool saveModelDataBlock(FILE* file) override {
    if (std::fputs("0\n", file) == EOF) return false;
    if (haveBlock_) return writeLines(file, block_);
    // Two function lists, the unit definitions, 8 compartment, 11 species, 4 parameter and 5 rule
    // lists, reactions and events, all empty; then the unit names a new window offers.
    for (int i = 0; i < 2 + 1 + 8 + 11 + 4 + 5 + 1 + 1; ++i)
      if (std::fputs("0\n", file) == EOF) return false;
    return std::fputs("2\nmm\nmole\n", file) != EOF;
  }

  bool loadModelDataBlock(FILE* file) override {
    block_.clear();
    haveBlock_ = true;
    std::string discarded;
    // The rest of the line the model file reader stopped in, then the block's "0" line.
    if (!readLine(file, discarded) || !readLine(file, discarded)) return false;
    BlockScanner scan(file, block_);
    scan.textList();  // function names
    scan.textList();  // function formulas
    for (int units = scan.count(); units > 0 && !scan.atEnd(); --units) {
      scan.entry();  // id
      scan.entry();  // name
      for (int parts = scan.count(); parts > 0 && !scan.atEnd(); --parts) {
        scan.entry();  // kind
        scan.entry();  // exponent, scale, multiplier, offset
      }
    }
    for (int list = 0; list < 8 + 11 + 4 + 5; ++list) scan.textList();
    for (int reactions = scan.count(); reactions > 0 && !scan.atEnd(); --reactions) {
      scan.entry();     // id
      scan.entry();     // name
      scan.entry();     // flags
      scan.textList();  // modifiers
    }
    for (int events = scan.count(); events > 0 && !scan.atEnd(); --events) {
      for (int field = 0; field < 5; ++field) scan.entry();
      for (int assignments = scan.count(); assignments > 0 && !scan.atEnd(); --assignments) {
        scan.entry();
        scan.entry();
      }
    }
    scan.textList();  // unit names
    return !scan.atEnd();
  }

  bool writeElementSections(FILE* file) override {
    if (haveSections_) return writeLines(file, sections_);
    static const char* const kEmpty =
        "<listModelData>\n   <item>\n      <name></name>\n      <organizm></organizm>\n"
        "      <modeltype>0</modeltype>\n      <expdata></expdata>\n   </item>\n</listModelData>\n";
    if (std::fputs(kEmpty, file) == EOF) return false;
    for (const char* section : {"listUnits", "listComp", "listSpecies", "listRepository", "listRules",
                                "listReactions", "listcontent"})
      if (std::fprintf(file, "<%s size=\"0\">\n</%s>\n", section, section) < 0) return false;
    return true;
  }

  bool readElementSections(FILE* file) override {
    sections_.clear();
    haveSections_ = true;
    std::string line;
    for (;;) {
      long start = std::ftell(file);
      if (!readLine(file, line)) return false;
      if (trimmed(line) == kEndMarker) {
        // Leave the marker for the model file reader.
        return start >= 0 && std::fseek(file, start, SEEK_SET) == 0;
      }
      sections_.push_back(line);
    }
  }

 private:
  void clear() {
    block_.clear();
    sections_.clear();
    haveBlock_ = haveSections_ = false;
  }

  std::vector<std::string> block_;
  std::vector<std::string> sections_;
  bool haveBlock_ = false;
  bool haveSections_ = false;
};

OpaqueModelData defaultHooks;
ModelDataHooks* installed = nullptr;

}  // namespace

ModelDataHooks& ModelData() {
  return installed ? *installed : defaultHooks;
}

void SetModelDataHooks(ModelDataHooks* hooks) {
  installed = hooks;
}
