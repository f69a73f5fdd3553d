/*
 * Reads the enzyme flat file byte by byte into tokens and routes each token through keyword rules
 * that open one section at a time, so that later tokens are appended to the open section's fields
 * of the current entry. The full import fills EnzymeDB's entries, compound names and EnzymeMatrix
 * coefficients, and merges compounds through CompoundCompressorLIGAND whenever the compound table
 * fills and once at the end. The quick import builds only QENZYME. Both use EnzymeReader, whose
 * next() is called in a loop until it returns 0 or less, after OpenEnzymeFile has set
 * EnzymeDBFile.
 */
#include "network/enzyme_db.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "core/util/warning_flags.h"
#include "engine/tasks/engine_host.h"
#include "network/network_edit.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/read_file.h"

int EnzymeDBLoaded = 0;
int QuickEnzymeListLoaded = 0;
FILE* EnzymeDBFile = nullptr;
std::string EnzymeDBFilePathOverride;
// Filled in file order by handleQuick; pointers handed out by FindQuickEnzyme stay valid only
// while the vector is not cleared or grown.
std::vector<QuickEnzyme> QENZYME;

namespace {

// Set by SetEnzymeImportHooks; either function may be empty, so keywords tests each one before
// calling it.
EnzymeImportHooks importHooks;

// A token longer than this is cut (the rest of it is skipped): no field holds more than 259
// characters, and a file without line ends must not grow the buffer without bound.
constexpr std::size_t kTokenCap = 16384;

// The block is zero-filled, so EnzymeCount, CompoundCount and every Name start empty.
void* createBlock() {
  return std::calloc(1, sizeof(ENZYME));
}
void destroyBlock(void* block) {
  std::free(block);
}

// A block preallocated with the model store must already have this layout, so it is installed
// before anything can allocate.
const bool layoutInstalled = [] {
  InstallEnzymeStoreLayout();
  return true;
}();

// An ASCII-only test that does not depend on the locale; bytes above 127 are accepted separately
// by the callers.
bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a byte may begin a token: digits, ASCII letters, bytes above 127 and a fixed set of
// punctuation. Every other byte is skipped between tokens.
bool canStart(unsigned char c) {
  if (isAlnum(c) || c > 127) return true;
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

// A wider set than canStart, so a token may hold bytes that could not begin one; any byte not
// accepted here ends the token.
bool canContinue(unsigned char c) {
  if (isAlnum(c) || c > 127) return true;
  if (c >= 39 && c <= 47) return true;
  if (c >= 93 && c <= 96) return true;
  if (c >= 123 && c <= 125) return true;
  switch (c) {
    case 32:
    case 33:
    case 34:
    case 36:
    case 58:
    case 59:
    case 61:
    case 91:
      return true;
    default:
      return false;
  }
}

// Each section has an open flag and an item counter in EnzymeReader. kSectionCount sizes those
// arrays, and kNone lets closeAll close every section.
enum Section {
  kNone = -1,
  sNAME,
  sCLASS,
  sSYSNAME,
  sREACTION,
  sSUBSTRATE,
  sPRODUCT,
  sCOFACTOR,
  sCOMMENT,
  sPATHWAY,
  sGENES,
  sDISEASE,
  sMOTIF,
  sSTRUCTURES,
  kSectionCount
};

// A plain substring test. "SYSNAME" also contains "NAME", which is why the NAME rules exclude
// SYSNAME explicitly.
bool has(const std::string& t, const char* word) {
  return t.find(word) != std::string::npos;
}
bool hasAny(const std::string& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (has(t, w)) return true;
  return false;
}
// The text from column onward. For example, from("ENTRY", 12) is "" because the token has only 5
// characters.
std::string from(const std::string& t, std::size_t column) {
  return t.size() > column ? t.substr(column) : std::string();
}

// One read of the flat file: the tokenizer and the section rules shared by the full import and the
// quick list.
class EnzymeReader {
 public:
  // A full reader takes the database pointer and the dimension once. A quick reader leaves db_
  // null and never touches the store.
  explicit EnzymeReader(bool quick) : quick_(quick) {
    if (!quick_) {
      db_ = EnzymeDB();
      dim_ = EnzymeDimension();
    }
  }

  // Reads and handles one token: the character that ended it (positive), 0 at end of file, -1 when a
  // capacity was reached or a question was cancelled, -2 when the user stopped.
  int next() {
    // peek_ holds the byte that ended the previous token, or -2 when there is none, so no byte is
    // lost between calls.
    int c = peek_;
    peek_ = -2;
    if (c == -2) c = read();
    // Skip what cannot start a token.
    while (c != EOF && !canStart(static_cast<unsigned char>(c))) c = read();
    if (c == EOF) return 0;
    // The starting character belongs to the token even when it could not continue one ("<"), so
    // every token consumes at least one byte and the read always reaches the end of the file.
    std::string token(1, static_cast<char>(c));
    c = read();
    while (c != EOF && canContinue(static_cast<unsigned char>(c))) {
      if (token.size() < kTokenCap) token.push_back(static_cast<char>(c));
      c = read();
    }
    // The ending character is read again as the start of the next token.
    peek_ = c;
    const int result = handle(token);
    if (result <= 0) return result;
    // A NUL ending byte is reported as 1, so the read loop does not mistake it for the end of
    // file.
    return c == EOF ? 0 : std::max(1, c);
  }

 private:
  bool quick_;
  ENZYME* db_ = nullptr;
  int dim_ = 0;
  int peek_ = -2;
  // open_ marks the sections that receive continuation tokens; counter_ is the last used slot of
  // each list section.
  bool open_[kSectionCount] = {};
  int counter_[kSectionCount] = {};
  // enzyme_ stays 0 until the first ENTRY. compound_ is the last compound added and is where '$'
  // continuations go. node_ is the current quick entry.
  int enzyme_ = 0;
  int compound_ = 0;
  QuickEnzyme* node_ = nullptr;

  int read() {
    int c = std::fgetc(EnzymeDBFile);
    // The replacement happens before canStart and canContinue see the byte, so it is treated like
    // any byte above 127 and kept inside tokens.
    if (c == '#') c = 163;
    return c;
  }

  EnzymeEntry& entry() { return db_->Enzyme[enzyme_]; }
  // The EC number of the current entry, used in overrun messages; empty before the first ENTRY.
  const char* ec() { return enzyme_ > 0 ? entry().ENTRY : ""; }

  // Appends with the overrun question; false when the user cancelled.
  bool append(char* field, const char* sep, const std::string& text, int* flag, const char* name) {
    // False only when the user cancels the overrun question; callers turn that into -1, which ends
    // the read.
    return AppendTwoChecked(field, sep, text.c_str(), kNameSize, flag, ec(), name) != 0;
  }
  bool appendDollar(char* field, const char* sep, const std::string& t, int* flag, const char* name) {
    // A token starting with '$' is joined without a separator and loses its '$'. For example,
    // "bar" followed by "$foo" gives "barfoo" rather than "bar foo".
    if (!t.empty() && t[0] == '$') return append(field, "", t.substr(1), flag, name);
    return append(field, sep, t, flag, name);
  }
  // A new item of a list; false when the overrun question was cancelled.
  bool newItem(Name* list, int& counter, const std::string& t, const char* name) {
    // Slots run 1..kEnzymeListMax, and slot 0 is never used because the counter is incremented
    // first. When the list is full the token is dropped after logging, and the read goes on unless
    // the user cancels.
    if (counter >= kEnzymeListMax) {
      LogPrintf("%s overrun (%s)\n", name, ec());
      return AskIgnoreOverrun(&IgnoreWarningFlags.IgnoreEnzymeOverrun4, ec(), name) != 0;
    }
    ++counter;
    CopyToField(list[counter], t.c_str());
    return true;
  }
  bool addOrganism(const std::string& code, bool ask) {
    EnzymeEntry& e = entry();
    // Empty codes are skipped, and so is a code already contained in a stored one (a substring
    // match). With ask false, a full list drops the code without a question.
    if (code.empty()) return true;
    for (int i = 1; i <= e.OrganismCount; ++i)
      if (std::strstr(e.orgname[i], code.c_str())) return true;
    if (e.OrganismCount >= kEnzymeListMax) {
      if (!ask) return true;
      LogPrintf("ENZYME->orgname[PENZYMECONST] overrun (%s)\n", ec());
      return AskIgnoreOverrun(&IgnoreWarningFlags.IgnoreEnzymeOverrun4, ec(),
                              "ENZYME->orgname[PENZYMECONST]") != 0;
    }
    CopyToField(e.orgname[++e.OrganismCount], code.c_str());
    return true;
  }
  // A new compound of the current enzyme: -1 when the table stays full.
  int newCompound(const std::string& name, int coefficient) {
    // When the table is full, the compounds added so far are merged and the test is retried. For
    // example, with dim 500 and 500 compounds, a merge down to 420 lets this compound take slot
    // 421. If no slot is freed the read ends with -1.
    if (db_->CompoundCount >= dim_) {
      // The current enzyme is still being read: its row stays open for the next merge.
      compressAdded(db_->EnzymeCount - 1);
      if (db_->CompoundCount >= dim_) return -1;
    }
    compound_ = ++db_->CompoundCount;
    CopyToField(db_->CompoundName[compound_], name.c_str());
    // A compound slot freed by a merge may still hold coefficients of other enzymes.
    for (int k = 1; k <= dim_; ++k) EnzymeMatrix[k][compound_] = 0;
    // -1 marks a substrate and +1 a product. A name repeated within one enzyme gets its own column
    // until a merge.
    EnzymeMatrix[enzyme_][compound_] = static_cast<signed char>(coefficient);
    return 1;
  }

 public:
  // Merges what was added since the compressor's last run; later runs start from the marks.
  void compressAdded(int enzymeMark) {
    // The global marks are saved and restored around the run, so the compressor works only on
    // compounds and enzymes after this database's last marks.
    const int savedCompound = CompressFromCompound;
    const int savedReaction = CompressFromReaction;
    CompressFromCompound = db_->CompressedCompounds;
    CompressFromReaction = db_->CompressedEnzymes;
    CompoundCompressorLIGAND();
    CompressFromCompound = savedCompound;
    CompressFromReaction = savedReaction;
    db_->CompressedCompounds = db_->CompoundCount;
    // enzymeMark leaves out the enzyme still being read (newCompound passes EnzymeCount - 1), so
    // its row is covered again by the next run. ImportEnzymeDB passes EnzymeCount at the end so
    // every enzyme is covered.
    db_->CompressedEnzymes = std::max(0, enzymeMark);
  }

 private:
  void closeAll(Section keep = kNone) {
    for (int s = 0; s < kSectionCount; ++s)
      if (s != keep) open_[s] = false;
  }
  void openOnly(Section s) {
    closeAll();
    open_[s] = true;
  }

  // In the full read a token is first tried as a continuation and then checked for keywords. The
  // stop words in continuation keep a keyword token out of the section it closes.
  int handle(const std::string& t) {
    if (quick_) return handleQuick(t);
    if (enzyme_ > 0) {
      const int r = continuation(t);
      if (r <= 0) return r;
    }
    return keywords(t);
  }

  // Several sections can be open at once (REACTION stays open beside DISEASE and COMMENT), so one
  // token may land in several fields. Each stop-word list names the keywords that may follow its
  // section.
  int continuation(const std::string& t) {
    EnzymeEntry& e = entry();
    auto& F = IgnoreWarningFlags;
    bool ok = true;
    if (open_[sPATHWAY] && !hasAny(t, {"GENES", "DBLINKS"}))
      ok = newItem(e.PATHWAY, counter_[sPATHWAY], t, "ENZYME->PATHWAY[PENZYMECONST]");
    if (ok && open_[sGENES] && !has(t, "DISEASE")) {
      // A token with ':' starts a new gene item, and its first three characters become an organism
      // code. Any other token extends the current item after a blank.
      if (has(t, ":")) {
        ok = newItem(e.GENES, counter_[sGENES], t, "ENZYME->GENES[PENZYMECONST]");
        if (ok) ok = addOrganism(t.substr(0, 3), true);
      } else {
        ok = append(e.GENES[counter_[sGENES]], " ", t, &F.IgnoreEnzymeOverrun1, "ENZYME->GENES");
      }
    }
    if (ok && open_[sDISEASE] && !has(t, "MOTIF"))
      ok = append(e.DESEASE, has(t, ":") ? " ; " : " ", t, &F.IgnoreEnzymeOverrun2, "ENZYME->DESEASE");
    if (ok && open_[sMOTIF] && !hasAny(t, {"STRUCTURES", "DBLINKS"})) {
      if (has(t, ":"))
        ok = newItem(e.MOTIF, counter_[sMOTIF], t, "ENZYME->MOTIF[PENZYMECONST]");
      else
        ok = append(e.MOTIF[counter_[sMOTIF]], "", t, &F.IgnoreEnzymeOverrun1, "ENZYME->MOTIF");
    }
    if (ok && open_[sSTRUCTURES] && !has(t, "DBLINKS"))
      ok = newItem(e.STRUCTURES, counter_[sSTRUCTURES], t, "ENZYME->STRUCTURES[PENZYMECONST]");
    if (ok && open_[sREACTION] && !has(t, "SUBSTRATE"))
      ok = appendDollar(e.REACTION, " ", t, &F.IgnoreEnzymeOverrun2, "ENZYME->REACTION");
    if (ok && open_[sCOMMENT] && !has(t, "PATHWAY"))
      ok = appendDollar(e.COMMENT, " ", t, &F.IgnoreEnzymeOverrun2, "ENZYME->COMMENT");
    // A '$' token extends the last compound's name. Any other token adds a compound, and a full
    // table ends the read with -1.
    for (auto [s, coefficient] : {std::pair{sSUBSTRATE, -1}, std::pair{sPRODUCT, 1}}) {
      if (!ok || !open_[s]) continue;
      const bool stop = s == sSUBSTRATE
                            ? hasAny(t, {"PRODUCT", "DBLINKS", "COMMENT", "STRUCTURES", "COFACTOR"})
                            : hasAny(t, {"COFACTOR", "GENES", "COMMENT", "STRUCTURES", "MOTIF", "DISEASE",
                                         "PATHWAY", "DBLINKS"});
      if (stop) continue;
      if (!t.empty() && t[0] == '$' && compound_ > 0) {
        ok = append(db_->CompoundName[compound_], "", t.substr(1), &F.IgnoreEnzymeOverrun1,
                    "ENZYME->CompoundName");
      } else {
        const int r = newCompound(t, coefficient);
        if (r < 0) return -1;
      }
    }
    if (ok && open_[sSYSNAME] && !has(t, "REACTION"))
      ok = appendDollar(e.SYSNAME, " ; ", t, &F.IgnoreEnzymeOverrun1, "ENZYME->SYSNAME");
    if (ok && open_[sNAME] && !has(t, "CLASS"))
      ok = appendDollar(e.NAME1, " ; ", t, &F.IgnoreEnzymeOverrun1, "ENZYME->NAME1");
    if (ok && open_[sCLASS] && !has(t, "SYSNAME"))
      ok = append(e.CLASS, " ; ", t, &F.IgnoreEnzymeOverrun2, "ENZYME->CLASS");
    if (ok && open_[sCOFACTOR] && !has(t, "COMMENT"))
      ok = append(e.COFACTOR, " ; ", t, &F.IgnoreEnzymeOverrun2, "ENZYME->COFACTOR");
    return ok ? 1 : -1;
  }

  // v is the keyword line's value from column 12; ENTRY uses column 15 and SYSNAME column 11. The
  // tests are independent, so a token holding several keywords runs each matching rule, and the
  // last section opened stays open.
  int keywords(const std::string& t) {
    const std::string v = from(t, 12);
    if (has(t, "DBLINKS")) closeAll();
    if (has(t, "ENTRY")) {
      closeAll();
      // A full entry table returns -1, so ImportEnzymeDB shows the dimension message.
      if (db_->EnzymeCount >= dim_) return -1;
      enzyme_ = ++db_->EnzymeCount;
      // Zeroing also clears OrganismCount and every list, because a slot may hold an entry from an
      // earlier import.
      std::memset(&entry(), 0, sizeof(EnzymeEntry));
      CopyToField(entry().ENTRY, from(t, 15).c_str());
      for (int s = 0; s < kSectionCount; ++s) counter_[s] = 0;
      compound_ = 0;
      if (importHooks.showProgressText) importHooks.showProgressText(entry().ENTRY);
      // Pending events run once per record, so Stop can clear runActive. -2 then ends the read
      // without a message.
      Host().processPendingMessages();
      if (importHooks.runActive && !importHooks.runActive()) return -2;
    }
    // Records before the first entry have no enzyme to belong to.
    if (enzyme_ == 0) return 1;
    EnzymeEntry& e = entry();
    if (has(t, "GENES")) {
      openOnly(sGENES);
      counter_[sGENES] = 1;
      CopyToField(e.GENES[1], v.c_str());
      addOrganism(v.substr(0, std::min<std::size_t>(3, v.size())), false);
    }
    // DISEASE and COMMENT leave REACTION open or closed as it was, so reaction text can continue
    // alongside them.
    auto keepReaction = [&](Section s) {
      const bool reaction = open_[sREACTION];
      openOnly(s);
      open_[sREACTION] = reaction;
    };
    if (has(t, "DISEASE")) {
      keepReaction(sDISEASE);
      CopyToField(e.DESEASE, v.c_str());
    }
    if (has(t, "CLASS")) {
      openOnly(sCLASS);
      CopyToField(e.CLASS, v.c_str());
    }
    if (has(t, "NAME") && !has(t, "SYSNAME")) {
      openOnly(sNAME);
      CopyToField(e.NAME1, v.c_str());
    }
    if (has(t, "SYSNAME")) {
      openOnly(sSYSNAME);
      CopyToField(e.SYSNAME, from(t, 11).c_str());
    }
    if (has(t, "SUBSTRATE")) {
      openOnly(sSUBSTRATE);
      if (newCompound(v, -1) < 0) return -1;
    }
    if (has(t, "PRODUCT")) {
      openOnly(sPRODUCT);
      if (newCompound(v, 1) < 0) return -1;
    }
    if (has(t, "COMMENT")) {
      keepReaction(sCOMMENT);
      CopyToField(e.COMMENT, v.c_str());
    }
    if (has(t, "REACTION")) {
      openOnly(sREACTION);
      CopyToField(e.REACTION, v.c_str());
    }
    // PATHWAY and MOTIF start their lists at slot 1 with the keyword line's value.
    for (auto [word, s, list] :
         {std::tuple{"PATHWAY", sPATHWAY, e.PATHWAY}, std::tuple{"MOTIF", sMOTIF, e.MOTIF}}) {
      if (!has(t, word)) continue;
      openOnly(s);
      counter_[s] = 1;
      CopyToField(list[1], v.c_str());
    }
    if (has(t, "COFACTOR")) {
      openOnly(sCOFACTOR);
      CopyToField(e.COFACTOR, v.c_str());
    }
    if (has(t, "STRUCTURES")) {
      openOnly(sSTRUCTURES);
      counter_[sSTRUCTURES] = 1;
      CopyToField(e.STRUCTURES[1], v.c_str());
    }
    return 1;
  }

  // The quick list keeps only EC numbers, names and systematic names.
  int handleQuick(const std::string& t) {
    auto joined = [&](std::string& text) {
      if (!t.empty() && t[0] == '$')
        text += t.substr(1);
      else
        text += " ; " + t;
    };
    if (node_ && open_[sSYSNAME] && !has(t, "REACTION")) joined(node_->SysName);
    if (node_ && open_[sNAME] && !has(t, "CLASS")) joined(node_->Name);
    if (has(t, "DBLINKS")) closeAll();
    if (has(t, "ENTRY")) {
      closeAll();
      try {
        QENZYME.emplace_back();
      } catch (const std::bad_alloc&) {
        ErrorBox(kEnzymeNodeText);
        return -1;
      }
      node_ = &QENZYME.back();
      // The EC number is cut to at most kNameSize - 1 characters, the same limit the Name fields
      // have.
      node_->EC = from(t, 15).substr(0, kNameSize - 1);
    }
    static const std::pair<const char*, Section> others[] = {
        {"GENES", sGENES},     {"DISEASE", sDISEASE},   {"CLASS", sCLASS},          {"SUBSTRATE", sSUBSTRATE},
        {"PRODUCT", sPRODUCT}, {"COMMENT", sCOMMENT},   {"REACTION", sREACTION},    {"PATHWAY", sPATHWAY},
        {"MOTIF", sMOTIF},     {"COFACTOR", sCOFACTOR}, {"STRUCTURES", sSTRUCTURES}};
    // Every other keyword opens its own section, which closes NAME and SYSNAME so that later
    // tokens stop joining them.
    for (const auto& [word, s] : others)
      if (has(t, word)) openOnly(s);
    if (node_ && has(t, "NAME") && !has(t, "SYSNAME")) {
      openOnly(sNAME);
      node_->Name = from(t, 12);
    }
    if (node_ && has(t, "SYSNAME")) {
      openOnly(sSYSNAME);
      node_->SysName = from(t, 11);
    }
    return 1;
  }
};

}  // namespace

ENZYME* EnzymeDB() {
  // Only a block made with this layout is read as one.
  return EnzymeStore && EnzymeMatrix ? static_cast<ENZYME*>(EnzymeStore) : nullptr;
}

void InstallEnzymeStoreLayout() {
  EnzymeStoreHooks hooks;
  hooks.create = createBlock;
  hooks.destroy = destroyBlock;
  SetEnzymeStoreHooks(hooks);
}

int EnzymeDimension() {
  // For example, MaxEnzymeDim 5000, EnzymeMatrixDim 3000 and kMaxDimension 2000 give 2000. A
  // negative option gives 0.
  return std::clamp(std::min(StoreOptions.MaxEnzymeDim, EnzymeMatrixDim), 0, kMaxDimension);
}

int EnzymeCoefficient(int e, int c) {
  // The bounds are the matrix's own dimension, not EnzymeDimension.
  if (!EnzymeMatrix || e < 1 || c < 1 || e > EnzymeMatrixDim || c > EnzymeMatrixDim) return 0;
  return EnzymeMatrix[e][c];
}

std::string EnzymeDBFilePath() {
  return EnzymeDBFilePathOverride.empty() ? ResolveDataFile("enzyme.db") : EnzymeDBFilePathOverride;
}

void SetEnzymeImportHooks(const EnzymeImportHooks& hooks) {
  importHooks = hooks;
}

bool OpenEnzymeFile() {
  // Any file left open by an earlier read is closed first, so only one is open.
  CloseEnzymeDBFile();
  EnzymeDBFile = OpenRegularFileForReading(EnzymeDBFilePath(), "rb");
  return EnzymeDBFile != nullptr;
}

void EnzymeDBLoad() {
  if (EnzymeDBLoaded) return;
  InstallEnzymeStoreLayout();
  // On failure the store is freed and EnzymeDBLoaded stays 0, so the next call tries again.
  if (AllocateEnzymeStore() != 1 || !EnzymeDB()) {
    FreeEnzymeStore();
    ErrorBox(kEnzymeDbAllocationText);
    return;
  }
  ImportEnzymeDB();
  EnzymeDBLoaded = 1;
}

void EnzymeDBReset() {
  if (EnzymeDBLoaded) FreeEnzymeStore();
  EnzymeDBLoaded = 0;
}

int ImportEnzymeDB() {
  LogPrintf("Velmora5 Report. Start process enzyme database %s\n", "enzyme.db");
  ENZYME* db = EnzymeDB();
  if (!db) return 1;
  const int dim = EnzymeDimension();
  // Counts, EC numbers and matrix rows 1..dim are cleared, so a repeated import starts empty.
  db->EnzymeCount = db->CompoundCount = db->CompressedEnzymes = db->CompressedCompounds = 0;
  for (int e = 1; e <= dim; ++e) {
    db->Enzyme[e].ENTRY[0] = '\0';
    for (int c = 1; c <= dim; ++c) EnzymeMatrix[e][c] = 0;
  }
  if (!OpenEnzymeFile()) {
    ShowMessage(kEnzymeDbNotOpenedText, kQuickEnzymeDbCaption, MsgIcon::Information);
    LogPrintf("EnzymeDB file could not be opened: %s\n", EnzymeDBFilePath().c_str());
    return 1;
  }
  EnzymeReader reader(false);
  int result;
  // The loop ends at the end of file (0) or on a stop or failure (negative).
  while ((result = reader.next()) > 0) {
  }
  if (result == -1)
    ShowMessage(FormatText(kEnzymeDimensionExceededFormat, dim), kEnzymeDbCaption, MsgIcon::Information);
  CloseEnzymeDBFile();
  // The final merge covers every enzyme, the last one included.
  reader.compressAdded(db->EnzymeCount);
  LogPrintf("Enzyme Ligand DB contains %d compounds and %d reactions\nEnd of Velmora Report\n",
            db->CompoundCount, db->EnzymeCount);
  return 1;
}

// ---- Quick list -----------------------------------------------------------------------------------

void EnzymeDBQuickLoad() {
  if (QuickEnzymeListLoaded) return;
  EnzymeDBQuickReset();
  EnzymeDBQuickParse();
  // The flag is set even when the file could not be opened, so later calls do not read it again.
  QuickEnzymeListLoaded = 1;
}

void EnzymeDBQuickReset() {
  QENZYME.clear();
}

int EnzymeDBQuickParse() {
  if (!OpenEnzymeFile()) {
    ShowMessage(kEnzymeDbNotOpenedText, kQuickEnzymeDbCaption, MsgIcon::Information);
    LogPrintf("EnzymeDB file could not be opened: %s\n", EnzymeDBFilePath().c_str());
    return 1;
  }
  EnzymeReader reader(true);
  int result;
  while ((result = reader.next()) > 0) {
  }
  if (result == -1) ShowMessage(kEnzymeDbMemoryText, kQuickEnzymeDbCaption, MsgIcon::Information);
  CloseEnzymeDBFile();
  return 1;
}

void EnzymeDBQuickReport() {
  LogPrintf("Enzyme database: enzymes in total %d\n", static_cast<int>(QENZYME.size()));
  for (const QuickEnzyme& q : QENZYME) {
    LogPrintf("EC\t\t%s\n", q.EC.c_str());
    LogPrintf("Name\t\t%s\n", q.Name.c_str());
    LogPrintf("SysName\t%s\n", q.SysName.c_str());
    LogPrintf("\n");
  }
}

void EnzymeDBQuickFree() {
  QENZYME.clear();
  // clear alone keeps the capacity; shrink_to_fit asks for it to be released.
  QENZYME.shrink_to_fit();
}

const QuickEnzyme* FindQuickEnzyme(const char* text) {
  if (!QuickEnzymeListLoaded) EnzymeDBQuickLoad();
  if (!text) return nullptr;
  for (const QuickEnzyme& q : QENZYME)
    if (CompareNoCase(q.EC.c_str(), text) == 0) return &q;
  return nullptr;
}

const char* QuickEnzymeName(const char* text) {
  const QuickEnzyme* q = FindQuickEnzyme(text);
  // The returned pointer stays valid only while QENZYME is not changed.
  return q ? q->Name.c_str() : nullptr;
}
