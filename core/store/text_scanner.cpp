#include "core/store/text_scanner.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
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
// Blanks in every locale (a carriage return is left to the character reader).
bool isAsciiBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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

// A model file holds thousands of numbers, nearly all of them plain and in the stream's buffer: they
// are read straight from it, at a fraction of the per-character cost. Anything else (characters held
// back, a carriage return, a byte that is no blank or number character, inf or nan, a number that
// may go on past the buffer) is left to the character reader, which gives the same result.
bool TextScanner::numberInBuffer(bool real, const char*& begin, const char*& end,
                                 std::optional<double>* exact) {
#if defined(__GLIBC__)
  // getc_unlocked reads glibc's buffer from _IO_read_ptr to _IO_read_end; so does this. Blanks held
  // back (the end of the number before) are taken first.
  while (!pushed_.empty() && isAsciiBlank(pushed_.back())) {
    if (pushed_.back() == '\n') ++line_;
    pushed_.pop_back();
  }
  if (!pushed_.empty()) return false;
  const char* p;
  const char* limit;
  for (;;) {
    p = file_->_IO_read_ptr;
    limit = file_->_IO_read_end;
    int lines = 0;
    while (p < limit && isAsciiBlank(*p)) {
      if (*p == '\n') ++lines;
      ++p;
    }
    // The blanks are taken as the character reader takes them, whatever follows.
    file_->_IO_read_ptr = const_cast<char*>(p);
    line_ += lines;
    if (p < limit) break;
    // An empty buffer is filled; the character read to fill it goes straight back.
    const int c = getc_unlocked(file_);
    if (c == EOF || std::ungetc(c, file_) == EOF) return false;
  }
  const char* q = p;
  const bool negative = q < limit && *q == '-';
  if (q < limit && (*q == '+' || *q == '-')) ++q;
  // The digits as one integer and the power of ten of the last: taken in the same pass (the integer
  // wraps past 19 digits, and is then not used).
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  int scale = 0;
  for (; q < limit && isDigit(*q); ++q, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  if (real && q < limit && *q == '.') {
    ++q;
    for (; q < limit && isDigit(*q); ++q, ++digits, --scale)
      mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  }
  if (digits == 0 || q >= limit) return false;
  if (real && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    const bool down = e < limit && *e == '-';
    if (e < limit && (*e == '+' || *e == '-')) ++e;
    if (e >= limit) return false;
    if (isDigit(*e)) {
      int exponent = 0;
      for (; e < limit && isDigit(*e); ++e)
        if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
      scale += down ? -exponent : exponent;
      q = e;
    }
    // else an "e" without digits is no exponent and stays.
  }
  // The character after the number must be seen; a carriage return is the character reader's.
  if (q >= limit || *q == '\r') return false;
  begin = p;
  end = q;
  file_->_IO_read_ptr = const_cast<char*>(q);
  // At most 15 digits make an integer below 2^53 and a power of ten up to 22 is an exact double:
  // one multiplication or division then rounds as strtod does. Nearly every number of a model file
  // is such ("0.000000e+00", "1.500000e+00").
  if (exact && digits <= 15 && (mantissa == 0 || (scale >= -22 && scale <= 22))) {
    const double magnitude = mantissa == 0 ? 0.0
                             : scale < 0   ? static_cast<double>(mantissa) / kPowersOfTen[-scale]
                                           : static_cast<double>(mantissa) * kPowersOfTen[scale];
    *exact = negative ? -magnitude : magnitude;
  }
  return true;
#else
  (void)real, (void)begin, (void)end, (void)exact;
  return false;
#endif
}

bool TextScanner::readLong(long long& value) {
  const char *begin, *end;
  if (numberInBuffer(false, begin, end)) {
    const char* const first = begin + (*begin == '+' ? 1 : 0);
    const auto [stop, problem] = std::from_chars(first, end, value);
    // Out of range: strtoll's saturated value.
    if (problem != std::errc() || stop != end)
      value = std::strtoll(std::string(begin, end).c_str(), nullptr, 10);
    return true;
  }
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

namespace {
// The number when its digits make an integer below 2^53 and its power of ten is at most 22: both are
// then exact doubles, and one multiplication or division rounds as strtod does.
bool exactSmallNumber(const char* p, const char* end, double& value) {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::uint64_t digits = 0;
  int scale = 0;  // the power of ten of the last digit taken
  bool point = false;
  for (; p < end; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(*p)) break;
    if (point) --scale;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (digits > kExact) return false;
  }
  if (p < end) {
    if (*p != 'e' && *p != 'E') return false;  // inf, nan
    ++p;
    const bool down = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return false;
    int exponent = 0;
    for (; p < end; ++p) {
      if (!isDigit(*p)) return false;
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    scale += down ? -exponent : exponent;
  }
  if (digits == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (scale < -22 || scale > 22) return false;
  const double magnitude = scale < 0 ? static_cast<double>(digits) / kPowersOfTen[-scale]
                                     : static_cast<double>(digits) * kPowersOfTen[scale];
  value = negative ? -magnitude : magnitude;
  return true;
}

// from_chars rounds as strtod does, at a fraction of the cost; a leading "+" it does not take, and a
// value it cannot give (out of range: strtod's infinity or denormal) is left to strtod.
void convertDouble(const char* begin, const char* end, double& value) {
  if (exactSmallNumber(begin, end, value)) return;
  const char* const first = begin + (*begin == '+' ? 1 : 0);
  const auto [stop, problem] = std::from_chars(first, end, value);
  if (problem != std::errc() || stop != end) value = std::strtod(std::string(begin, end).c_str(), nullptr);
}
}  // namespace

bool TextScanner::readDouble(double& value) {
  const char *begin, *end;
  std::optional<double> exact;
  if (numberInBuffer(true, begin, end, &exact)) {
    if (exact)
      value = *exact;
    else
      convertDouble(begin, end, value);
    return true;
  }
  std::string text;
  if (!readNumberText(text, true)) return false;
  convertDouble(text.data(), text.data() + text.size(), value);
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
