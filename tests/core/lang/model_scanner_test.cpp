#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/lang/model_scanner.h"
#include "core/lang/model_tokens.h"
#include "services/process_state.h"

namespace {

// Tokens as text: names as themselves, numbers as "#value", other codes as "<code>" or the char.
std::string Describe(const std::string& text, bool analyser = false) {
  ModelTextScanner scanner(analyser);
  scanner.SetText(text);
  std::string out;
  for (int code = scanner.Next(); code != 0; code = scanner.Next()) {
    if (!out.empty()) out += ' ';
    char buffer[64];
    if (code == model_token::VAR) {
      out += scanner.Name();
    } else if (code == model_token::NUM) {
      std::snprintf(buffer, sizeof buffer, "#%g", scanner.Number());
      out += buffer;
    } else if (code < 256) {
      out += static_cast<char>(code);
    } else {
      std::snprintf(buffer, sizeof buffer, "<%d>", code);
      out += buffer;
    }
  }
  return out;
}

struct ScanCase {
  const char* text;
  const char* tokens;
};

class ModelScannerTable : public ::testing::TestWithParam<ScanCase> {
 protected:
  void SetUp() override { ResetProcessState(); }
};

TEST_P(ModelScannerTable, Tokens) {
  EXPECT_EQ(Describe(GetParam().text), GetParam().tokens) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lexical, ModelScannerTable,
    ::testing::Values(
        ScanCase{"X[12] F[0] Pool[3] X[]", "X[12] F[0] Pool[3] X[]"}, ScanCase{"RJ[1][0]", "RJ[1] [ #0 ]"},
        ScanCase{"X[i] X [3] X[ 1 ]", "X [ i ] X [ #3 ] X [ #1 ]"},
        ScanCase{"0755 012 12. 12.5 .5 1e5 1.5e-3 .5E+3", "#755 #12 #12 #12.5 #0.5 #100000 #0.0015 #500"},
        ScanCase{"1e 1.5F 10UL 2l 3.5f .", "#1 e #1.5 #10 #2 #3.5 #0"}, ScanCase{"1.5u", "#1.5 u"},
        ScanCase{"if iff if_ doX do else while for goto return switch",
                 "<283> iff if_ doX <287> <284> <286> <288> <289> <291> <285>"},
        ScanCase{"k1 K1 _a", "k1 K1 _a"},
        ScanCase{"a /* x \n y */ b <?NB?><?Rate Laws?> c // d e\n f", "a b c f"},
        ScanCase{"a /* never closed ; b = 1;", "a"}, ScanCase{"a <? never closed", "a"},
        ScanCase{"<= >= == != && || -> ++ -- << >> <<= >>=",
                 "<265> <266> <267> <268> <269> <270> <260> <261> <262> <263> <264> <276> <277>"},
        ScanCase{"*= /= %= += -= &= ^= |=", "<271> <272> <273> <274> <275> <278> <279> <280>"},
        ScanCase{"; { } , : = ( ) [ ] & ! ~ - + * / % < > ^ | ?",
                 "; { } , : = ( ) [ ] & ! ~ - + * / % < > ^ | ?"},
        ScanCase{"a#b$c@d\\e\"f'g", "a b c d e f g"}, ScanCase{"a\r\n\t\v\fb", "a b"},
        ScanCase{"-1", "- #1"}));

TEST(ModelScanner, SkipsNulAndHighBytes) {
  EXPECT_EQ(Describe(std::string("a\0b\xe9\xff"
                                 "c",
                                 6)),
            "a b c");
}

TEST(ModelScanner, CountsLinesInsideComments) {
  ModelTextScanner scanner;
  scanner.SetText("/* 1\n2\n */ // x\n<? \n ?>\r\nname");
  EXPECT_EQ(scanner.Next(), model_token::VAR);
  EXPECT_EQ(scanner.Line(), 5);
}

TEST(ModelScanner, TokenOverLimitIsFatal) {
  ModelTextScanner scanner;
  scanner.SetText("a = " + std::string(ModelTextScanner::kMaxTokenLength + 1, 'b') + "; c");
  EXPECT_EQ(scanner.Next(), model_token::VAR);
  EXPECT_EQ(scanner.Next(), '=');
  EXPECT_EQ(scanner.Next(), 0);
  ASSERT_NE(scanner.Fatal(), nullptr);
  EXPECT_STREQ(scanner.Fatal(), "token too large, exceeds YYLMAX");
  scanner.SetText(std::string(ModelTextScanner::kMaxTokenLength, 'b'));
  EXPECT_EQ(scanner.Next(), model_token::VAR);
  EXPECT_EQ(scanner.Fatal(), nullptr);
}

TEST(ModelScanner, AnalyserNumbersStartWithADigit) {
  EXPECT_EQ(Describe(".5 . 2.5 3.", true), ". #5 . #2.5 #3");
}

}  // namespace
