#pragma once
// Texts are bytes. A widget shows a text decoded as UTF-8, or as Latin-1 where it is not valid
// UTF-8; the choice is made per text and kept, so an edit goes back in the same encoding.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

enum class TextEncoding { Utf8, Latin1 };

bool IsValidUtf8(std::string_view bytes);

// Utf8 when the bytes are valid UTF-8 (plain ASCII included), else Latin1.
TextEncoding DetectTextEncoding(std::string_view bytes);

QString DecodeText(std::string_view bytes, TextEncoding encoding);
// Decodes with the encoding DetectTextEncoding chooses.
QString DecodeText(std::string_view bytes);

// The bytes of text in encoding; nothing when Latin-1 cannot hold one of its characters.
std::optional<std::string> EncodeText(const QString& text, TextEncoding encoding);

// The longest prefix of at most capacity bytes that does not end inside a UTF-8 sequence (for
// text that is valid UTF-8; other text is cut at capacity).
size_t TruncatedLength(std::string_view bytes, size_t capacity);
