/*
 * Tests of the model language, driven through the LangTest fixture: Compile writes a pass's text,
 * compiles it and runs it once, and the tests then check variable values, the parser's reports and
 * error file, the compiled opcodes, the old-syntax converter, the loop stop bounds and the order
 * of long sums. Some tests call OpenModelInput, RunModelPass and CloseModelInput themselves, after
 * setting ParsePass and RecompileFlag as Compile does. The loop events hook, BoundStopRequests,
 * the loop limit and the program stop are process-wide, so the tests that touch them reset them
 * before and after use.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/store/model_settings.h"
#include "lang_fixture.h"
#include "services/process_state.h"
#include "support/save_targets.h"

namespace {

// One evaluation case: text compiled as pass 0, and the value x must hold after that single run.
struct ValueCase {
  const char* text;
  double x;
};

class LangValues : public LangTest, public ::testing::WithParamInterface<ValueCase> {};

// The pass must compile with no report, and x is compared with double tolerance. A name never
// assigned reads as 0, so "x = y + 1;" gives 1 and the empty text gives 0.
TEST_P(LangValues, InitialValuePassLeavesX) {
  EXPECT_EQ(Compile(0, GetParam().text), 0) << ErrorFile();
  EXPECT_DOUBLE_EQ(GetVariable("x"), GetParam().x) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Evaluation, LangValues,
    ::testing::Values(
        ValueCase{"x = 2^3^2;", 512}, ValueCase{"x = -2^2;", -4}, ValueCase{"x = 8/4*2;", 4},
        ValueCase{"x = 8-4-2;", 2}, ValueCase{"x = 2^-1;", 0.5}, ValueCase{"x = 1 + 2 * 3;", 7},
        ValueCase{"x = (1 + 2) * 3;", 9}, ValueCase{"x = - -3;", 3}, ValueCase{"x = ifgt(1, 2, 10, 20);", 20},
        ValueCase{"x = iflt(2, 2, 10, 20);", 20}, ValueCase{"x = ifle(2, 2, 10, 20);", 10},
        ValueCase{"x = ifge(2, 2, 10, 20);", 10}, ValueCase{"x = ifeq(3, 3, 10, 20);", 10},
        ValueCase{"x = sin(2, 3);", 8}, ValueCase{"x = pow(2, 3);", 8},
        ValueCase{"x = sign(-3) + 10 * sign(2);", 9}, ValueCase{"x = abs(-2) + fabs(-1);", 3},
        ValueCase{"x = log10(100) + ln(1) + log(1);", 2}, ValueCase{"x = sqrt(16) + exp(0);", 5},
        ValueCase{"x = floor(-1.5) + ceil(1.2);", 0},
        ValueCase{"x = cos(0) + tan(0) + atan(0) + asin(0) + acos(1);", 1}, ValueCase{"x = 0755;", 755},
        ValueCase{"x = 1.5F + 10UL;", 11.5}, ValueCase{"x = .;", 0}, ValueCase{"k1 = 2; x = k1 * 3;", 6},
        ValueCase{"x = y + 1;", 1}, ValueCase{"x = 0; while x < 10 { x = x + 1; }", 10},
        ValueCase{"x = 5; do { x = x + 1; } while x < 3;", 6},
        ValueCase{"x = 0; do { x = x + 2; } while (x < 7);", 8},
        ValueCase{"a = 2; b = 1; if a > b { x = 1; } else { x = 2; }", 1},
        ValueCase{"a = 1; b = 1; if a > b { x = 1; } else { x = 2; }", 2},
        ValueCase{"a = 1; if a > 2 { x = 1; } else { if a == 1 { x = 3; } else { x = 4; } }", 3},
        ValueCase{"if ((1 > 0)) { x = 3; } else { }", 3},
        ValueCase{"i = 0; x = 0; while i < 3 { j = 0; while j < 4 { x = x + 1; j = j + 1; } i = i + 1; }",
                  12},
        ValueCase{"<?NB?><?Rate Laws?>x = 1;<?NE?><?Rate Laws?>", 1}, ValueCase{"x = 1; /* x = 2;", 1},
        ValueCase{"x = 1; // x = 2;\n", 1}, ValueCase{"x = 1;\r\nx = x + 1;\r\n", 2}, ValueCase{"", 0},
        ValueCase{"/* only */ ;;", 0}));

// Syntax errors are reported and leave an empty program.
class LangSyntaxErrors : public LangTest, public ::testing::WithParamInterface<const char*> {};

// Each case follows a valid "x = 7;", so the test shows that one error drops the whole program: x
// stays 0 and the column's first instruction is already the end marker, opcode 0.
TEST_P(LangSyntaxErrors, EmptyProgram) {
  const std::string text = std::string("x = 7; ") + GetParam();
  EXPECT_GT(Compile(0, text), 0) << text;
  EXPECT_GT(ParserSyntaxErrorCount(), 0);
  EXPECT_EQ(GetVariable("x"), 0.0);
  EXPECT_EQ(ParserCodeColumn(0)[0].opcode, 0);
}

// The rejected forms include chained assignment, chained comparison, a comparison as a value,
// else-if chains, a missing final semicolon and a misused function name.
INSTANTIATE_TEST_SUITE_P(Grammar, LangSyntaxErrors,
                         ::testing::Values("if (a > b) { x = 1; }", "x = sin(1, 2, 3);", "x = sin;",
                                           "x = +1;", "x = y = 1;", "x = a < b;", "a < b < c;", "X [3] = 1;",
                                           "RJ[1][0] = 1;", "x = 1e;", "sin = 1;", "x = 1 ++ 2;",
                                           "if a > b { } else if a < b { } else { }", "x = 1", "while x { }",
                                           "x = 1 : 2;"));

// One report case: the pass and text to compile, and the exact text both the error file and
// ParserErrorText must hold.
struct ReportCase {
  int pass;
  const char* text;
  const char* line;  // the whole error file
};

class LangReports : public LangTest, public ::testing::WithParamInterface<ReportCase> {};

// The file and the collected text must match byte for byte, trailing spaces and newlines included.
TEST_P(LangReports, ErrorFileLine) {
  Compile(GetParam().pass, GetParam().text);
  EXPECT_EQ(ErrorFile(), GetParam().line) << GetParam().text;
  EXPECT_EQ(ParserErrorText(), GetParam().line);
}

// The label follows the pass (0 gives IV, 1 gives RHS, 3 gives FC) and is followed by a number in
// parentheses. "abcdefghijkl" (twelve characters) is echoed, while a thirteen-character name and
// pass 2 leave the file empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, LangReports,
    ::testing::Values(
        ReportCase{1, "x = 1;\ny = 2;\nif ;\n", "[PARSER error] RHS(3): Unknown <;> or parse error \n"},
        ReportCase{0, "x = 1 2;", "[PARSER error] IV(0):  parse error, NUM parse error, <2.000000> \n"},
        ReportCase{1, "\nx = 1 2;", "[PARSER error] RHS(1): parse error, NUM parse error, <2.000000> \n"},
        ReportCase{3, "k1 > 0 2;", "[PARSER error] FC(0): parse error,  NUM parse error, <2.000000> \n"},
        ReportCase{0, "x = a b;", "[PARSER error] IV(0): parse error <b> \n"},
        ReportCase{0, "x = a abcdefghijkl;", "[PARSER error] IV(0): parse error <abcdefghijkl> \n"},
        ReportCase{0, "x = a abcdefghijklm;", ""},
        ReportCase{1, "x = 1 { 2;", "[PARSER error] RHS(1): parse error \n"},
        ReportCase{1, "x = 1\n\n", "[PARSER error] RHS(2): parse error \n"},
        ReportCase{1, "x = 1;\nx = y + 1;", "[PARSER error] RHS(2): VAR <y> not initialized\n \n"},
        ReportCase{2, "x = = 1;", ""},
        // Yacc recovery: an error within three tokens of the last one is not reported again.
        ReportCase{0, "x = = 1; = 2;", "[PARSER error] IV(1): parse error \n"},
        ReportCase{0, "x = = 1; y = = 2;",
                   "[PARSER error] IV(1): parse error \n[PARSER error] IV(1): parse error \n"},
        ReportCase{0, "\nx = 1/0;", "[PARSER error] IV(2): division by zero \n"}));

// The thirteen-character name is counted as one report though nothing is written, and the program
// is still emptied.
TEST_F(LangTest, NameLongerThanTwelveIsCountedNotWritten) {
  EXPECT_EQ(Compile(0, "x = a abcdefghijklm;"), 1);
  EXPECT_EQ(ParserCodeColumn(0)[0].opcode, 0);
}

// Pass 0 defines k. In pass 1, y is read but is neither assigned earlier in that text nor known
// from pass 0, so one report empties pass 1 and x stays 0.
TEST_F(LangTest, UnknownNameOnTheRightSideOfTheRhsEmptiesIt) {
  Compile(0, "k = 2;");
  EXPECT_EQ(Compile(1, "x = k + 1;\nz = y + 1;"), 1);
  EXPECT_EQ(GetVariable("x"), 0.0);
  // Names to the left of "=" and names known from an earlier pass are fine.
  EXPECT_EQ(Compile(1, "y = 1; x = k + y;"), 0);
  // With y assigned first in the same text, x = 2 + 1 = 3.
  EXPECT_EQ(GetVariable("x"), 3.0);
}

// 1/0, -1/0 and 0/0 all store 1e100, with no regard to sign, and each adds one report.
TEST_F(LangTest, DivisionByZeroGivesOneE100WhateverTheSign) {
  Compile(0, "a = 1/0; b = -1/0; c = 0/0; d = 4/2;");
  EXPECT_EQ(GetVariable("a"), 1e100);
  EXPECT_EQ(GetVariable("b"), 1e100);
  EXPECT_EQ(GetVariable("c"), 1e100);
  EXPECT_EQ(GetVariable("d"), 2.0);
  EXPECT_EQ(ParserErrorCount(), 3);  // reported in the run that follows the compilation
}

// The compile's own run writes the division report. A later direct run still yields 1e100 and
// returns 1, but adds no second line.
TEST_F(LangTest, DivisionByZeroReportedOnlyInTheRunAfterCompiling) {
  Compile(1, "y = 0;\nx = 1/y;\n");
  EXPECT_EQ(ErrorFile(), "[PARSER error] RHS(2): division by zero \n");
  EXPECT_EQ(GetVariable("x"), 1e100);
  // Clearing x shows that the rerun itself stores 1e100 again.
  SetVariable("x", 0);
  ParsePass = 1;
  EXPECT_EQ(RunModelPass(), 1);
  EXPECT_EQ(GetVariable("x"), 1e100);
  EXPECT_EQ(ErrorFile(), "[PARSER error] RHS(2): division by zero \n");
}

// ln(0) gives negative infinity, sqrt(-1) and sign(0) give NaN, and 10^400 overflows to infinity;
// none is counted or written.
TEST_F(LangTest, MathErrorsAreSilent) {
  EXPECT_EQ(Compile(0, "a = ln(0); b = sqrt(-1); c = sign(0); d = 10^400;"), 0);
  EXPECT_TRUE(std::isinf(GetVariable("a")) && GetVariable("a") < 0);
  EXPECT_TRUE(std::isnan(GetVariable("b")));
  EXPECT_TRUE(std::isnan(GetVariable("c")));
  EXPECT_TRUE(std::isinf(GetVariable("d")));
  EXPECT_EQ(ErrorFile(), "");
}

TEST_F(LangTest, FitConditionPenalties) {
  Compile(3, "k1 >= 0; k1 <= 1;\nk2 != 2; k3 == 1; k3 < 0; k3 > 5;");
  ASSERT_EQ(ParserErrorCount(), 0);
  SetVariable("k2", 2);
  SetVariable("k3", 1);
  struct {
    double k1, penalty;
  } cases[] = {{1.5, 0.5 + 1 + 4}, {0.5, 1 + 4}, {-2, 2 + 1 + 4}};
  for (const auto& c : cases) {
    SetVariable("k1", c.k1);
    // ParsePass is cleared before each call, so the check below shows that EvalFitConditions
    // leaves it at 1 by itself.
    ParsePass = 0;
    EXPECT_DOUBLE_EQ(EvalFitConditions(), c.penalty) << c.k1;
    EXPECT_EQ(ParsePass, 1);
  }
}

TEST_F(LangTest, FitConditionsInALoopDoNotFillTheStack) {
  // Each bare comparison's value is dropped at once, so 100,000 of them stay within the stack.
  EXPECT_EQ(Compile(3, "i = 0; while i < 100000 { k > 1; i = i + 1; }"), 0);
  SetVariable("k", 0);
  // k = 0 fails "k > 1" by 1 on each of the 100,000 iterations.
  EXPECT_DOUBLE_EQ(EvalFitConditions(), 100000.0);
  EXPECT_EQ(GetVariable("i"), 100000.0);
}

// Compiling empty text replaces the two-statement program, so the rerun leaves the 7 set by hand.
TEST_F(LangTest, EmptyTextOverALongerProgramRunsNothing) {
  Compile(1, "x = 5; y = 6;");
  Compile(1, "");
  SetVariable("x", 7);
  ParsePass = 1;
  RunModelPass();
  EXPECT_EQ(GetVariable("x"), 7.0);
}

// Pass 0 sets k = 3 and x = 0; each pass-1 run adds 3, giving 3, 6, 9. The later runs do not rerun
// pass 0, or x would restart from 0.
TEST_F(LangTest, PassesKeepTheirOwnColumns) {
  Compile(0, "k = 3; x = 0;");
  Compile(1, "x = x + k;");
  ParsePass = 1;
  RunModelPass();
  RunModelPass();
  EXPECT_EQ(GetVariable("x"), 9.0);  // compile run plus two reruns
}

// Freeing the program sets ParsePass to 2. After that, a pass-1 run returns 0 without running, and
// the fit conditions add nothing.
TEST_F(LangTest, StaleProgramIsRefused) {
  Compile(1, "x = 1;");
  FreeModelProgram();
  EXPECT_EQ(ParsePass, 2);
  RegisterModelVariables();
  ParsePass = 1;
  EXPECT_EQ(RunModelPass(), 0);
  EXPECT_EQ(GetVariable("x"), 0.0);
  EXPECT_DOUBLE_EQ(EvalFitConditions(), 0.0);
}

// No text was written for pass 1: opening fails, yet the run still returns 1 and records one
// syntax report naming a path inside the temp folder.
TEST_F(LangTest, MissingTextFileIsAnEmptyTextWithAReport) {
  ParsePass = 1;
  RecompileFlag = 1;
  EXPECT_FALSE(OpenModelInput());
  EXPECT_EQ(RunModelPass(), 1);
  CloseModelInput();
  EXPECT_EQ(ParserErrorCount(), 1);
  EXPECT_EQ(ParserSyntaxErrorCount(), 1);
  EXPECT_NE(ErrorFile().find("[PARSER error] RHS(0): model text cannot be read <" + folder),
            std::string::npos);
}

// A pipe at a text's name is never waited on and a folder there throws nothing: both are reported as
// an unreadable text.
TEST_F(LangTest, TextNameThatIsNoFileIsReportedUnreadable) {
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    // Counts restart for each kind, so each iteration expects exactly one report.
    ResetParserErrors();
    const std::string name = source.ModelTextFile(ModelContext, 1);
    // Removes what the previous iteration created at that name.
    std::filesystem::remove_all(name);
    ASSERT_EQ(pipe ? ::mkfifo(name.c_str(), 0600) : ::mkdir(name.c_str(), 0700), 0);
    ParsePass = 1;
    RecompileFlag = 1;
    bool opened = true;
    EXPECT_TRUE(testenv::ReturnsWithoutAWriter(name, [&] { opened = OpenModelInput(); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(RunModelPass(), 1);
    CloseModelInput();
    EXPECT_EQ(ParserSyntaxErrorCount(), 1);
    EXPECT_NE(ErrorFile().find("[PARSER error] RHS(0): model text cannot be read <" + name + ">"),
              std::string::npos);
  }
}

// 33,000 statements need 66,000 instructions, which is over capacity; the report empties the
// column.
TEST_F(LangTest, ProgramOverCapacityIsReportedAndEmptied) {
  std::string text;
  for (int i = 0; i < 33000; ++i) text += "x = 1;\n";  // two instructions each
  EXPECT_EQ(Compile(0, text), 1);
  EXPECT_NE(ErrorFile().find("program too large"), std::string::npos);
  EXPECT_EQ(ParserCodeColumn(0)[0].opcode, 0);
  text.resize(31999 * 7);  // 63,998 instructions and the end marker fit
  // One more statement makes 64,000 instructions plus the end marker, one slot too many.
  EXPECT_EQ(Compile(0, text + "x = 2;\n"), 1);
  // Without it the program fits, and the last of its stores leaves x at 1.
  EXPECT_EQ(Compile(0, text), 0);
  EXPECT_EQ(GetVariable("x"), 1.0);
}

// 12,000 unclosed "if" blocks overflow the parser stack. 300 nested blocks, each closed with "}
// else { }", still compile and set x.
TEST_F(LangTest, DeepNestingOverflowsTheParserStack) {
  std::string text;
  for (int i = 0; i < 12000; ++i) text += "if 1 > 0 {";
  EXPECT_GT(Compile(0, text), 0);
  EXPECT_NE(ErrorFile().find("parser stack overflow"), std::string::npos);
  std::string shallow = "x = 0;";
  for (int i = 0; i < 300; ++i) shallow += "if 1 > 0 {";
  shallow += "x = 1;";
  for (int i = 0; i < 300; ++i) shallow += "} else { }";
  ResetParserErrors();
  EXPECT_EQ(Compile(0, shallow), 0) << ErrorFile();
  EXPECT_EQ(GetVariable("x"), 1.0);
}

// AppendParserError adds text directly. The reset must empty both the file and the collected text.
TEST_F(LangTest, ResetParserErrorsTruncatesTheFileAndCollectedText) {
  Compile(0, "x = ;");
  AppendParserError("[PARSER error] RCT(1): parse error \n");
  EXPECT_FALSE(ErrorFile().empty());
  ResetParserErrors();
  EXPECT_EQ(ErrorFile(), "");
  EXPECT_EQ(CollectedParserErrors(), "");
}

// A directory at the error file's path cannot be opened, yet the report is still counted and its
// text kept in memory.
TEST_F(LangTest, UnwritableErrorFileStillCountsAndKeepsTheText) {
  std::filesystem::remove(source.ParserErrorFile());
  std::filesystem::create_directory(source.ParserErrorFile());  // cannot be opened as a file
  EXPECT_EQ(Compile(0, "x = 1 2;"), 1);
  EXPECT_NE(ParserErrorText().find("NUM parse error"), std::string::npos);
}

// Expected layout: rows 0-1 store 0, rows 2-5 test x < 2 and jump out, rows 6-9 add 1 and store,
// row 10 jumps back, row 11 ends. Jump targets hold one less than the index run next: 10 leads to
// row 11, and 1 leads to row 2.
TEST_F(LangTest, CompiledCodeUsesThePartsOpcodes) {
  Compile(0, "x = 0; while x < 2 { x = x + 1; }");
  const ModelInstruction* code = ParserCodeColumn(0);
  using namespace model_token;
  const int expected[] = {NUM, STORE, VAR, NUM, LT, JMP_FALSE, VAR, NUM, ADD, STORE, GOTO, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(code[i].opcode, expected[i]) << i;
  EXPECT_EQ(code[5].jump.second, 10);  // continue after the loop, at row 11
  EXPECT_EQ(code[10].jump.first, 1);   // back to the condition at row 2
}

// The lexer alone tokenizes a reaction line: 257 for a number with its value, 258 for a name with
// its symbol, PTR_OP for "->", ';' as its own code, and 0 at the end.
TEST_F(LangTest, ModelLexServesTheReactionImport) {
  OpenModelInputText("2.5 A -> B;");
  EXPECT_EQ(ModelLex(), 257);
  EXPECT_EQ(ModelLexValue.number, 2.5);
  EXPECT_EQ(ModelLex(), 258);
  EXPECT_EQ(ModelLexValue.symbol->name, "A");
  EXPECT_EQ(ModelLex(), model_token::PTR_OP);
  EXPECT_EQ(ModelLex(), 258);
  EXPECT_EQ(ModelLex(), ';');
  EXPECT_EQ(ModelLex(), 0);
  CloseModelInput();
}

struct ConversionCase {
  const char* text;
  const char* converted;
};

// The converter needs no text folder, so this fixture only resets process state.
class OldSyntax : public ::testing::TestWithParam<ConversionCase> {
 protected:
  void SetUp() override { ResetProcessState(); }
};

TEST_P(OldSyntax, Converts) {
  EXPECT_EQ(ConvertOldStatementSyntax(GetParam().text), GetParam().converted);
}

// Traced cases: a line lacking ';' gains one before its newline, with "\r" kept. Text after the
// first line's first ';' becomes a "//" comment. "x=1;// c\ny=2" is left unchanged, and so is the
// unterminated final "c".
INSTANTIATE_TEST_SUITE_P(Conversion, OldSyntax,
                         ::testing::Values(ConversionCase{"a=1\nb=2\n", "a=1;\nb=2;\n"},
                                           ConversionCase{"a=1; b=2;\nc=3\n", "a=1;// b=2;\nc=3;\n"},
                                           ConversionCase{"x=1;", "x=1;//"},
                                           ConversionCase{"x=1;\n", "x=1;//\n"},
                                           ConversionCase{"x=1;\ny=2;\n", "x=1;\ny=2;//\n"},
                                           ConversionCase{"x=1;// c\ny=2", "x=1;// c\ny=2"},
                                           ConversionCase{"a=1\r\nb=2;\r\nc", "a=1;\r\nb=2;\r\nc"},
                                           ConversionCase{"", ""}));

}  // namespace

namespace {

// The store is allocated and freed by hand here. Converting for slot 1 writes RHS slot 1 and slot
// 8 alike; converting for slot 0 is checked in INI slot 8.
TEST(OldSyntaxSlots, WritesSlotOneAndTheSpareSlot) {
  ASSERT_EQ(AllocateModelStore(), 1);
  ConvertOldStatementSyntax("a=1\nb=2\n", 1);
  EXPECT_STREQ(Store().text(RhsSlot(1)), "a=1;\nb=2;\n");
  EXPECT_STREQ(Store().text(RhsSlot(8)), "a=1;\nb=2;\n");
  // kTextSlotSize semicolons gain "//", so the result is cut to kTextSlotSize - 1 characters,
  // leaving room for the terminator.
  ConvertOldStatementSyntax(std::string(kTextSlotSize, ';'), 0);  // grows past the slot: cut
  EXPECT_EQ(std::string(Store().text(IniSlot(8))).size(), static_cast<std::size_t>(kTextSlotSize - 1));
  FreeModelStore();
}

}  // namespace

namespace {

// A global, since the hook is a lambda with no captures.
int loopHookCalls = 0;

// A loop that never ends looks at the stop request every 65,536 backward jumps, after letting
// pending events run; a stop ends the program there. Short loops never pay for the check.
TEST_F(LangTest, EndlessLoopsEndAtAStopRequest) {
  // The third hook call raises the stop. With one check per 65,536 backward jumps, k ends between
  // 2 x 65,536 and 3 x 65,536 + 1.
  SetLoopEventsHook([] {
    if (++loopHookCalls == 3) BoundStopRequests().solver = 1;
  });
  for (const char* text :
       {"k = 0; while (1 < 2) { k = k + 1; }", "k = 0; do { k = k + 1; } while (1 < 2);"}) {
    SCOPED_TRACE(text);
    loopHookCalls = 0;
    BoundStopRequests().solver = 0;
    EXPECT_EQ(Compile(0, text), 0) << ErrorFile();
    EXPECT_EQ(loopHookCalls, 3);
    EXPECT_GE(GetVariable("k"), 2 * 65536.0);
    EXPECT_LE(GetVariable("k"), 3 * 65536.0 + 1);
  }
  BoundStopRequests().solver = 0;
  loopHookCalls = 0;
  // 1,000 iterations stay far below one check interval, so the hook runs at most once.
  EXPECT_EQ(Compile(0, "x = 0; while x < 1000 { x = x + 1; }"), 0);
  EXPECT_EQ(GetVariable("x"), 1000.0);
  EXPECT_LE(loopHookCalls, 1);
  // Removes the hook so later tests run without it.
  SetLoopEventsHook(nullptr);
}

}  // namespace

namespace {

// Without a stop request a loop that never ends is ended by the bound on backward jumps per
// evaluation: the stop request is set, the bound is remembered until taken, and later long loops
// end at their first check while it is. Loops within the bound run whole.
TEST_F(LangTest, EndlessLoopsEndAtTheBoundOfOneEvaluation) {
  // bounded marks the loops expected to stop at kMaxLoopJumpsPerEvaluation.
  struct Case {
    const char* text;
    bool bounded;
  };
  const Case cases[] = {
      {"k = 0; while (1 < 2) { k = k + 1; }", true},
      {"k = 0; do { k = k + 1; } while (1 < 2);", true},
      {"k = 0; while (k < 1000000) { k = k + 1; }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoundStopRequests().solver = 0;
    // Clears the values left by earlier runs, so each case sees only its own.
    TakeLoopLimit();
    TakeProgramStop();
    EXPECT_EQ(Compile(0, c.text), 0) << ErrorFile();
    EXPECT_EQ(TakeLoopLimit(), c.bounded);
    EXPECT_EQ(TakeProgramStop(), c.bounded);
    EXPECT_EQ(BoundStopRequests().solver, c.bounded ? 1 : 0);
    if (c.bounded) {
      // The loop stops within one check interval (65,536 jumps) after reaching the bound.
      EXPECT_GE(GetVariable("k"), double(kMaxLoopJumpsPerEvaluation) - 1);
      EXPECT_LE(GetVariable("k"), double(kMaxLoopJumpsPerEvaluation) + 65536 + 1);
    } else {
      // A million iterations stay within the bound and run whole.
      EXPECT_EQ(GetVariable("k"), 1000000.0);
    }
  }
  // While the bound is not taken, the next long loop ends at its first check.
  BoundStopRequests().solver = 0;
  // This compile's run hits the bound, and the bound is not taken afterwards.
  EXPECT_EQ(Compile(0, "k = 0; while (1 < 2) { k = k + 1; }"), 0);
  BoundStopRequests().solver = 0;
  ParsePass = 0;
  RunModelPass();
  // While the bound is untaken, the rerun stops at its first check, after at most 65,536
  // iterations.
  EXPECT_LE(GetVariable("k"), 65536.0 + 1);
  EXPECT_TRUE(TakeLoopLimit());
  // Clears the stop and the request so later tests start clean.
  TakeProgramStop();
  BoundStopRequests().solver = 0;
}

}  // namespace

namespace {

// Sums and products of any length, as names or constants, after a store or as the first thing in
// a statement, give exactly what adding (or multiplying) in the text's order gives: rounding makes
// the order visible (1e16 + 1 - 1e16 is 0, 1e16 - 1e16 + 1 is 1).
TEST_F(LangTest, LongSumsAndProductsFollowTheTextsOrder) {
  // These values make rounding show the order: 1e16 + 1 loses the 1, so the sum depends on the
  // order of adding.
  const double values[] = {1e16, 1, -1e16, 0.1, 3.3, -7.25, 1e-3, 2.5e15, -0.7, 11, 1e16, -2.5e15, 0.3};
  std::string names;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    char line[64];
    // %.17g writes each double so that it reads back exactly.
    std::snprintf(line, sizeof line, "a%zu = %.17g;\n", i, values[i]);
    names += line;
  }
  for (std::size_t n = 2; n <= std::size(values); ++n) {
    // Bit i of the pattern makes term i a subtraction; bit 0 is never read. With 0xAAA, for
    // example, the text reads "a0 - a1 + a2 - a3".
    for (unsigned pattern : {0x0u, 0xAAAu, 0x555u, 0xF0Fu, 0x1FFEu, 0x1FF0u}) {
      std::string sum = "a0", product = "a0";
      double expectedSum = values[0], expectedProduct = values[0];
      for (std::size_t i = 1; i < n; ++i) {
        const bool minus = (pattern >> i) & 1u;
        // One term is a constant, which the sum reads from the program's own constants.
        sum += std::string(minus ? " - " : " + ") + (i == 4 ? "3.3" : "a" + std::to_string(i));
        expectedSum = minus ? expectedSum - values[i] : expectedSum + values[i];
        // Factors 2, 5, 8 and 11 get an extra "* 0.75" before their name, and the expected product
        // applies it first too.
        product += (i % 3 == 2 ? " * 0.75 * a" : " * a") + std::to_string(i);
        if (i % 3 == 2) expectedProduct *= 0.75;
        expectedProduct *= values[i];
      }
      const std::string text = names + "y = 2; s = " + sum + "; t = 1 + (" + sum + "); p = " + product +
                               "; q = 2 * (" + product + ");\n";
      SCOPED_TRACE(text);
      ASSERT_EQ(Compile(0, text), 0) << ErrorFile();
      // Exact equality holds only if the program adds in the same order as this loop.
      EXPECT_EQ(GetVariable("s"), expectedSum);
      EXPECT_EQ(GetVariable("t"), 1 + expectedSum);
      EXPECT_EQ(GetVariable("p"), expectedProduct);
      EXPECT_EQ(GetVariable("q"), 2 * expectedProduct);
    }
  }
}

}  // namespace
