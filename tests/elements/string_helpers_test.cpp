/*
 * Checks the text helpers against tables of inputs and expected results: integer and real parsing
 * with a validity flag, number and boolean formatting, escaping and splitting line breaks, path
 * pieces, list access and reading lines from a file.
 */
#include "elements/string_helpers.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/test_environment.h"

namespace {

TEST(StringHelpersTest, NumberChecksAndConversions) {
  struct IntCase {
    const char* text;
    bool valid;
    int value;
  };
  // Blanks around the digits are accepted, and so are a lone sign and all-blank text, both reading
  // 0; out-of-range values saturate, so 99999999999 reads 2147483647 and its negative reads the
  // int minimum.
  const IntCase ints[] = {
      {" 42 ", true, 42},
      {"4 2", false, 0},
      {"", false, 0},
      {"+", true, 0},
      {"   ", true, 0},
      {"-7", true, -7},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"12a", false, 0},
      {"99999999999", true, 2147483647},
      {"-99999999999", true, -2147483647 - 1},
  };
  for (const auto& c : ints) {
    // The flag starts opposite the expected answer, so a case passes only if the call writes the
    // flag itself.
    bool valid = !c.valid;
    EXPECT_EQ(StringToInt(c.text, valid), c.value) << '"' << c.text << '"';
    EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
  }
  struct RealCase {
    const char* text;
    bool valid;
    double value;
  };
  // "1,5" is valid and reads 1, and "x5" is valid and reads 0, while "abc", "1." and the dangling
  // exponent "1.5e" are invalid.
  const RealCase reals[] = {
      {"2.5E+3", true, 2500}, {"abc", false, 0}, {"x5", true, 0},        {"1,5", true, 1},
      {"-0.25", true, -0.25}, {".5", true, 0.5}, {" 3e-2 ", true, 0.03}, {"7", true, 7},
      {"", false, 0},         {"1.", false, 0},  {"1.5e", false, 0},
  };
  for (const auto& c : reals) {
    bool valid = !c.valid;
    EXPECT_DOUBLE_EQ(StringToDouble(c.text, valid), c.value) << '"' << c.text << '"';
    EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
  }
}

TEST(StringHelpersTest, ValueTexts) {
  EXPECT_EQ(IntToString(-12), "-12");
  EXPECT_EQ(DoubleToString(0.5), "0.5");
  // Six significant digits are kept, so 1234567 goes to exponent form and 0.3333333333 is cut to
  // 0.333333.
  EXPECT_EQ(DoubleToString(1234567), "1.23457e+06");
  EXPECT_EQ(DoubleToString(1e-5), "1e-05");
  EXPECT_EQ(DoubleToString(0.3333333333), "0.333333");
  // Any positive int gives "true"; zero and negatives give "false".
  EXPECT_EQ(BoolToString(2), "true");
  EXPECT_EQ(BoolToString(0), "false");
  EXPECT_EQ(BoolToString(-1), "false");
  // Only the exact texts "true" and "1" read as 1; other case, a trailing blank, "0" and empty
  // text all give 0.
  for (const char* text : {"false", "0", "TRUE", "", "true "}) EXPECT_EQ(StringToBool(text), 0) << text;
  EXPECT_EQ(StringToBool("true"), 1);
  EXPECT_EQ(StringToBool("1"), 1);
}

TEST(StringHelpersTest, LineBreakEscape) {
  struct Case {
    std::string text, encoded, decoded;
  };
  const std::string e = kLineBreakEscape;
  // A trailing break becomes a final escape, but text made only of breaks encodes to nothing, so
  // decoding cannot bring those breaks back.
  const Case cases[] = {
      {"a\nb\n", "a" + e + "b" + e, "a\nb\n"},
      {"a\nb", "a" + e + "b", "a\nb"},
      {"a\r\n\r\n\r\nb", "a" + e + "b", "a\nb"},  // empty lines and carriage returns are lost
      {"", "", ""},
      {"\n\n", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeLineBreaks(c.text), c.encoded);
    EXPECT_EQ(DecodeLineBreaks(c.encoded), c.decoded);
  }
  StringList pieces;
  // The bare escape splits into two empty pieces and empty text into one, so the piece count is
  // the number of escapes plus one.
  SplitOnCharEscape(pieces, e);
  EXPECT_EQ(pieces, (StringList{"", ""}));
  pieces.clear();
  SplitOnCharEscape(pieces, "");
  EXPECT_EQ(pieces, (StringList{""}));
  StringList lines{"kept"};
  // SplitLines appends to what the list already holds and skips the empty line between "\r\n" and
  // "\n".
  SplitLines(lines, "x\r\n\ny\r");
  EXPECT_EQ(lines, (StringList{"kept", "x", "y"}));
}

TEST(StringHelpersTest, PathsAndLists) {
  EXPECT_EQ(FileNamePart("C:\\data\\exp.txt"), "exp.txt");
  // A bare name with no folder separator gives an empty result.
  EXPECT_EQ(FileNamePart("exp.txt"), "");
  // With both separator kinds present, the split falls at the '/'.
  EXPECT_EQ(FileNamePart("a/b\\c"), "b\\c");
  EXPECT_EQ(StripFileName("model.vmr"), "");
  EXPECT_EQ(StripFileName("/home/u/model.vmr"), "/home/u");
  EXPECT_EQ(StripFileName("C:\\work\\model.vmr"), "C:\\work");
  EXPECT_EQ(BaseFileName("C:\\work\\model.vmr"), "model");
  EXPECT_EQ(BaseFileName("/home/u/model.vmr"), "model");
  // A name without an extension gives an empty base, even when a folder name holds a dot.
  EXPECT_EQ(BaseFileName("/home/u.d/model"), "");
  // The folder's trailing backslash is dropped and the parts are joined with '/'; an empty folder
  // leaves the name alone.
  EXPECT_EQ(JoinFolder("/tmp/w\\", "TASK/ode.txt"), "/tmp/w/TASK/ode.txt");
  EXPECT_EQ(JoinFolder("", "x"), "x");

  const StringList two{"a", "b"};
  std::string out = "keep";
  // Index 0 gives the first item and 2 the second, while 3, past the end, leaves the output as it
  // was.
  ItemAt(out, 0, two);
  EXPECT_EQ(out, "a");
  out = "keep";
  ItemAt(out, 3, two);
  EXPECT_EQ(out, "keep");
  ItemAt(out, 2, two);
  EXPECT_EQ(out, "b");
  StringList destination{"x"};
  AppendStringList(destination, two);
  EXPECT_EQ(destination, (StringList{"x", "a", "b"}));
}

TEST(StringHelpersTest, ReadLineKeepsTheLineEnd) {
  const std::string path = testenv::MakeTempDir("readline") + "/f.txt";
  testenv::WriteFile(path, "one\ntwo");
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string line;
  // ReadLine returns 0 for a line read and keeps its '\n'; the last line without one comes back
  // bare, and a read past the end leaves the string empty.
  EXPECT_EQ(ReadLine(f, line), 0);
  EXPECT_EQ(line, "one\n");
  ReadLine(f, line);
  EXPECT_EQ(line, "two");
  ReadLine(f, line);
  EXPECT_EQ(line, "");
  std::fclose(f);
}

}  // namespace
