// The model file reader: the layout's entries (model_file_items.h) for every version of the format,
// with every count bounded by the store, then the "Model data" block, the tail and the verdict.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/store/message_log.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_file_items.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/store/text_scanner.h"
#include "core/util/dimension_checks.h"
#include "platform/dialogs.h"
#include "platform/read_file.h"

namespace {

// The outcome of the latest ReadModelFile call, reset at its start and reported by
// LastModelReadVerdict and LastModelReadAdjustments.
ModelReadVerdict lastVerdict = ModelReadVerdict::NotRead;
int lastAdjustments = 0;
// With no converter set, texts of files before version 7 are kept as read.
OldSyntaxConverter oldSyntaxConverter = nullptr;

}  // namespace

// Each call counts once toward `adjustments`; after the read, ReadModelFile shows one error box
// when the count is above zero.
void ModelReader::adjust(const std::string& what) {
  ++adjustments;
  std::string line = "WARNING: " + what + "\n";
  log_message(line.c_str());
}

// CopyToField reports whether the value fit; a value that fit but was `longer` (readLineValue
// stopped at its limit) is still logged as cut. The log shows a prefix limited by FieldCutLength
// to 41, with "..." when the value went on.
void ModelReader::toField(char* field, std::size_t capacity, const std::string& value, bool longer) {
  if (CopyToField(field, capacity, value.c_str()) && !longer) return;
  const std::string shown = value.substr(0, FieldCutLength(value.c_str(), value.size(), 41));
  adjust("the name \"" + shown + (value.size() > shown.size() ? "..." : "") + "\" is longer than " +
         std::to_string(capacity - 1) + " characters and has been cut");
}

void ModelReader::rateLaw(char (&field)[kNameSize], const std::string& formula, const std::string& where,
                          bool longer) {
  // A std::string can hold NUL bytes from the piece reader; copying it as a C string would stop at
  // the first one without notice.
  const std::size_t at = formula.find('\0');
  if (at == std::string::npos) {
    toField(field, kNameSize, formula, longer);
    return;
  }
  // The field is emptied, so a refused law leaves no partial formula. A NUL at index 4 of the
  // formula is reported as position 5.
  field[0] = '\0';
  std::string shown = formula.substr(0, 60);
  for (char& c : shown)
    if (c == '\0') c = '?';
  adjust(where + " \"" + shown + (formula.size() > shown.size() ? "..." : "") +
         "\" holds a NUL byte at position " + std::to_string(at + 1) + " and has been refused");
}

// All four counts are zeroed first, so any early return leaves zeros. n1 and n2 are the counts
// after boundedCount; fileN1 and fileN2 keep the file's own counts, with negatives raised to 0, so
// the caller can still read past the entries the store does not take.
void ModelReader::blockCounts(int32_t& n1, int32_t& n2, const char* name, int& fileN1, int& fileN2) {
  n1 = n2 = 0;
  fileN1 = fileN2 = 0;
  if (!skip()) return;
  if (!in_.readInt(fileN1)) return;
  // If the second count does not parse, fileN2 stays 0.
  in_.readInt(fileN2);
  n1 = boundedCount(fileN1, (std::string(name) + "->N1").c_str());
  n2 = boundedCount(fileN2, (std::string(name) + "->N2").c_str());
  fileN1 = std::max(fileN1, 0);
  fileN2 = std::max(fileN2, 0);
}

// A negative count is logged and read as 0; any other count is handed to CheckMaxDimensionValue
// against dimensionLimit.
int ModelReader::boundedCount(int value, const char* name) {
  if (value < 0) {
    adjust(std::string(name) + " (" + std::to_string(value) + ") is negative and has been read as 0");
    return 0;
  }
  int max = dimensionLimit();
  CheckMaxDimensionValue(value, max, name);
  return value;
}

// The preference is first clamped to kMinDimension..kMaxDimension and then cannot exceed the
// store's networkDim, so a limit from the preferences never reaches past what the store holds.
int ModelReader::dimensionLimit() const {
  int preference = std::clamp(StoreOptions.MaxNetworkDim, kMinDimension, kMaxDimension);
  return std::min(preference, Store().networkDim);
}

// In a blank store a slot not yet written is already empty, so its first byte is left untouched
// (and its page with it). Clearing the bit makes textsKnownEmpty count the slot as empty until
// something is appended.
void ModelReader::emptyText(int slot) {
  if (!blankStore || written_.test(static_cast<std::size_t>(slot))) Store().text(slot)[0] = '\0';
  written_.reset(static_cast<std::size_t>(slot));
}

// In a blank store an unwritten slot has length 0 without its memory being read; otherwise strnlen
// stops at kTextSlotSize even when there is no terminator.
std::size_t ModelReader::textLength(int slot) const {
  if (blankStore && !written_.test(static_cast<std::size_t>(slot))) return 0;
  return strnlen(Store().text(slot), kTextSlotSize);
}

void ModelReader::appendToSlot(int slot, std::size_t& length, const std::string& piece, const char* what,
                               bool& cut) {
  // Once a text has been cut, later pieces are dropped, so each text logs its cut only once.
  if (cut) return;
  written_.set(static_cast<std::size_t>(slot));
  char* text = Store().text(slot);
  // The strict < leaves room for the terminator: with kTextSlotSize 10, length 6 and a 3-byte
  // piece, 9 < 10, the piece fits and the NUL lands at index 9.
  if (length + piece.size() < static_cast<std::size_t>(kTextSlotSize)) {
    std::memcpy(text + length, piece.data(), piece.size());
    length += piece.size();
    text[length] = '\0';
    return;
  }
  std::size_t room = FieldCutLength(piece.c_str(), piece.size(), kTextSlotSize - length);
  std::memcpy(text + length, piece.data(), room);
  length += room;
  text[length] = '\0';
  cut = true;
  adjust(std::string(what) + " is longer than " + std::to_string(kTextSlotSize - 1) +
         " characters and has been cut");
}

// Appends to what the slot already holds. The piece that ends at the closing '#' is not appended,
// which drops any text before that '#' on its line; an empty piece means the file has ended.
void ModelReader::text(int slot, const char* what) {
  bool cut = false;
  bool lineStart = true;
  std::size_t length = textLength(slot);
  std::string piece;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (in_.pieceEndedAtMark() || piece.empty()) return;  // the closing '#', or the end of the file
    // Only empty lines are dropped; a line that arrives in several pieces keeps its line end.
    if (!(lineStart && piece[0] == '\n')) appendToSlot(slot, length, piece, what, cut);
    // A line longer than kTextPieceSize arrives in several pieces; only a piece that starts a new
    // line with '\n' is an empty line to drop.
    lineStart = piece.back() == '\n';
  }
}

// Comments of version 8 and later end only at "#vlm#" and may hold '#'.
void ModelReader::comment(int slot, const char* what) {
  // Before version 8, a comment ends at its first '#', just like any other text.
  if (!v8) {
    text(slot, what);
    return;
  }
  bool cut = false;
  bool lineStart = true;
  std::size_t length = textLength(slot);
  std::string piece;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (!in_.pieceEndedAtMark()) {
      if (piece.empty()) return;  // the end of the file
      if (!(lineStart && piece[0] == '\n')) appendToSlot(slot, length, piece, what, cut);
      lineStart = piece.back() == '\n';
      continue;
    }
    // A '#': what stands before it on its line belongs to the comment; "vlm" and another '#' after
    // it end the comment.
    appendToSlot(slot, length, piece, what, cut);
    // After a '#', the next piece decides: ending at a '#' and starting with "vlm" closes the
    // comment, and otherwise the '#' is restored as text. For "a#b#vlm#" the slot gets "a", then
    // "#b", then the comment stops and holds "a#b". Only three characters are compared, so "vlmx"
    // before a '#' ends it too.
    for (;;) {
      in_.readTextPiece(piece, kTextPieceSize);
      bool atMark = in_.pieceEndedAtMark();
      if (atMark && piece.compare(0, 3, "vlm") == 0) return;
      appendToSlot(slot, length, "#", what, cut);
      if (atMark) {
        appendToSlot(slot, length, piece, what, cut);
        continue;
      }
      if (piece.empty()) return;
      appendToSlot(slot, length, piece, what, cut);
      lineStart = piece.back() == '\n';
      break;
    }
  }
}

// The fields are set one by one, so a parse failure leaves the earlier fields updated and the
// later ones as they were.
bool ModelReader::constraint(FluxConstraint& k) {
  if (!skip()) return false;
  int flag;
  double value;
  if (!in_.readInt(flag)) return false;
  k.UseEqual = flag;
  if (!in_.readDouble(value)) return false;
  k.Equal = value;
  if (!in_.readInt(flag)) return false;
  k.UseLower = flag;
  if (!in_.readDouble(value)) return false;
  k.Lower = value;
  if (!in_.readInt(flag)) return false;
  k.UseUpper = flag;
  if (!in_.readDouble(value)) return false;
  k.Upper = value;
  return true;
}

// A law's formula, written on the line after its '#': read as a text, without the line end.
std::string ModelReader::formulaText() {
  std::string formula;
  bool lineStart = true;
  std::string piece;
  // With no '#' left, the formula is empty and nothing is ungot.
  if (!skip()) return formula;
  for (;;) {
    in_.readTextPiece(piece, kTextPieceSize);
    if (in_.pieceEndedAtMark() || piece.empty()) break;
    if (!(lineStart && piece[0] == '\n')) formula += piece;
    lineStart = piece.back() == '\n';
  }
  // The '#' that ended the formula introduces the regulator count.
  in_.unget('#');
  while (!formula.empty() && formula.back() == '\n') formula.pop_back();
  return formula;
}

namespace {

// A file whose last skip reached the end counts as a premature end, and is logged as one, only
// from version 6 on; older files that end early get EndedEarly without a message. Any text left
// other than white space gives TrailingData.
void verdict(const ModelReader& r, TextScanner& rest, bool lastSkipHitEnd) {
  if (lastSkipHitEnd) {
    if (r.v6) {
      log_message("WARNING: Premature end of VMR file\n");
      lastVerdict = ModelReadVerdict::PrematureEnd;
    } else {
      lastVerdict = ModelReadVerdict::EndedEarly;
    }
  } else if (!rest.onlyWhiteSpaceLeft()) {
    log_message("ERROR: End of VMR file has not been reached\n");
    lastVerdict = ModelReadVerdict::TrailingData;
  } else {
    log_message("VMR file has been read successfully\n");
    lastVerdict = ModelReadVerdict::Success;
  }
}

void finish(ModelReader& r) {
  ModelStore& s = Store();
  // Files before version 7 have their RHS and INI texts of slot 1 converted when a converter is
  // set. Marking both slots as written keeps textsKnownEmpty from treating the converted texts as
  // empty.
  if (!r.v7 && oldSyntaxConverter) {
    // The converted texts go to slot 1 and to the spare slot 8.
    for (auto [first, spare] : {std::pair{RhsSlot(1), RhsSlot(8)}, std::pair{IniSlot(1), IniSlot(8)}}) {
      std::string converted = oldSyntaxConverter(s.text(first));
      if (!CopyToField(s.text(first), kTextSlotSize, converted.c_str()))
        r.adjust("a converted old-syntax text has been cut to the model text's capacity");
      // The spare slot has the same capacity, so a cut here matches the one already logged for the
      // first slot.
      CopyToField(s.text(spare), kTextSlotSize, converted.c_str());
      r.noteTextWritten(first);
      r.noteTextWritten(spare);
    }
  }

  // A file that ended early holds neither the block nor the sections after it.
  if (r.v9 && !r.atEnd()) {
    // From here on the FILE is read directly, first by loadModelDataBlock and then by fresh
    // scanners, so the main scanner is synced to the file beforehand.
    r.in_.syncToFile();
    ModelData().loadModelDataBlock(r.file_);
    TextScanner tail(r.file_);
    Plot3DSettingsRecord& p = Plot3DSettings;
    std::string word;
    // The results of the tail's reads are ignored: a value that does not parse leaves its Plot3D
    // field as it was.
    auto readInt = [&](int& field) { tail.readInt(field); };
    auto readReal = [&](double& field) { tail.readDouble(field); };
    auto readWord = [&](char* field, std::size_t capacity) {
      if (tail.readWord(word)) r.toField(field, capacity, word);
    };
    readInt(p.OdeQuality);
    readInt(p.OdeDivisions);
    readWord(p.OdeVariable, sizeof p.OdeVariable);
    readReal(p.OdeMaximum);
    readReal(p.OdeMinimum);
    readInt(p.ImplicitDivisions);
    readInt(p.ImplicitQuality);
    readWord(p.ImplicitVariable, sizeof p.ImplicitVariable);
    readReal(p.ImplicitValue);
    // Version 10 adds the element sections and the closing marker kEndMarker after the Plot3D
    // values.
    if (r.v10) {
      // The sections start on the line after the last value.
      tail.skipLine();
      tail.syncToFile();
      ModelData().readElementSections(r.file_);
      TextScanner marker(r.file_);
      // A missing or wrong marker sets BadEndMarker and returns before verdict, so no success
      // message is logged.
      if (!marker.readWord(word) || word != kEndMarker) {
        log_message("WARNING: VMR10 bad file\n");
        lastVerdict = ModelReadVerdict::BadEndMarker;
        return;
      }
      verdict(r, marker, false);
      return;
    }
    verdict(r, tail, false);
    return;
  }
  // For files before version 9, or ones that ended early, the verdict rests on the main scanner
  // and whether its last skip reached the end.
  verdict(r, r.in_, r.atEnd());
}

// The layout's entries in turn; false when the header was refused.
bool readLayout(ModelReader& r) {
  // The layout is built afresh for this store. The results of item reads are ignored; only a
  // section can stop the read (older versions) or refuse the file.
  for (const ModelFileEntry& entry : ModelFileLayout()) {
    if (const auto* item = std::get_if<ModelFileItem>(&entry)) {
      ReadItem(r, *item);
      continue;
    }
    const ReadStep step = std::get<ModelFileSection>(entry).read(r);
    if (step == ReadStep::Refuse) return false;
    if (step == ReadStep::Stop) break;
  }
  return true;
}

}  // namespace

ModelReadVerdict LastModelReadVerdict() {
  return lastVerdict;
}
int LastModelReadAdjustments() {
  return lastAdjustments;
}
void SetOldSyntaxConverter(OldSyntaxConverter converter) {
  oldSyntaxConverter = converter;
}

// Returns 1 when the file was read, 0 when it could not be opened or its header was refused. The
// file is opened only when the store is allocated.
int ReadModelFile(StoreContents contents) {
  lastVerdict = ModelReadVerdict::NotRead;
  lastAdjustments = 0;
  ModelContext = 1;
  ModelStore& s = Store();
  FILE* file = s.allocated() ? OpenRegularFileForReading(ModelFilePath, "r") : nullptr;
  if (!file) {
    ShowMessage(ModelFilePath, kModelFileUnreadableCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 0;
  }
  // Holds the C locale while the file is parsed, so numbers are read with '.' as the decimal point
  // whatever the user's locale is.
  ScopedCLocale cLocale;
  ModelReader reader(file);
  reader.blankStore = contents == StoreContents::Blank;
  // text() appends, so the fit-conditions slot is emptied before the read; in a blank store this
  // touches nothing.
  reader.emptyText(kFitConditionsSlot);
  // A refused header returns before finish, so the verdict stays NotRead and the adjustment count
  // 0.
  if (!readLayout(reader)) {
    std::fclose(file);
    return 0;
  }
  finish(reader);
  std::fclose(file);
  lastAdjustments = reader.adjustments;
  // Slots that are known to be empty are passed on so that the temp files need not read them.
  WriteModelTextTempFiles(reader.textsKnownEmpty());
  // PATH counts still zero after the read take the head's rows and columns.
  if (s.PATH->N1 == 0) s.PATH->N1 = reader.rows;
  if (s.PATH->N2 == 0) s.PATH->N2 = reader.columns;
  if (reader.adjustments > 0) ErrorBox(kModelValuesCutText);
  return 1;
}

int ImportRhsAndIvFromModelFile() {
  FILE* file = OpenRegularFileForReading(ImportModelPath, "r");
  if (!file) {
    ShowMessage(ImportModelPath, kImportFileUnreadableCaption, MsgIcon::None, MsgOk | MsgCancel);
    return 0;
  }
  ModelStore& s = Store();
  if (!s.allocated()) {
    std::fclose(file);
    return 0;
  }
  TextScanner in(file);
  bool found = in.skipTo('&');
  for (int i = 0; i < 12 && found; ++i) found = in.skipTo('#');
  if (!found) {
    std::fclose(file);
    std::string text = ImportModelPath + kNothingToImportTextEnd;
    ErrorBox(text.c_str());
    return 0;
  }
  // ModelContext is clamped to 0..kModelContextCount-1 before it picks the slots.
  const int context = std::clamp(ModelContext, 0, kModelContextCount - 1);
  const int slots[2] = {RhsSlot(context), IniSlot(context)};
  std::string added[2];
  for (std::string& text : added) {
    text = "\n/*\n";
    bool lineStart = true;
    std::string piece;
    for (;;) {
      in.readTextPiece(piece, kTextPieceSize);
      if (in.pieceEndedAtMark() || piece.empty()) break;
      if (!(lineStart && piece[0] == '\n')) text += piece;
      lineStart = piece.back() == '\n';
    }
    text += "\n*/\n";
  }
  // Both texts or neither: a refused import leaves the model's texts as they were.
  for (int i = 0; i < 2; ++i) {
    const std::size_t length = strnlen(s.text(slots[i]), kTextSlotSize);
    // >= keeps a byte for the terminator: a slot holding 1000 bytes with 23 added needs 1024
    // bytes, so a kTextSlotSize of 1024 refuses the import.
    if (length + added[i].size() >= static_cast<std::size_t>(kTextSlotSize)) {
      ShowMessage(kInitialDataBufferFull, kVelmoraMemory);
      std::fclose(file);
      return 0;
    }
  }
  for (int i = 0; i < 2; ++i) {
    char* target = s.text(slots[i]);
    std::size_t length = strnlen(target, kTextSlotSize);
    // size()+1 copies the terminator as well.
    std::memcpy(target + length, added[i].c_str(), added[i].size() + 1);
  }
  std::fclose(file);
  // Called with no known-empty set, as the imported texts now sit in the model's slots.
  WriteModelTextTempFiles();
  return 1;
}
