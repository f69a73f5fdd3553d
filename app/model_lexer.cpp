/*
 * Styles the editor's text for the model language as a custom QScintilla lexer. The constructor
 * sets a color for each style, description names the styles, and styleText rescans the text from
 * offset zero up to the requested end on every call. The scan walks the UTF-8 bytes once and picks
 * a token kind from the first one or two bytes. It then measures the token and passes its length
 * and style to setStyling, so the styled runs follow each other without gaps after
 * startStyling(0).
 */
#include "app/model_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

#include <cstring>
#include <string_view>

namespace {
// Letters and the underscore may start a name; digits may only follow them.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// This is an exact, case-sensitive match against eight words, so "If" or "ifx" is styled as a
// Name.
bool IsKeyword(std::string_view word) {
  for (const char* k : {"do", "else", "for", "goto", "if", "return", "switch", "while"})
    if (word == k) return true;
  return false;
}
}  // namespace

ModelLexer::ModelLexer(QObject* parent) : QsciLexerCustom(parent) {
  setDefaultColor(Qt::black);
  setColor(QColor(0, 0, 128), Comment);  // navy
  setColor(Qt::darkBlue, Keyword);
  setColor(Qt::black, Name);
  setColor(QColor(128, 0, 128), Number);
  setColor(Qt::darkRed, Operator);
  setColor(Qt::darkGreen, SectionMark);
  setPaper(Qt::white);
}

// Any number outside the seven styles gets an empty string, which QScintilla reads as the end of
// the style list.
QString ModelLexer::description(int style) const {
  switch (style) {
    case Default:
      return "Default";
    case Comment:
      return "Comment";
    case Keyword:
      return "Keyword";
    case Name:
      return "Name";
    case Number:
      return "Number";
    case Operator:
      return "Operator";
    case SectionMark:
      return "Section mark";
  }
  return {};
}

// Block comments may span any number of lines, so the text is styled from its start.
void ModelLexer::styleText(int /*start*/, int end) {
  if (!editor()) return;
  const QByteArray bytes = editor()->text().toUtf8();
  const char* text = bytes.constData();
  // Positions count UTF-8 bytes and end is clipped to the byte count; a negative end gives zero,
  // so nothing is styled.
  const int size = std::min<int>(bytes.size(), std::max(end, 0));
  startStyling(0);
  int pos = 0;
  // put both styles the bytes and advances pos, so every branch must call it with a positive
  // length or the loop would never move on.
  auto put = [&](int length, Style style) {
    setStyling(length, style);
    pos += length;
  };
  auto blockEnd = [&](const char* close) {
    const char* found = std::strstr(text + pos + 2, close);
    return found ? int(found - text) + int(std::strlen(close)) : int(bytes.size());
  };
  while (pos < size) {
    const char c = text[pos];
    // Past the last byte c2 is 0, which matches none of the second-byte tests.
    const char c2 = pos + 1 < bytes.size() ? text[pos + 1] : 0;
    if (c == '/' && c2 == '/') {
      // The comment stops before the newline; the newline is styled Default in the next round.
      int p = pos;
      while (p < bytes.size() && text[p] != '\n') ++p;
      put(p - pos, Comment);
    } else if (c == '/' && c2 == '*') {
      put(blockEnd("*/") - pos, Comment);
    } else if (c == '<' && c2 == '?') {
      // Only these two exact six-byte marks are SectionMark; any other "<?" opens a comment that
      // runs through "?>".
      const bool mark =
          std::strncmp(text + pos, "<?NB?>", 6) == 0 || std::strncmp(text + pos, "<?NE?>", 6) == 0;
      put(mark ? 6 : blockEnd("?>") - pos, mark ? SectionMark : Comment);
    } else if (IsLetter(c)) {
      int p = pos + 1;
      while (p < bytes.size() && (IsLetter(text[p]) || IsDigit(text[p]))) ++p;
      // A suffix joins the name only when its digits are closed by ']'. "X[12]" is one 5-byte
      // Name, while in "X[i]" only X is a Name and '[' is styled as an Operator.
      if (p < bytes.size() && text[p] == '[') {
        int q = p + 1;
        while (q < bytes.size() && IsDigit(text[q])) ++q;
        if (q < bytes.size() && text[q] == ']') p = q + 1;
      }
      put(p - pos, IsKeyword(std::string_view(text + pos, p - pos)) ? Keyword : Name);
    } else if (IsDigit(c) || (c == '.' && IsDigit(c2))) {
      int p = pos + 1;
      while (p < bytes.size() && (IsDigit(text[p]) || text[p] == '.')) ++p;
      // The exponent joins only with at least one digit. "2e+5" is one Number, but in "2e" or
      // "2e+" the number stops before 'e', which then starts a Name.
      if (p < bytes.size() && (text[p] == 'e' || text[p] == 'E')) {
        int q = p + 1;
        if (q < bytes.size() && (text[q] == '+' || text[q] == '-')) ++q;
        if (q < bytes.size() && IsDigit(text[q])) {
          while (q < bytes.size() && IsDigit(text[q])) ++q;
          p = q;
        }
      }
      put(p - pos, Number);
    } else if (std::strchr("+-*/=<>!&|^%?:,;()[]{}'", c) && c != 0) {
      put(1, Operator);
    } else {
      put(1, Default);
    }
  }
}
