#pragma once
// Character-level reading of the model file and the experimental data file: values introduced by a
// mark character, numbers in the C conventions, line values and text pieces. "\r\n" reads as "\n",
// and so does a lone "\r" at the end of the file. Numbers that do not parse leave their target
// unchanged and the characters in the stream, as the C library's scanf would.

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

// The longest line value the reader takes; the rest of a longer line is skipped.
inline constexpr std::size_t kLineValueLimit = 259;

class TextScanner {
 public:
  explicit TextScanner(FILE* file) : file_(file) {}

  // Inline: a model file is read a character at a time.
  int get() {
    int c;
    if (!pushed_.empty()) {
      c = pushed_.back();
      pushed_.pop_back();
    } else {
      c = getc_unlocked(file_);
      if (c == '\r') c = afterCarriageReturn();
    }
    if (c == '\n') ++line_;
    return c;
  }
  void unget(int c);
  int peek();
  // The line (1-based) of the next character to be read.
  int line() const { return line_; }

  // Drops characters up to and including the next mark; false at the end of the file.
  bool skipTo(char mark);
  // True when the last skipTo ran into the end of the file.
  bool lastSkipHitEnd() const { return lastSkipHitEnd_; }

  bool readInt(int& value);
  bool readLong(long long& value);
  bool readDouble(double& value);
  // The rest of the line, at most maxLength characters; the line end is dropped. False at the end
  // of the file with nothing read.
  bool readLineValue(std::string& value, std::size_t maxLength = kLineValueLimit);
  // One blank-delimited word (all of it is consumed). False at the end of the file.
  bool readWord(std::string& word);
  // Drops the rest of the current line, its line end included.
  void skipLine();
  // Reads doubles until the end of the current line (or a character that is no number).
  std::vector<double> readDoublesOnLine(std::size_t maxCount);

  // The piece reader of texts: characters up to a line end (kept), a mark (consumed, not kept),
  // the end of the file or n - 1 characters. Returns 0 when it stopped at the mark (also at the end
  // of the file with nothing read), else the number of characters stored.
  int readTextPiece(std::string& piece, int n, char mark = '#');
  // True when the last piece stopped at the mark.
  bool pieceEndedAtMark() const { return pieceAtMark_; }
  bool endOfFile();

  // True when nothing but white space is left.
  bool onlyWhiteSpaceLeft();

  // Hands the position back to the C stream (no character held back), for readers that take the
  // FILE* themselves. False when characters were held back and could not be returned.
  bool syncToFile();

 private:
  // A CR LF pair and a CR at the end of the file read as one line end.
  int afterCarriageReturn();
  bool readNumberText(std::string& text, bool real);
  // The next number's text when it lies whole in the C stream's buffer (blanks before it are taken);
  // false when the character reader must decide. With exact, a real number that one rounding gives
  // as strtod does is valued in the same pass.
  bool numberInBuffer(bool real, const char*& begin, const char*& end,
                      std::optional<double>* exact = nullptr);

  FILE* file_;
  std::vector<int> pushed_;
  bool lastSkipHitEnd_ = false;
  bool pieceAtMark_ = false;
  int line_ = 1;
};

// Numbers in files use the C conventions whatever the program's locale: this thread formats and
// parses in the C locale while the object lives.
class ScopedCLocale {
 public:
  ScopedCLocale();
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t cLocale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};
