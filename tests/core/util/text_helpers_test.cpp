/*
 * Tests the C-string helpers: predicates and case-blind search, edits made in place, line reading,
 * bounded copies into fixed fields, delimiter replacement, strict number parsing that throws
 * ConversionError, and name normalisation and comparison. CompareNames depends on the global
 * IgnoreWarningFlags.UnifiedComparison, so the test that sets it puts it back to 0 afterwards.
 */
#include "core/util/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/util/conversion.h"
#include "core/util/warning_flags.h"
#include "support/test_environment.h"

namespace {

TEST(TextHelpers, Predicates) {
  EXPECT_TRUE(IsNullOrEmpty(nullptr));
  EXPECT_TRUE(IsNullOrEmpty(""));
  EXPECT_FALSE(IsNullOrEmpty(" "));
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n\v\f"));
  EXPECT_FALSE(IsBlank(" x "));
  // Only the exact lowercase "tmp" and blank names count as unset.
  EXPECT_TRUE(IsUnsetName("tmp"));
  EXPECT_TRUE(IsUnsetName("  "));
  EXPECT_FALSE(IsUnsetName("tmp2"));
  EXPECT_FALSE(IsUnsetName("TMP"));
  EXPECT_TRUE(StartsWith("PLQM12", "PLQM"));
  EXPECT_FALSE(StartsWith("plqm12", "PLQM"));
  EXPECT_TRUE(StartsWithNoCase("plqm12", "PLQM"));
  EXPECT_FALSE(StartsWithNoCase("PL", "PLQM"));
  EXPECT_TRUE(EndsWith("model.vmr", ".vmr"));
  EXPECT_FALSE(EndsWith("vmr", "model.vmr"));
  EXPECT_FALSE(EndsWith("model.VMR", ".vmr"));
  EXPECT_EQ(LastChar("ab"), 'b');
  EXPECT_EQ(LastChar(""), '\0');

  const char* text = "Glucose 6-Phosphate";
  // The P of "Phosphate" is at offset 10; an empty needle matches at the start.
  EXPECT_EQ(FindNoCase(text, "PHOS"), text + 10);
  EXPECT_EQ(FindNoCase(text, "pyruvate"), nullptr);
  EXPECT_EQ(FindNoCase(text, ""), text);
  // The needle comes first, and the result is the offset plus one, 11 here, so that 0 can mean not
  // found.
  EXPECT_EQ(ContainsNoCase("PHOS", text), 11);
  EXPECT_EQ(ContainsNoCase("x", text), 0);
}

TEST(TextHelpers, InPlaceEdits) {
  struct Case {
    void (*edit)(char*);
    const char* input;
    const char* expected;
  } cases[] = {
      {TrimSpaces, "  a b \t\n", "a b"},
      {TrimSpaces, " \t ", ""},
      {CollapseSpaces, " \t a  \t b\n c  ", "a b c"},
      {CollapseSpaces, "   ", ""},
      {ChopNewline, "line\n", "line"},
      {ChopNewline, "line\r\n", "line"},
      {ChopNewline, "line\n\n", "line\n"},
      {ChopNewline, "line\r", "line"},
      {ChopNewline, "", ""},
  };
  // ChopNewline removes one line end only, whether \n, \r\n or a lone \r, which is why "line\n\n"
  // keeps one.
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.input);
    c.edit(buffer);
    EXPECT_STREQ(buffer, c.expected) << "input '" << c.input << "'";
  }
  // A null pointer must be accepted and left alone.
  TrimSpaces(nullptr);

  char text[] = "abcdef";
  DropPrefix(text, 2);
  EXPECT_STREQ(text, "cdef");
  DropPrefix(text, 99);  // beyond the end: empty, nothing read past it
  EXPECT_STREQ(text, "");

  EXPECT_EQ(CopyPrefix("abcdef", 3), "abc");
  EXPECT_EQ(CopyPrefix("ab", 10), "ab");
  // The text before the first match is kept with its trailing space; without a match the whole
  // text is returned.
  EXPECT_EQ(CopyUntilSubstring("ATP from mitochondria", "from"), "ATP ");
  EXPECT_EQ(CopyUntilSubstring("ATP", "from"), "ATP");
}

TEST(TextHelpers, ReadChoppedLineAcceptsEitherLineEnd) {
  const std::string path = testenv::MakeTempDir("lines") + "/lines.txt";
  testenv::WriteFile(path, "first\r\nsecond\nlonger line\nlast");
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file);
  // Eight bytes hold seven characters and the terminator, so the 11-character "longer line" comes
  // back in two pieces, "longer " and "line". The last line needs no line end.
  char buffer[8];
  std::vector<std::string> lines;
  while (ReadChoppedLine(buffer, sizeof buffer, file)) lines.emplace_back(buffer);
  std::fclose(file);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "longer ", "line", "last"}));
}

TEST(TextHelpers, CopyToFieldCutsWholeCharacters) {
  char field[6];
  // Six bytes hold five characters, and false means something was cut. "abcd" plus the two-byte é
  // would need six, so é goes; "ab" plus one three-byte € is exactly five.
  EXPECT_TRUE(CopyToField(field, "abcde"));
  EXPECT_STREQ(field, "abcde");
  EXPECT_FALSE(CopyToField(field, "abcdef"));
  EXPECT_STREQ(field, "abcde");
  EXPECT_FALSE(CopyToField(field, "abcd\xC3\xA9"));  // "é" would be split: dropped whole
  EXPECT_STREQ(field, "abcd");
  EXPECT_FALSE(CopyToField(field, "ab\xE2\x82\xAC\xE2\x82\xAC"));  // "€€": one of them fits
  EXPECT_STREQ(field, "ab\xE2\x82\xAC");
  EXPECT_FALSE(CopyToField(field, "abcd\xB0\xB0"));  // Latin-1 bytes are cut where they stand
  EXPECT_STREQ(field, "abcd\xB0");
}

// The target is overwritten even when nothing changes, and the result tells whether any character
// was replaced. The third case lists each delimiter that becomes an underscore.
TEST(TextHelpers, ReplaceDelimiters) {
  struct Case {
    const char* name;
    const char* expected;
    bool replaced;
  } cases[] = {
      {"NAD+ (ox)", "NAD___ox_", true},
      {"ATP", "ATP", false},
      {"a,b+c-d*e/f;g\\h.i:j k(l)", "a_b_c_d_e_f_g_h_i_j_k_l_", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    std::string target = "stale";
    EXPECT_EQ(ReplaceDelimiters(c.name, target), c.replaced) << c.name;
    EXPECT_EQ(target, c.expected);
  }
}

// Only the exact uppercase PLQM prefix is read, and the rest must be an integer. A bare prefix or
// null gives 0, and a rest that is not a number throws with that rest quoted.
TEST(TextHelpers, ParseCompoundCode) {
  EXPECT_EQ(ParseCompoundCode("PLQM123"), 123);
  EXPECT_EQ(ParseCompoundCode("PLQM-7"), -7);
  EXPECT_EQ(ParseCompoundCode("PLQM"), 0);
  EXPECT_EQ(ParseCompoundCode("ABCD123"), 0);
  EXPECT_EQ(ParseCompoundCode("plqm123"), 0);
  EXPECT_EQ(ParseCompoundCode(nullptr), 0);
  try {
    ParseCompoundCode("PLQMx1");
    FAIL() << "no conversion error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'x1' is not a valid integer value");
  }
}

// Spaces around the number and a single sign are allowed. A value past INT_MAX, a fraction,
// trailing letters, an empty text and hex are refused. Floats take a dot only and refuse inf, nan
// and overflow.
TEST(TextHelpers, StrictConversions) {
  struct IntCase {
    const char* text;
    std::optional<int> value;
  } ints[] = {{"42", 42},         {" -17 ", -17}, {"+5", 5},   {"2147483647", 2147483647},
              {"2147483648", {}}, {"1.5", {}},    {"12a", {}}, {"", {}},
              {"+-3", {}},        {"0x10", {}}};
  for (const IntCase& c : ints) EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;

  struct FloatCase {
    const char* text;
    std::optional<double> value;
  } floats[] = {{"1.5", 1.5}, {" -2e3 ", -2000.0}, {".25", 0.25}, {"+1E-2", 0.01}, {"7", 7.0}, {"1,5", {}},
                {"inf", {}},  {"nan", {}},         {"1e999", {}}, {"-", {}},       {"abc", {}}};
  for (const FloatCase& c : floats) EXPECT_EQ(TryStrToFloat(c.text), c.value) << c.text;

  // The inner handler checks the message and rethrows, so EXPECT_THROW still sees the exception.
  EXPECT_THROW(
      try { StrToFloat("1,5"); } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'1,5' is not a valid floating point value");
        throw;
      },
      ConversionError);
  EXPECT_EQ(StrToInt("-3"), -3);
}

TEST(TextHelpers, NameNormalisationAndComparison) {
  // Outer spaces are trimmed and inner runs become one '-'. Underscores also become '-', square
  // brackets become round ones, and both kinds of quote become single quotes.
  EXPECT_EQ(NormalizeName("  ATP   [cytosol] "), "ATP-(cytosol)");
  EXPECT_EQ(NormalizeName("a_b \"c\" `d`"), "a-b-'c'-'d'");
  EXPECT_EQ(NormalizeName(" \t "), "");

  struct Case {
    const char* a;
    const char* b;
    bool equalUnified;
    bool equalPlain;
  } cases[] = {
      {"Glucose 6-phosphate", "glucose_6-phosphate", true, false},
      {"ATP [c]", "atp  (C)", true, false},
      {"NADH", "nadh", true, true},
      {"NADH", "NAD", false, false},
  };
  // With unified comparison the names are normalised before a case-blind compare, so spaces,
  // underscores and bracket kinds stop mattering; without it, only case is ignored.
  for (int unified : {0, 1}) {
    IgnoreWarningFlags.UnifiedComparison = unified;
    for (const Case& c : cases)
      EXPECT_EQ(CompareNames(c.a, c.b) == 0, unified ? c.equalUnified : c.equalPlain) << c.a << " / " << c.b;
  }
  // Resets the global so later tests see plain comparison.
  IgnoreWarningFlags.UnifiedComparison = 0;
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNormalizedNames("b", "A"), 0);
}

TEST(TextHelpers, NamesAreDistinctIgnoresCase) {
  char names[4][NameLength] = {"", "ATP", "ADP", "atp"};
  // Entries 1 to n are compared without case: "atp" at 3 clashes with "ATP" at 1, and n = 0 has
  // nothing to clash.
  EXPECT_TRUE(NamesAreDistinct(names, 2));
  EXPECT_FALSE(NamesAreDistinct(names, 3));
  EXPECT_TRUE(NamesAreDistinct(names, 0));
}

}  // namespace
