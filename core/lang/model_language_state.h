#pragma once
// Internal to the model language: the one state record its stages share (compiler, program store,
// evaluator, reports) and the types of the evaluator's programs. Nothing outside core/lang includes
// this header.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_language_internal.h"
#include "core/lang/model_scanner.h"

namespace model_language {

inline constexpr int kNoLookahead = -2;  // while a token is being read
inline constexpr double kDivisionByZeroQuotient = 1e100;
// Names longer than this are counted but not written in a report line.
inline constexpr std::size_t kReportedNameLength = 12;

// The evaluator's form of a compiled column: operands resolved to addresses, common operand pairs
// fused and jump targets turned into indexes, so a run touches no names and allocates nothing.
enum RunCode : std::uint8_t {
  R_END,
  R_PUSH_K,
  R_PUSH_V,
  R_ADD,
  R_SUB,
  R_MUL,
  R_DIV,
  R_PWR,
  R_ADD_V,
  R_SUB_V,
  R_MUL_V,
  R_DIV_V,
  R_PWR_V,
  R_ADD_K,
  R_SUB_K,
  R_MUL_K,
  R_DIV_K,
  R_PWR_K,
  R_NEG,
  R_FN1,
  R_FN4,
  R_LE,
  R_GE,
  R_EQ,
  R_NE,
  R_LT,
  R_GT,
  R_DROP,
  R_STORE,         // to a variable without a twin: its value slot
  R_STORE_LINKED,  // to a variable with a twin, which takes the value too
  R_JMP,
  R_JF,
  R_JT,
  // Fused forms: a run of ADD_V/SUB_V, a run of MUL_V, and a store followed by a push.
  R_SUMV,
  R_PRODV,
  R_STORE_PUSH_V,
  R_STORE_PUSH_K,
  R_PUSH_SUMV,
  R_PUSH_PRODV,
  R_STORE_PUSH_SUMV,
  R_STORE_PUSH_PRODV,
  // The same with 2, 3 or 4 operands written out, which spares a loop whose exit is hard to predict.
  R_PUSH_SUMV2,
  R_PUSH_SUMV3,
  R_PUSH_SUMV4,
  R_STORE_PUSH_SUMV2,
  R_STORE_PUSH_SUMV3,
  R_STORE_PUSH_SUMV4,
  R_PUSH_PRODV2,
  R_PUSH_PRODV3,
  R_PUSH_PRODV4,
  R_STORE_PUSH_PRODV2,
  R_STORE_PUSH_PRODV3,
  R_STORE_PUSH_PRODV4,
  // A longer sum whose terms are added, then subtracted: plain operands from the factor list,
  // `adds` of them added (the first included), the rest subtracted.
  R_PUSH_SUM_ADD_SUB,
  R_STORE_PUSH_SUM_ADD_SUB,
  R_CODE_COUNT
};

// The operand's address with the sign in its low bit (values are 8-aligned): one load per term.
// Adding v with the sign bit flipped is exactly subtracting v.
struct SumTerm {
  std::uintptr_t tagged;
  static SumTerm Make(const double* value, bool subtract) {
    return {reinterpret_cast<std::uintptr_t>(value) | (subtract ? 1u : 0u)};
  }
  const double* Address() const { return reinterpret_cast<const double*>(tagged & ~std::uintptr_t{1}); }
  bool Subtracts() const { return (tagged & 1u) != 0; }
  double Read() const {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(*Address()) ^
                                 (static_cast<std::uint64_t>(Subtracts()) << 63));
  }
};

inline constexpr int kInlineOperands = 4;

struct RunOp {
  // The code of the instruction's handler, filled in by the evaluator at a program's first run, so
  // a dispatch is one indirect jump with no table in between.
  mutable const void* handler = nullptr;
  RunCode code = R_END;
  std::uint16_t adds = 0;  // of R_PUSH_SUM_ADD_SUB and R_STORE_PUSH_SUM_ADD_SUB
  std::int32_t arg = 0;    // jump target index, or the line index of a division
  union {
    double constant;
    const double* variable;
    ModelSymbol* symbol;
    double* target;  // of a store, fused or not
  };
  union {
    double constant2;  // the push of a store-and-push
    const double* variable2;
    std::int32_t offset;  // first operand of a fused run
    // A fused run of two to four operands keeps them here, beside its code: no offset to load
    // before the operands.
    SumTerm sumTerms[kInlineOperands];
    const double* factorList[kInlineOperands];
  };
  RunOp() : constant(0.0), constant2(0.0) {}
};

// A column's cells come zero-filled from calloc, which is what a default ModelInstruction holds:
// a full column is large, and its pages are only faulted in as far as a compiled program reaches.
struct CellsRelease {
  void operator()(ModelInstruction* cells) const noexcept { std::free(cells); }
};
using CellBlock = std::unique_ptr<ModelInstruction[], CellsRelease>;
static_assert(std::is_trivially_copyable_v<ModelInstruction> &&
              std::is_trivially_destructible_v<ModelInstruction>);
// Count default cells (opcode 0, number 0.0); throws std::bad_alloc when memory runs out.
CellBlock MakeCells(std::size_t count);

struct Column {
  CellBlock cells;
  std::vector<RunOp> run;
  std::vector<const double*> factors;               // operands of R_PRODV
  std::vector<SumTerm> terms;                       // operands of R_SUMV
  std::deque<double> constants;                     // constant operands of the fused runs (stable addresses)
  mutable const void* const* handlersOf = nullptr;  // the dispatch table the handlers come from
  std::uint64_t generation = 0;                     // symbol table the program was compiled against
  std::uint64_t twinChanges = 0;                    // links the stores were resolved against
};

// Everything the language keeps between calls.
struct LanguageState {
  Column columns[kParsePasses];

  // Compile state, reset at every compilation.
  int compilingPass = 0;
  int nextRow = 0;
  bool codeOverflow = false;
  int reportCount = 0;
  int syntaxErrorCount = 0;
  bool errorFileWritable = true;
  int lineCounter = 0;
  bool assignmentFlag = false;
  int lookahead = 0;
  std::string errorText;
  std::string collectedErrors;

  // The text input of the pass being compiled.
  ModelTextScanner scanner;
  bool inputFailed = false;
  std::string inputName;

  double evaluationStack[kParserCodeRows + 1];
};
extern LanguageState lang;

// ---- Shared by the stages.
// ParsePass, or 0 when it is not a pass.
int ActivePass();
// The report prefix of a pass ("IV", "RHS", "FC"); nullptr for the pools pass, which reports nothing.
const char* PassPrefix(int pass);
// Explains the report just written (ParserErrorDetails); the report lines themselves stay as they are.
void WriteReportDetail(const std::string& text);

// Reports (model_language.cpp).
void ReportUnreadableInput();

// Program store (model_program.cpp).
void EnsureColumns();
// Builds the evaluator's form of a column; false when its stack need exceeds the stack.
bool BuildRunProgram(Column& column);
// A program runs only against the symbol table it was compiled for.
bool Runnable(const Column& column);

// Compiler (model_compiler.cpp).
void Compile(int pass);

// Partial runs of the right-hand sides (model_dependencies.cpp): a compilation makes the analysis
// of the pass's program stale.
void NoteProgramCompiled(int pass);
// Evaluator (model_execution.cpp): runs a program built by BuildRunProgram, such as a reduced one.
void ExecuteProgram(const Column& column);

}  // namespace model_language
