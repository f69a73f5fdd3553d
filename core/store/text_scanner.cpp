#include "core/store/text_scanner.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {
bool isSpace(int c) {
  return c != EOF && std::isspace(static_cast<unsigned char>(c));
}
bool isDigit(int c) {
  return c >= '0' && c <= '9';
}
}  // namespace

int TextScanner::afterCarriageReturn() {
  int next = getc_unlocked(file_);
  if (next == '\n' || next == EOF) return '\n';
  std::ungetc(next, file_);
  return '\r';
}

void TextScanner::unget(int c) {
  if (c == EOF) return;
  if (c == '\n') --line_;
  pushed_.push_back(c);
}

int TextScanner::peek() {
  int c = get();
  unget(c);
  return c;
}

bool TextScanner::endOfFile() {
  return peek() == EOF;
}

bool TextScanner::skipTo(char mark) {
  int c;
  while ((c = get()) != EOF)
    if (c == mark) {
      lastSkipHitEnd_ = false;
      return true;
    }
  lastSkipHitEnd_ = true;
  return false;
}

// Collects the longest text that starts like a number; whatever does not complete one is put back.
// Everything taken is in text, so putting it back needs no list of its own (a model file holds
// thousands of numbers: no allocation per number).
bool TextScanner::readNumberText(std::string& text, bool real) {
  int c;
  while (isSpace(c = get())) {
  }
  text.clear();
  const auto putBackText = [&] {
    for (std::size_t i = text.size(); i > 0; --i) unget(static_cast<unsigned char>(text[i - 1]));
  };
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = get();
  }
  std::size_t digits = 0;
  if (real && (c == 'i' || c == 'I' || c == 'n' || c == 'N')) {
    // inf, infinity, nan as printed by "%e"
    constexpr std::size_t kLongestWord = 8;
    int letters[kLongestWord];
    char word[kLongestWord];
    std::size_t count = 0;
    while (c != EOF && std::isalpha(static_cast<unsigned char>(c)) && count < kLongestWord) {
      letters[count] = c;
      word[count++] = static_cast<char>(std::tolower(c));
      c = get();
    }
    unget(c);
    const std::string_view taken(word, count);
    std::size_t keep = 0;
    if (taken.starts_with("infinity"))
      keep = 8;
    else if (taken.starts_with("inf") || taken.starts_with("nan"))
      keep = 3;
    for (std::size_t i = count; i > keep; --i) unget(letters[i - 1]);
    if (keep == 0) {
      putBackText();
      return false;
    }
    text.append(word, keep);
    return true;
  }
  while (isDigit(c)) {
    text.push_back(static_cast<char>(c));
    ++digits;
    c = get();
  }
  if (real && c == '.') {
    text.push_back(static_cast<char>(c));
    c = get();
    while (isDigit(c)) {
      text.push_back(static_cast<char>(c));
      ++digits;
      c = get();
    }
  }
  if (digits == 0) {
    unget(c);
    putBackText();
    text.clear();
    return false;
  }
  if (real && (c == 'e' || c == 'E')) {
    const std::size_t mantissa = text.size();
    text.push_back(static_cast<char>(c));
    int d = get();
    if (d == '+' || d == '-') {
      text.push_back(static_cast<char>(d));
      d = get();
    }
    if (isDigit(d)) {
      while (isDigit(d)) {
        text.push_back(static_cast<char>(d));
        d = get();
      }
      unget(d);
      return true;
    }
    // An "e" without digits is no exponent: it and its sign go back.
    unget(d);
    for (std::size_t i = text.size(); i > mantissa; --i) unget(static_cast<unsigned char>(text[i - 1]));
    text.resize(mantissa);
    return true;
  }
  unget(c);
  return true;
}

bool TextScanner::readLong(long long& value) {
  std::string text;
  if (!readNumberText(text, false)) return false;
  errno = 0;
  long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  value = parsed;
  return true;
}

bool TextScanner::readInt(int& value) {
  long long wide;
  if (!readLong(wide)) return false;
  // Out-of-range numbers saturate (the C library's result would be undefined).
  if (wide > INT_MAX) wide = INT_MAX;
  if (wide < INT_MIN) wide = INT_MIN;
  value = static_cast<int>(wide);
  return true;
}

bool TextScanner::readDouble(double& value) {
  std::string text;
  if (!readNumberText(text, true)) return false;
  // from_chars rounds as strtod does, at a fraction of the cost; a leading "+" it does not take, and
  // a value it cannot give (out of range: strtod's infinity or denormal) is left to strtod.
  const char* const end = text.data() + text.size();
  const char* const first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto [stop, problem] = std::from_chars(first, end, value);
  if (problem != std::errc() || stop != end) value = std::strtod(text.c_str(), nullptr);
  return true;
}

bool TextScanner::readLineValue(std::string& value, std::size_t maxLength) {
  value.clear();
  int c = get();
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    value.push_back(static_cast<char>(c));
    if (value.size() >= maxLength) return true;
    c = get();
  }
  return true;
}

bool TextScanner::readWord(std::string& word) {
  word.clear();
  int c;
  while (isSpace(c = get())) {
  }
  if (c == EOF) return false;
  while (c != EOF && !isSpace(c)) {
    word.push_back(static_cast<char>(c));
    c = get();
  }
  unget(c);
  return true;
}

void TextScanner::skipLine() {
  int c;
  while ((c = get()) != EOF && c != '\n') {
  }
}

std::vector<double> TextScanner::readDoublesOnLine(std::size_t maxCount) {
  std::vector<double> values;
  for (;;) {
    int c;
    while ((c = get()) == ' ' || c == '\t' || c == '\v' || c == '\f') {
    }
    unget(c);
    if (c == '\n' || c == EOF) break;
    double v;
    if (!readDouble(v)) break;
    if (values.size() < maxCount) values.push_back(v);
  }
  return values;
}

int TextScanner::readTextPiece(std::string& piece, int n, char mark) {
  piece.clear();
  pieceAtMark_ = false;
  while (static_cast<int>(piece.size()) < n - 1) {
    int c = get();
    if (c == EOF) return static_cast<int>(piece.size());
    if (c == mark) {
      pieceAtMark_ = true;
      return 0;
    }
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return static_cast<int>(piece.size());
}

bool TextScanner::onlyWhiteSpaceLeft() {
  int c;
  while ((c = get()) != EOF)
    if (!isSpace(c)) {
      unget(c);
      return false;
    }
  return true;
}

bool TextScanner::syncToFile() {
  // pushed_ holds the next character last; the C stream must get it back last.
  bool ok = true;
  for (int c : pushed_) ok = std::ungetc(c, file_) != EOF && ok;
  pushed_.clear();
  return ok;
}

ScopedCLocale::ScopedCLocale() {
  cLocale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (cLocale_) previous_ = uselocale(cLocale_);
}

ScopedCLocale::~ScopedCLocale() {
  if (cLocale_) {
    uselocale(previous_);
    freelocale(cLocale_);
  }
}
