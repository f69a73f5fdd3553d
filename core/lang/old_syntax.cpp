// The old statement syntax rewritten into the current one.
#include "core/lang/model_language.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"

void ConvertOldStatementSyntax(std::string_view text, int target) {
  ModelStore& store = Store();
  // Without an allocated store there are no text slots to write, so nothing is converted.
  if (!store.allocated()) return;
  const std::string converted = ConvertOldStatementSyntax(text);
  // Target 1 writes the right-hand-side slots and any other value the initial-value slots; slot 8
  // of the chosen kind gets the same text as slot 1.
  const int first = target == 1 ? RhsSlot(1) : IniSlot(1);
  const int spare = target == 1 ? RhsSlot(8) : IniSlot(8);
  CopyToField(store.text(first), kTextSlotSize, converted.c_str());  // cut at the slot's capacity
  CopyToField(store.text(spare), kTextSlotSize, converted.c_str());
}

std::string ConvertOldStatementSyntax(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 4);
  bool semicolonOnLine = false;
  const std::size_t n = text.size();
  auto lineEndAt = [&](std::size_t i) {
    return i < n && (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n'));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == ';') {
      semicolonOnLine = true;
      // n - i - 1 counts the characters after the ';', and the lookahead reads i + 1 and i + 2
      // only when at least two remain; otherwise ';//' is written.
      const bool twoMore = n - i - 1 >= 2;
      if (twoMore && (lineEndAt(i + 1) || (text[i + 1] == '/' && text[i + 2] == '/')))
        out += ';';
      else
        out += ";//";  // the rest of the line becomes a comment
    } else if (lineEndAt(i)) {
      if (!semicolonOnLine) out += ';';  // ends a statement written without ";"
      semicolonOnLine = false;
      // For a CRLF pair the '\r' is copied and i++ steps over its '\n', which is then written once
      // below, so the pair is not handled as two line ends.
      if (c == '\r') out += text[i++];
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}
