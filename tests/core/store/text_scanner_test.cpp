// The model file's number reader: it takes the longest text that starts like a number and puts back
// exactly what does not complete one, so the reader after it sees the same characters.
#include "core/store/text_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct NumberCase {
  const char* text;
  bool real;
  bool read;
  double value;      // NAN: a NaN is expected
  const char* rest;  // what the scanner gives after the number (or after the failed read)
};

// Every case reads one number from text, then the rest of the file character by character.
TEST(TextScannerTest, ANumberTakesWhatCompletesItAndPutsBackTheRest) {
  const NumberCase cases[] = {
      {"  -1.5e+3 x", true, true, -1500, " x"},
      {"2.e5;", true, true, 2e5, ";"},
      {".5", true, true, 0.5, ""},
      {"1e", true, true, 1, "e"},
      {"1E-;", true, true, 1, "E-;"},
      {"7e+x", true, true, 7, "e+x"},
      {"+inf;", true, true, INFINITY, ";"},
      {"-Infinity,", true, true, -INFINITY, ","},
      {"-infx", true, true, -INFINITY, "x"},
      {"infinit", true, true, INFINITY, "init"},
      {"NaN 1", true, true, NAN, " 1"},
      {"-in 5", true, false, 0, "-in 5"},
      {"-.", true, false, 0, "-."},
      {".", true, false, 0, "."},
      {"x1", true, false, 0, "x1"},
      {"+", true, false, 0, "+"},
      {"12abc", false, true, 12, "abc"},
      {"3.5", false, true, 3, ".5"},
      {"-7e2", false, true, -7, "e2"},
      {"inf", false, false, 0, "inf"},
      {"\n\n  42\n", true, true, 42, "\n"},
      {"-99999999999999999999;", false, true, INT_MIN, ";"},
      {"1e400 ", true, true, INFINITY, " "},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    TextScanner scanner(file);
    double value = 0;
    int whole = 0;
    const bool read = c.real ? scanner.readDouble(value) : scanner.readInt(whole);
    if (!c.real) value = whole;
    EXPECT_EQ(read, c.read);
    if (read && std::isnan(c.value))
      EXPECT_TRUE(std::isnan(value));
    else if (read)
      EXPECT_EQ(value, c.value);
    std::string rest;
    for (int ch = scanner.get(); ch != EOF; ch = scanner.get()) rest += static_cast<char>(ch);
    EXPECT_EQ(rest, c.rest);
    std::fclose(file);
  }
}

// A number reads to the very bits the C library's conversion gives, out of range and denormal ones
// included.
TEST(TextScannerTest, NumbersReadToTheCLibrarysBits) {
  const char* const texts[] = {"0.1",
                               "+0.5",
                               "-0",
                               "1.000000e+00",
                               "6.02214076e23",
                               "1e400",
                               "-1e400",
                               "1e-400",
                               "4.9e-324",
                               "2.2250738585072011e-308",
                               "123456789012345678901234567890",
                               "0.30000000000000004",
                               "9007199254740993",
                               "1.",
                               "-.25e-3",
                               "nan",
                               "-inf"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string file = text;
    FILE* f = fmemopen(file.data(), file.size(), "r");
    ASSERT_NE(f, nullptr);
    TextScanner scanner(f);
    double value = 1234;
    ASSERT_TRUE(scanner.readDouble(value));
    const double expected = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    std::fclose(f);
  }
  // Many numbers of all shapes in one file: up to 20 digits, the point anywhere, exponents around
  // the range where a double holds powers of ten exactly.
  std::mt19937 random(58);
  std::vector<std::string> numbers;
  std::string file;
  for (int i = 0; i < 20000; ++i) {
    std::string n = random() % 4 == 0 ? "-" : random() % 8 == 0 ? "+" : "";
    const int length = 1 + static_cast<int>(random() % 20);
    const int point = static_cast<int>(random() % (length + 2)) - 1;
    for (int d = 0; d < length; ++d) {
      if (d == point) n += '.';
      n += static_cast<char>('0' + (random() % 3 == 0 ? 0 : random() % 10));
    }
    if (random() % 3 != 0) {
      n += random() % 2 ? "e" : "E";
      const int exponent = static_cast<int>(random() % 71) - 35;
      n += exponent < 0 ? "-" : random() % 2 ? "+" : "";
      n += std::to_string(std::abs(exponent));
    }
    numbers.push_back(n);
    file += n + (i % 10 == 9 ? "\n" : "  ");
  }
  FILE* f = fmemopen(file.data(), file.size(), "r");
  ASSERT_NE(f, nullptr);
  TextScanner scanner(f);
  int mismatches = 0;
  for (const std::string& n : numbers) {
    double value = 1234;
    ASSERT_TRUE(scanner.readDouble(value)) << n;
    const double expected = std::strtod(n.c_str(), nullptr);
    if (std::memcmp(&value, &expected, sizeof value) != 0 && ++mismatches <= 5)
      ADD_FAILURE() << n << ": " << value << " against " << expected;
  }
  EXPECT_EQ(mismatches, 0);
  std::fclose(f);
}

// Lines are counted over the blanks before a number and over what is put back.
TEST(TextScannerTest, LinesCountOverBlanksAndWhatIsPutBack) {
  std::string text = "\n\n 7\n-\nx";
  FILE* file = fmemopen(text.data(), text.size(), "r");
  ASSERT_NE(file, nullptr);
  TextScanner scanner(file);
  double value = 0;
  ASSERT_TRUE(scanner.readDouble(value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(scanner.line(), 3);
  EXPECT_FALSE(scanner.readDouble(value));  // "-" then a line end: put back
  EXPECT_EQ(scanner.line(), 4);
  EXPECT_EQ(scanner.get(), '-');
  EXPECT_EQ(scanner.get(), '\n');
  EXPECT_EQ(scanner.line(), 5);
  std::fclose(file);
}

// A stream that hands out at most `chunk` characters per read, so its buffer ends where the test says.
struct ChunkedText {
  std::string text;
  std::size_t at = 0, chunk = 0;
};
ssize_t readChunk(void* cookie, char* into, std::size_t size) {
  auto* source = static_cast<ChunkedText*>(cookie);
  const std::size_t n = std::min({size, source->chunk, source->text.size() - source->at});
  std::memcpy(into, source->text.data() + source->at, n);
  source->at += n;
  return static_cast<ssize_t>(n);
}

// Numbers are taken straight from the stream's buffer when they lie whole in it, else character by
// character: wherever the buffer happens to end, a file reads to the same values, the same
// characters after each number and the same line count.
TEST(TextScannerTest, WhereTheStreamsBufferEndsChangesNothing) {
  std::string text;
  const char* const pieces[] = {"0.000000e+00", "-1.5e+3",  "2.e5",
                                ".5",           "1e",       "1E-",
                                "7e+",          "+inf",     "-Infinity",
                                "NaN",          "-in",      "-.",
                                "x1",           "+",        "12abc",
                                "3.5",          "-7e2",     "123456789012345678901234567890",
                                "1e400",        "4.9e-324", "99999999999999999999",
                                "-0",           "\xc2\xa0", "#1",
                                "5\r",          "\r\n6"};
  const char* const blanks[] = {" ", "  ", "\n", "\t", "\r\n", "\n\n ", "\v\f", ""};
  for (int i = 0; i < 400; ++i) {
    text += pieces[(i * 7) % std::size(pieces)];
    text += blanks[(i * 5) % std::size(blanks)];
  }
  // Reads the whole text, alternating real and whole numbers; a failed read takes one character.
  const auto readAll = [&](std::size_t chunk) {
    ChunkedText source{text, 0, chunk};
    FILE* file = fopencookie(&source, "r", cookie_io_functions_t{readChunk, nullptr, nullptr, nullptr});
    if (!file) return std::string("no stream");
    TextScanner scanner(file);
    std::string trace;
    char item[96];
    for (int step = 0; !scanner.endOfFile(); ++step) {
      double value = 0;
      int whole = 0;
      const bool real = step % 3 != 2;
      const bool read = real ? scanner.readDouble(value) : scanner.readInt(whole);
      if (read && real)
        std::snprintf(item, sizeof item, "d%a@%d ", value, scanner.line());
      else if (read)
        std::snprintf(item, sizeof item, "i%d@%d ", whole, scanner.line());
      else
        std::snprintf(item, sizeof item, "c%d@%d ", scanner.get(), scanner.line());
      trace += item;
    }
    std::fclose(file);
    return trace;
  };
  const std::string whole = readAll(text.size());
  EXPECT_NE(whole.find("d0x0p+0@"), std::string::npos);
  // Every line end counted once ("\r\n" is one; a lone "\r" is none).
  const std::string lastLine = "@" + std::to_string(1 + std::count(text.begin(), text.end(), '\n')) + " ";
  EXPECT_TRUE(whole.ends_with(lastLine)) << whole.substr(whole.size() - 40);
  for (std::size_t chunk = 1; chunk <= 40; ++chunk) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(readAll(chunk), whole);
  }
}

}  // namespace
