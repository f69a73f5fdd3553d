#pragma once
// The model language: scanner, compiler and evaluator of the model texts. A pass (IV, RHS, pools,
// fit conditions) is compiled from its temporary text file into a column of ParserCode and run
// over the model's variables (model_symbols.h) as often as the solvers ask.
//
// Usual sequence: RegisterModelVariables; for each pass: ParsePass := p, RecompileFlag := 1,
// OpenModelInput, RunModelPass, CloseModelInput; then RecompileFlag := 0 and RunModelPass with
// ParsePass 1 at every right-hand-side evaluation. The selectors are internal to the language
// (model_language_internal.h): the rest of the program does not write this out but goes through
// ModelEvaluator (engine/tasks/model_evaluator.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/model_symbols.h"

// Instruction rows per pass (the end marker included).
constexpr int kParserCodeRows = 64000;
// Entries of the parser's stack: how deep a text's expressions may nest.
constexpr int kParserStackDepth = 10000;
constexpr int kParsePasses = 4;

// One cell of ParserCode: an opcode (a token code) and its operand.
struct ModelInstruction {
  std::int32_t opcode = 0;
  std::int32_t statement = 0;  // 1 on a comparison that stands as a statement of its own
  union {
    double number;        // NUM, and the line index of arithmetic and comparisons
    ModelSymbol* symbol;  // VAR, FNCT, FNCT4, STORE
    struct {
      std::int32_t first;   // GOTO target (continue at first + 1)
      std::int32_t second;  // JMP_FALSE / JMP_TRUE target
    } jump;
  };
  ModelInstruction() : number(0.0) {}
};

// The compiled column of a pass (kParserCodeRows cells).
const ModelInstruction* ParserCodeColumn(int pass);

// Value of the last token of ModelLex.
struct ModelTokenValue {
  double number = 0.0;            // NUM
  ModelSymbol* symbol = nullptr;  // VAR, FNCT
};
extern ModelTokenValue ModelLexValue;

// Next token code of the open input, 0 at the end of the text. Unknown names enter the symbol
// table as variables (and are reported on the right side of an RHS assignment).
int ModelLex();
// Line ends the scanner has read so far (the line of the last token, 0-based).
int ModelLexLine();
// Non-null once a token too long for the scanner has ended the input (ModelLex then returns 0 as
// at its end); *inName tells whether that token was a name.
const char* ModelLexFatal(bool* inName = nullptr);

// Reads the temporary text file of ModelContext and ParsePass (pass 3: the fit conditions) as the
// scanner's input. A file that cannot be read gives an empty input; the next compilation then
// reports it. Returns false in that case.
bool OpenModelInput();
// Makes a text the scanner's input (the reaction-text import and tools that hold the text).
void OpenModelInputText(std::string text);
void CloseModelInput();

// Compiles the current pass when RecompileFlag is 1, then runs it. Returns 1 when the program ran
// (an empty program runs as a no-op), 0 when it was refused because it was compiled against a
// symbol table that has since been emptied.
int RunModelPass();
// The stop requests of the run in progress. They belong to the engine's run control, which binds
// its own here while its run goes on; the language sees only these flags, so it needs no engine type.
struct StopRequestFlags {
  int solver = 0;  // Stop: every solver ends
  int fit = 0;     // the fit's own Stop
  int output = 0;  // the output loop's Stop
};
// Binds the flags a running program reads (nullptr: the language's own, which nothing raises but
// the loop bound); returns the flags bound before.
StopRequestFlags* BindStopRequests(StopRequestFlags* flags);
StopRequestFlags& BoundStopRequests();
// Called by a running program every 65,536 backward jumps (loops), to let pending events run; the
// program then ends early when the bound stop requests ask for a stop. The engine installs it.
using LoopEventsHook = void (*)();
void SetLoopEventsHook(LoopEventsHook hook);
// True when a program ended early at a stop request since the last call, which clears it.
bool TakeProgramStop();
// How many programs ever ended early (a stop request or the loop bound); unlike TakeProgramStop it
// clears nothing, so a solver can tell whether an evaluation of its own was cut short.
std::uint32_t ProgramStopCount();
// Backward jumps one evaluation of a program may make. A loop past it ends the program, sets the
// stop request (so the solver ends) and is remembered until TakeLoopLimit; the check runs with the
// pending-events call, so the program ends at the first multiple of 65,536 at or past the bound.
constexpr std::uint32_t kMaxLoopJumpsPerEvaluation = 10'000'000;
// True when a program passed the bound since the last call, which clears it.
bool TakeLoopLimit();

// Compiles the current pass from the open input without running it (checks and tools).
void CompileModelPass();
// Runs the fit-condition program as a penalty: the sum of |below - top| over the comparisons that
// do not hold. Leaves ParsePass at 1.
double EvalFitConditions();
// Which comparison of the last EvalFitConditions (1-based, counted in the text's order, not in the
// order loops ran them) first gave a violation that is not a finite number; 0 when none did.
int LastNonFiniteFitCondition();
// One comparison of the last EvalFitConditions, in the order they ran. Its margin is how far it is
// from failing, at most 0 where it holds: below - top for <, <= and ==, top - below for > and >=.
// An inequality's penalty is max(0, margin), an equality's (kind 1) |margin|; != (kind 2) has none.
// `at` is its place in the program: a loop's comparison run again has the same place.
struct FitConditionMargin {
  double margin;
  int kind;
  int at;
};
const std::vector<FitConditionMargin>& LastFitConditionMargins();
// The comparison at place `at` of the fit-condition program, counted as written (1-based).
int FitConditionComparisonAt(int at);
// True when the comparison at place `at` decides where the program goes next (a loop's or an if's
// condition) rather than standing as a condition of its own.
bool FitConditionDecidesFlow(int at);

// Empties the symbol table; every compiled program becomes stale. Leaves ParsePass at 2.
void FreeModelProgram();
// Truncates "parser_error.out" and empties CollectedParserErrors.
void ResetParserErrors();
// The language as the program starts: no symbols, no compiled program, no collected reports, the
// pass selectors at 0. Writes no file (ResetProcessState calls it before any folder exists).
void ResetModelLanguageState();
// The reaction-text import's collected reports.
void AppendParserError(const char* message);
const std::string& CollectedParserErrors();
// Since the last ResetParserErrors: each syntax error's report line followed by the offending
// line's text and the tokens the parser expected there.
const std::string& ParserErrorDetails();

// Writes one report line chosen by the parser's lookahead (see model_language.cpp) and counts it.
void ReportParserError(const char* message);
// Reports of the last compilation (every report counts) and the parser's syntax errors.
int ParserErrorCount();
int ParserSyntaxErrorCount();
// The report lines of the last compilation, for the callers' message boxes.
const std::string& ParserErrorText();

// Rewrites a text of the old statement syntax (one statement per line, no ";" needed): every line
// ends in ";" and anything after the first ";" of a line becomes a comment.
std::string ConvertOldStatementSyntax(std::string_view text);
// The same, stored in the model's text slots: target 1 writes RHS 1 and RHS 8, any other target
// INI 1 and INI 8 (each cut at the slot's capacity). The model file reader converts old files with
// the one-argument form, which InstallEngineServices installs in it.
void ConvertOldStatementSyntax(std::string_view text, int target);
