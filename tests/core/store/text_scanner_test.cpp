// The model file's number reader: it takes the longest text that starts like a number and puts back
// exactly what does not complete one, so the reader after it sees the same characters.
#include "core/store/text_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace
