#include "platform/text_encoding.h"

namespace {

// Length of the UTF-8 sequence starting at bytes[i], or 0 when none is valid there. Overlong forms,
// surrogates and values above U+10FFFF are invalid.
size_t utf8SequenceLength(std::string_view bytes, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

QString DecodeText(std::string_view bytes, TextEncoding encoding) {
  const auto size = static_cast<qsizetype>(bytes.size());
  return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes.data(), size)
                                        : QString::fromLatin1(bytes.data(), size);
}

QString DecodeText(std::string_view bytes) {
  return DecodeText(bytes, DetectTextEncoding(bytes));
}

std::optional<std::string> EncodeText(const QString& text, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  for (const QChar c : text)
    if (c.unicode() > 0xFF) return std::nullopt;
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

size_t TruncatedLength(std::string_view bytes, size_t capacity) {
  if (bytes.size() <= capacity) return bytes.size();
  if (!IsValidUtf8(bytes)) return capacity;
  // Step back over continuation bytes to the start of the sequence the cut falls in.
  size_t cut = capacity;
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}
