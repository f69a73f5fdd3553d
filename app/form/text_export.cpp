#include "app/form/text_export.h"

#include <cstdint>
#include <cstdio>

#include "core/util/file_helpers.h"
#include "platform/paths.h"
#include "platform/safe_save.h"

TextFileTarget SaveToFileTarget(const std::string& chosen, TextFileFilter filter) {
  switch (filter) {
    case TextFileFilter::Rtf:
      return {ReplaceExtension(chosen, 1, ".txt", ".rtf"), true};
    case TextFileFilter::Text:
      return {ReplaceExtension(chosen, 1, ".rtf", ".txt"), false};
    case TextFileFilter::All:
      break;
  }
  // Under All the name stays as typed, and only its extension decides the format.
  return {chosen, PathHasExtension(chosen, ".rtf")};
}

namespace {
// The next code point of UTF-8 text (a stray byte stands for itself).
unsigned NextCodePoint(const std::string& text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead < 0x80 || extra == 0) return lead;
  // The lead byte keeps only its payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
  // four. For example "é" (C3 A9) gives (0x03 << 6) | 0x29 = 0xE9.
  unsigned code = lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    // A missing or wrong continuation byte makes the lead byte stand for itself, and any
    // continuation bytes read before it are dropped.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return lead;
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return code;
}
}  // namespace

std::string TextToRtf(const std::string& text) {
  // \fs20 counts in half-points, so the text is 10 point.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\n\\f0\\fs20 ";
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // The \r of a \r\n pair is skipped so the pair gives one \par, while a lone \r still ends a
    // line.
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      ++at;
      continue;
    }
    if (c == '\n' || c == '\r') {
      rtf += "\\par\n";
      ++at;
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') {
      rtf += '\\';
      rtf += c;
      ++at;
      continue;
    }
    if (c == '\t') {
      rtf += "\\tab ";
      ++at;
      continue;
    }
    const unsigned code = NextCodePoint(text, at);
    if (code < 0x80) {
      rtf += static_cast<char>(code);
    } else if (code <= 0xFFFF) {
      rtf += "\\u" + std::to_string(static_cast<int16_t>(code)) + "?";
    } else {
      // Outside the basic plane: a surrogate pair.
      const unsigned v = code - 0x10000;
      rtf += "\\u" + std::to_string(static_cast<int16_t>(0xD800 + (v >> 10))) + "?";
      rtf += "\\u" + std::to_string(static_cast<int16_t>(0xDC00 + (v & 0x3FF))) + "?";
    }
  }
  rtf += "\\par\n}\n";
  return rtf;
}

bool WriteTextFile(const TextFileTarget& target, const std::string& text) {
  return SafeSaveBytes(target.path, target.rtf ? TextToRtf(text) : text);
}
