#include "core/lang/model_language.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/lang/model_compiler.h"
#include "core/lang/model_scanner.h"
#include "core/lang/model_source.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"

ModelTokenValue ModelLexValue;

namespace {

using namespace model_token;

constexpr int kNoLookahead = -2;  // while a token is being read
constexpr double kDivisionByZeroQuotient = 1e100;
// Names longer than this are counted but not written in a report line.
constexpr std::size_t kReportedNameLength = 12;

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
  R_STORE,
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
  R_CODE_COUNT
};

struct RunOp {
  RunCode code = R_END;
  std::int32_t arg = 0;  // jump target index, or the line index of a division
  union {
    double constant;
    const double* variable;
    ModelSymbol* symbol;
  };
  union {
    double constant2;  // the push of a store-and-push
    const double* variable2;
    std::int32_t offset;  // first operand of a fused run
  };
  RunOp() : constant(0.0), constant2(0.0) {}
};

struct SumTerm {
  double sign;  // +1 or -1; adding -v is exactly subtracting v
  const double* value;
};

struct Column {
  std::unique_ptr<ModelInstruction[]> cells;
  std::vector<RunOp> run;
  std::vector<const double*> factors;  // operands of R_PRODV
  std::vector<SumTerm> terms;          // operands of R_SUMV
  std::deque<double> constants;        // constant operands of the fused runs (stable addresses)
  std::uint64_t generation = 0;        // symbol table the program was compiled against
};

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

ModelTextScanner scanner;
bool inputFailed = false;
std::string inputName;

double evaluationStack[kParserCodeRows + 1];

void EnsureColumns() {
  for (Column& c : columns)
    if (!c.cells) c.cells = std::make_unique<ModelInstruction[]>(kParserCodeRows);
}

int ActivePass() {
  return ParsePass >= 0 && ParsePass < kParsePasses ? ParsePass : 0;
}

const char* PassPrefix(int pass) {
  switch (pass) {
    case 0:
      return "IV";
    case 1:
      return "RHS";
    case 3:
      return "FC";
    default:
      return nullptr;  // the pools pass writes nothing
  }
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

// The line of a report, chosen by the parser's lookahead token; empty when nothing is written.
std::string ReportLine(const char* prefix, const char* message) {
  if (lookahead == NUM) {
    const double value = ModelLexValue.number;
    if (ParsePass == 0)
      return Printf("[PARSER error] IV(%d):  %s, NUM parse error, <%f> \n", lineCounter, message, value);
    if (ParsePass == 3)
      return Printf("[PARSER error] FC(%d): %s,  NUM parse error, <%f> \n", lineCounter, message, value);
    return Printf("[PARSER error] %s(%d): %s, NUM parse error, <%f> \n", prefix, lineCounter, message, value);
  }
  if (lookahead == VAR || lookahead == FNCT) {
    const std::string_view name = ModelLexValue.symbol ? ModelLexValue.symbol->name : std::string_view();
    if (name.empty() || name.size() > kReportedNameLength) return {};
    return Printf("[PARSER error] %s(%d): %s <%.*s> \n", prefix, lineCounter, message,
                  static_cast<int>(name.size()), name.data());
  }
  if (lookahead == 0) return Printf("[PARSER error] %s(%d): %s \n", prefix, lineCounter, message);
  if (assignmentFlag || lookahead == kNoLookahead)
    return Printf("[PARSER error] %s(%d): %s \n", prefix, lineCounter + 1, message);
  return Printf("[PARSER error] %s(%d): Unknown <%c> or %s \n", prefix, lineCounter + 1,
                static_cast<char>(lookahead & 0xFF), message);
}

void WriteReport(const std::string& line) {
  if (line.empty()) return;
  errorText += line;
  if (!errorFileWritable) return;
  const std::string path = LanguageSource().ParserErrorFile();
  FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  if (!file) {
    errorFileWritable = false;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

void ReportUnreadableInput() {
  ++reportCount;
  ++syntaxErrorCount;
  if (const char* prefix = PassPrefix(ActivePass()))
    WriteReport(Printf("[PARSER error] %s(%d): %s <%s> \n", prefix, lineCounter, "model text cannot be read",
                       inputName.c_str()));
}

void CloseProgram(ModelInstruction* cells) {
  if (nextRow < kParserCodeRows) cells[nextRow].opcode = 0;
}

ModelInstruction* TakeRow() {
  // The last row stays free for the end marker.
  if (nextRow >= kParserCodeRows - 1) {
    if (!codeOverflow) {
      codeOverflow = true;
      ReportParserError("program too large");
    }
    return nullptr;
  }
  ModelInstruction* cell = &columns[compilingPass].cells[nextRow++];
  *cell = ModelInstruction();
  return cell;
}

RunCode ArithmeticCode(int opcode, int form) {  // form 0 stack, 1 variable, 2 constant
  static constexpr RunCode kCodes[][3] = {{R_ADD, R_ADD_V, R_ADD_K},
                                          {R_SUB, R_SUB_V, R_SUB_K},
                                          {R_MUL, R_MUL_V, R_MUL_K},
                                          {R_DIV, R_DIV_V, R_DIV_K},
                                          {R_PWR, R_PWR_V, R_PWR_K}};
  return kCodes[opcode - ADD][form];
}

bool IsArithmetic(int opcode) {
  return opcode >= ADD && opcode <= PWR;
}

int StackEffect(RunCode code) {
  switch (code) {
    case R_PUSH_K:
    case R_PUSH_V:
      return 1;
    case R_ADD:
    case R_SUB:
    case R_MUL:
    case R_DIV:
    case R_PWR:
    case R_LE:
    case R_GE:
    case R_EQ:
    case R_NE:
    case R_LT:
    case R_GT:
    case R_DROP:
    case R_STORE:
    case R_JF:
    case R_JT:
      return -1;
    case R_PUSH_SUMV:
    case R_PUSH_PRODV:
    case R_PUSH_SUMV2:
    case R_PUSH_SUMV3:
    case R_PUSH_SUMV4:
    case R_PUSH_PRODV2:
    case R_PUSH_PRODV3:
    case R_PUSH_PRODV4:
      return 1;
    case R_FN4:
      return -3;
    default:
      return 0;
  }
}

bool IsJump(RunCode code) {
  return code == R_JMP || code == R_JF || code == R_JT;
}
bool IsPush(RunCode c) {
  return c == R_PUSH_V || c == R_PUSH_K;
}
bool IsSumStep(RunCode c) {
  return c == R_ADD_V || c == R_SUB_V || c == R_ADD_K || c == R_SUB_K;
}
bool IsProductStep(RunCode c) {
  return c == R_MUL_V || c == R_MUL_K;
}

// One peephole pass: merge(in, i, out) appends the merged form of in[i..] and returns how many
// instructions it took (0: copy in[i] unchanged). Merged instructions never swallow a jump target.
template <typename Merge>
void RewriteRunProgram(std::vector<RunOp>& run, Merge merge) {
  const std::vector<RunOp> in = std::move(run);
  run.clear();
  std::vector<char> isTarget(in.size() + 1, 0);
  for (const RunOp& op : in)
    if (IsJump(op.code)) isTarget[static_cast<std::size_t>(op.arg)] = 1;
  std::vector<int> newIndex(in.size() + 1, 0);
  auto joins = [&](std::size_t k, bool (*accept)(RunCode)) {
    return k < in.size() && !isTarget[k] && accept(in[k].code);
  };
  for (std::size_t i = 0; i < in.size();) {
    const int at = static_cast<int>(run.size());
    std::size_t taken = merge(in, i, joins, run);
    if (taken == 0) {
      run.push_back(in[i]);
      taken = 1;
    }
    for (std::size_t k = i; k < i + taken; ++k) newIndex[k] = at;
    i += taken;
  }
  newIndex[in.size()] = static_cast<int>(run.size());
  for (RunOp& op : run)
    if (IsJump(op.code)) op.arg = newIndex[static_cast<std::size_t>(op.arg)];
}

// Merges runs of sums and products into single instructions (with the push that starts them), then
// a store with the push that follows it, so a typical assignment is one dispatch.
void FuseRunProgram(Column& column) {
  column.factors.clear();
  column.terms.clear();
  column.constants.clear();
  auto address = [&](const RunOp& op) -> const double* {
    if (op.code == R_PUSH_V || op.code == R_ADD_V || op.code == R_SUB_V || op.code == R_MUL_V)
      return op.variable;
    return &column.constants.emplace_back(op.constant);
  };
  RewriteRunProgram(
      column.run,
      [&](const std::vector<RunOp>& in, std::size_t i, auto joins, std::vector<RunOp>& out) -> std::size_t {
        const bool pushed = IsPush(in[i].code) && (joins(i + 1, IsSumStep) || joins(i + 1, IsProductStep));
        const std::size_t first = pushed ? i + 1 : i;
        const bool product = IsProductStep(in[first].code);
        auto step = product ? IsProductStep : IsSumStep;
        if (!step(in[first].code) || (!pushed && !joins(first + 1, step))) return 0;
        RunOp fused;
        fused.code = product ? (pushed ? R_PUSH_PRODV : R_PRODV) : (pushed ? R_PUSH_SUMV : R_SUMV);
        fused.offset = static_cast<std::int32_t>(product ? column.factors.size() : column.terms.size());
        auto add = [&](const RunOp& op, double sign) {
          if (product)
            column.factors.push_back(address(op));
          else
            column.terms.push_back({sign, address(op)});
        };
        if (pushed) add(in[i], 1.0);
        std::size_t k = first;
        do {
          add(in[k], in[k].code == R_SUB_V || in[k].code == R_SUB_K ? -1.0 : 1.0);
          ++k;
        } while (joins(k, step));
        fused.arg = static_cast<std::int32_t>(k - first + (pushed ? 1 : 0));
        out.push_back(fused);
        return k - i;
      });
  auto isPushing = [](RunCode c) {
    return c == R_PUSH_V || c == R_PUSH_K || c == R_PUSH_SUMV || c == R_PUSH_PRODV;
  };
  RewriteRunProgram(
      column.run,
      [&](const std::vector<RunOp>& in, std::size_t i, auto joins, std::vector<RunOp>& out) -> std::size_t {
        if (in[i].code != R_STORE || !joins(i + 1, +isPushing)) return 0;
        const RunOp& push = in[i + 1];
        RunOp fused = push;
        fused.symbol = in[i].symbol;
        switch (push.code) {
          case R_PUSH_V:
            fused.code = R_STORE_PUSH_V;
            fused.variable2 = push.variable;
            break;
          case R_PUSH_K:
            fused.code = R_STORE_PUSH_K;
            fused.constant2 = push.constant;
            break;
          case R_PUSH_SUMV:
            fused.code = R_STORE_PUSH_SUMV;
            break;
          default:
            fused.code = R_STORE_PUSH_PRODV;
            break;
        }
        out.push_back(fused);
        return 2;
      });
  for (RunOp& op : column.run) {
    if (op.arg < 2 || op.arg > 4) continue;
    const int extra = op.arg - 2;
    switch (op.code) {
      case R_PUSH_SUMV:
        op.code = static_cast<RunCode>(R_PUSH_SUMV2 + extra);
        break;
      case R_STORE_PUSH_SUMV:
        op.code = static_cast<RunCode>(R_STORE_PUSH_SUMV2 + extra);
        break;
      case R_PUSH_PRODV:
        op.code = static_cast<RunCode>(R_PUSH_PRODV2 + extra);
        break;
      case R_STORE_PUSH_PRODV:
        op.code = static_cast<RunCode>(R_STORE_PUSH_PRODV2 + extra);
        break;
      default:
        break;
    }
  }
}

// Builds the evaluator's form of a column; false when its stack need exceeds the stack.
bool BuildRunProgram(Column& column) {
  const ModelInstruction* cells = column.cells.get();
  std::vector<RunOp>& run = column.run;
  run.clear();
  int end = 0;
  while (end < kParserCodeRows && cells[end].opcode != 0) ++end;
  std::vector<char> isTarget(static_cast<std::size_t>(end) + 1, 0);
  auto targetRow = [&](const ModelInstruction& c) {
    return (c.opcode == GOTO ? c.jump.first : c.jump.second) + 1;
  };
  for (int row = 0; row < end; ++row) {
    const int op = cells[row].opcode;
    if (op == GOTO || op == JMP_FALSE || op == JMP_TRUE) {
      const int t = targetRow(cells[row]);
      if (t >= 0 && t <= end) isTarget[static_cast<std::size_t>(t)] = 1;
    }
  }
  std::vector<int> indexOfRow(static_cast<std::size_t>(end) + 1, 0);
  for (int row = 0; row < end; ++row) {
    indexOfRow[static_cast<std::size_t>(row)] = static_cast<int>(run.size());
    const ModelInstruction& c = cells[row];
    RunOp op;
    const bool fusable =
        row + 1 < end && !isTarget[static_cast<std::size_t>(row) + 1] && IsArithmetic(cells[row + 1].opcode);
    switch (c.opcode) {
      case NUM:
      case VAR:
        if (fusable) {
          const ModelInstruction& next = cells[row + 1];
          op.code = ArithmeticCode(next.opcode, c.opcode == VAR ? 1 : 2);
          op.arg = static_cast<std::int32_t>(next.number);
          ++row;
          indexOfRow[static_cast<std::size_t>(row)] = static_cast<int>(run.size());
        } else {
          op.code = c.opcode == VAR ? R_PUSH_V : R_PUSH_K;
        }
        if (c.opcode == VAR)
          op.variable = &c.symbol->value;
        else
          op.constant = c.number;
        break;
      case ADD:
      case SUB:
      case MULT:
      case DIV:
      case PWR:
        op.code = ArithmeticCode(c.opcode, 0);
        op.arg = static_cast<std::int32_t>(c.number);
        break;
      case NEG:
        op.code = R_NEG;
        break;
      case FNCT:
        op.code = R_FN1;
        op.symbol = c.symbol;
        break;
      case FNCT4:
        op.code = R_FN4;
        op.symbol = c.symbol;
        break;
      case STORE:
        op.code = R_STORE;
        op.symbol = c.symbol;
        break;
      case LE_OP:
      case GE_OP:
      case EQ_OP:
      case NE_OP:
      case LT:
      case GT: {
        op.code = c.opcode == LE_OP   ? R_LE
                  : c.opcode == GE_OP ? R_GE
                  : c.opcode == EQ_OP ? R_EQ
                  : c.opcode == NE_OP ? R_NE
                  : c.opcode == LT    ? R_LT
                                      : R_GT;
        run.push_back(op);
        if (c.statement) {
          RunOp drop;
          drop.code = R_DROP;
          run.push_back(drop);
        }
        continue;
      }
      case GOTO:
      case JMP_FALSE:
      case JMP_TRUE:
        op.code = c.opcode == GOTO ? R_JMP : c.opcode == JMP_FALSE ? R_JF : R_JT;
        op.arg = targetRow(c);  // a row for now; an index below
        break;
      default:
        continue;  // opcodes outside the table do nothing
    }
    run.push_back(op);
  }
  indexOfRow[static_cast<std::size_t>(end)] = static_cast<int>(run.size());
  run.emplace_back();  // R_END
  for (RunOp& op : run)
    if (IsJump(op.code))
      op.arg = op.arg >= 0 && op.arg <= end ? indexOfRow[static_cast<std::size_t>(op.arg)]
                                            : static_cast<std::int32_t>(run.size() - 1);
  FuseRunProgram(column);
  int depth = 0;
  int maxDepth = 0;
  for (const RunOp& op : column.run) {
    depth += StackEffect(op.code);
    if (depth > maxDepth) maxDepth = depth;
  }
  return maxDepth < kParserCodeRows;
}

void ReportDivisionByZero(int line, const char* message) {
  lineCounter = line + 1;
  ReportParserError(message);
}

// Runs a column; with FitConditions the comparisons sum their violations into the result.
// Threaded dispatch: every instruction jumps straight to the next one's code.
template <bool FitConditions>
double Execute(const Column& column) {
  static const void* const kDispatch[R_CODE_COUNT] = {
      &&L_END,
      &&L_PUSH_K,
      &&L_PUSH_V,
      &&L_ADD,
      &&L_SUB,
      &&L_MUL,
      &&L_DIV,
      &&L_PWR,
      &&L_ADD_V,
      &&L_SUB_V,
      &&L_MUL_V,
      &&L_DIV_V,
      &&L_PWR_V,
      &&L_ADD_K,
      &&L_SUB_K,
      &&L_MUL_K,
      &&L_DIV_K,
      &&L_PWR_K,
      &&L_NEG,
      &&L_FN1,
      &&L_FN4,
      &&L_LE,
      &&L_GE,
      &&L_EQ,
      &&L_NE,
      &&L_LT,
      &&L_GT,
      &&L_DROP,
      &&L_STORE,
      &&L_JMP,
      &&L_JF,
      &&L_JT,
      &&L_SUMV,
      &&L_PRODV,
      &&L_STORE_PUSH_V,
      &&L_STORE_PUSH_K,
      &&L_PUSH_SUMV,
      &&L_PUSH_PRODV,
      &&L_STORE_PUSH_SUMV,
      &&L_STORE_PUSH_PRODV,
      &&L_PUSH_SUMV2,
      &&L_PUSH_SUMV3,
      &&L_PUSH_SUMV4,
      &&L_STORE_PUSH_SUMV2,
      &&L_STORE_PUSH_SUMV3,
      &&L_STORE_PUSH_SUMV4,
      &&L_PUSH_PRODV2,
      &&L_PUSH_PRODV3,
      &&L_PUSH_PRODV4,
      &&L_STORE_PUSH_PRODV2,
      &&L_STORE_PUSH_PRODV3,
      &&L_STORE_PUSH_PRODV4,
  };
  static_assert(sizeof kDispatch / sizeof kDispatch[0] == R_CODE_COUNT);
  const RunOp* const ops = column.run.data();
  const double* const* const factors = column.factors.data();
  const SumTerm* const terms = column.terms.data();
  const RunOp* op = ops;
  double* sp = evaluationStack;
  double acc = 0.0;  // the top of the stack is kept out of memory
  double penalty = 0.0;
  auto divide = [&](double dividend, double divisor, int line) {
    if (divisor != 0.0) return dividend / divisor;
    if (FitConditions && RecompileFlag == 1) {
      ReportDivisionByZero(line, "division by zero\n");
      return dividend;
    }
    if (!FitConditions && RecompileFlag == 1) ReportDivisionByZero(line, "division by zero");
    return kDivisionByZeroQuotient;
  };
  auto compare = [&](bool holds, double below, double top) {
    if (FitConditions && !holds) penalty += std::fabs(below - top);
    return holds ? 1.0 : 0.0;
  };
  auto store = [&](ModelSymbol* s) {
    s->value = acc;
    if (s->linked && s->twin) s->twin->value = acc;
  };
#define NEXT goto* kDispatch[(++op)->code]
#define JUMP(index)            \
  do {                         \
    op = ops + (index);        \
    goto* kDispatch[op->code]; \
  } while (0)
  goto* kDispatch[op->code];
L_END:
  return penalty;
L_PUSH_K:
  *sp++ = acc;
  acc = op->constant;
  NEXT;
L_PUSH_V:
  *sp++ = acc;
  acc = *op->variable;
  NEXT;
L_ADD:
  acc = *--sp + acc;
  NEXT;
L_SUB:
  acc = *--sp - acc;
  NEXT;
L_MUL:
  acc = *--sp * acc;
  NEXT;
L_DIV : {
  const double d = acc;
  acc = divide(*--sp, d, op->arg);
  NEXT;
}
L_PWR : {
  const double e = acc;
  acc = std::pow(*--sp, e);
  NEXT;
}
L_ADD_V:
  acc += *op->variable;
  NEXT;
L_SUB_V:
  acc -= *op->variable;
  NEXT;
L_MUL_V:
  acc *= *op->variable;
  NEXT;
L_DIV_V:
  acc = divide(acc, *op->variable, op->arg);
  NEXT;
L_PWR_V:
  acc = std::pow(acc, *op->variable);
  NEXT;
L_ADD_K:
  acc += op->constant;
  NEXT;
L_SUB_K:
  acc -= op->constant;
  NEXT;
L_MUL_K:
  acc *= op->constant;
  NEXT;
L_DIV_K:
  acc = divide(acc, op->constant, op->arg);
  NEXT;
L_PWR_K:
  acc = std::pow(acc, op->constant);
  NEXT;
L_NEG:
  acc = -acc;
  NEXT;
L_FN1:
  acc = op->symbol->function ? op->symbol->function->function1(acc) : acc;
  NEXT;
L_FN4 : {
  const double d = acc, c = *--sp, b = *--sp, a = *--sp;
  acc = op->symbol->function ? op->symbol->function->function4(a, b, c, d) : a;
  NEXT;
}
L_LE : {
  const double b = *--sp;
  acc = compare(b <= acc, b, acc);
  NEXT;
}
L_GE : {
  const double b = *--sp;
  acc = compare(b >= acc, b, acc);
  NEXT;
}
L_EQ : {
  const double b = *--sp;
  acc = compare(b == acc, b, acc);
  NEXT;
}
L_NE : {
  const double b = *--sp;
  acc = compare(b != acc, b, acc);
  NEXT;
}
L_LT : {
  const double b = *--sp;
  acc = compare(b < acc, b, acc);
  NEXT;
}
L_GT : {
  const double b = *--sp;
  acc = compare(b > acc, b, acc);
  NEXT;
}
L_DROP:
  acc = *--sp;
  NEXT;
L_STORE:
  store(op->symbol);
  acc = *--sp;
  NEXT;
L_JMP:
  JUMP(op->arg);
L_JF : {
  const bool jump = acc == 0.0;
  acc = *--sp;
  if (jump) JUMP(op->arg);
  NEXT;
}
L_JT : {
  const bool jump = acc == 1.0;
  acc = *--sp;
  if (jump) JUMP(op->arg);
  NEXT;
}
L_PUSH_SUMV:
  *sp++ = acc;
  goto L_FIRST_SUM;
L_STORE_PUSH_SUMV:
  store(op->symbol);
L_FIRST_SUM : {
  const SumTerm* t = terms + op->offset;
  acc = *t->value;
  for (const SumTerm* e = t++ + op->arg; t != e; ++t) acc += t->sign * *t->value;
  NEXT;
}
L_SUMV : {
  const SumTerm* t = terms + op->offset;
  for (const SumTerm* e = t + op->arg; t != e; ++t) acc += t->sign * *t->value;
  NEXT;
}
L_PUSH_PRODV:
  *sp++ = acc;
  goto L_FIRST_PRODUCT;
L_STORE_PUSH_PRODV:
  store(op->symbol);
L_FIRST_PRODUCT : {
  const double* const* f = factors + op->offset;
  acc = **f;
  for (const double* const* e = f++ + op->arg; f != e; ++f) acc *= **f;
  NEXT;
}
L_PRODV : {
  const double* const* f = factors + op->offset;
  for (const double* const* e = f + op->arg; f != e; ++f) acc *= **f;
  NEXT;
}
L_STORE_PUSH_V:
  store(op->symbol);
  acc = *op->variable2;
  NEXT;
L_STORE_PUSH_K:
  store(op->symbol);
  acc = op->constant2;
  NEXT;
#define SUM(n) acc += t[n].sign * *t[n].value
#define FIRST_SUM                        \
  const SumTerm* t = terms + op->offset; \
  acc = *t[0].value
#define FIRST_PRODUCT                            \
  const double* const* f = factors + op->offset; \
  acc = *f[0]
L_PUSH_SUMV2:
  *sp++ = acc;
  {
    FIRST_SUM;
    SUM(1);
    NEXT;
  }
L_PUSH_SUMV3:
  *sp++ = acc;
  {
    FIRST_SUM;
    SUM(1);
    SUM(2);
    NEXT;
  }
L_PUSH_SUMV4:
  *sp++ = acc;
  {
    FIRST_SUM;
    SUM(1);
    SUM(2);
    SUM(3);
    NEXT;
  }
L_STORE_PUSH_SUMV2:
  store(op->symbol);
  {
    FIRST_SUM;
    SUM(1);
    NEXT;
  }
L_STORE_PUSH_SUMV3:
  store(op->symbol);
  {
    FIRST_SUM;
    SUM(1);
    SUM(2);
    NEXT;
  }
L_STORE_PUSH_SUMV4:
  store(op->symbol);
  {
    FIRST_SUM;
    SUM(1);
    SUM(2);
    SUM(3);
    NEXT;
  }
L_PUSH_PRODV2:
  *sp++ = acc;
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    NEXT;
  }
L_PUSH_PRODV3:
  *sp++ = acc;
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    NEXT;
  }
L_PUSH_PRODV4:
  *sp++ = acc;
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    acc *= *f[3];
    NEXT;
  }
L_STORE_PUSH_PRODV2:
  store(op->symbol);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    NEXT;
  }
L_STORE_PUSH_PRODV3:
  store(op->symbol);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    NEXT;
  }
L_STORE_PUSH_PRODV4:
  store(op->symbol);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    acc *= *f[3];
    NEXT;
  }
#undef SUM
#undef FIRST_SUM
#undef FIRST_PRODUCT
#undef NEXT
#undef JUMP
}

// A program runs only against the symbol table it was compiled for.
bool Runnable(const Column& column) {
  return column.cells && column.generation == ModelSymbolTable().Generation() && !column.run.empty();
}

void Compile(int pass) {
  EnsureColumns();
  Column& column = columns[pass];
  compilingPass = pass;
  nextRow = 0;
  codeOverflow = false;
  reportCount = 0;
  syntaxErrorCount = 0;
  errorFileWritable = true;
  lineCounter = 0;
  assignmentFlag = false;
  lookahead = 0;
  errorText.clear();
  if (inputFailed) ReportUnreadableInput();
  model_compiler::ParseModelText();
  CloseProgram(column.cells.get());
  column.generation = ModelSymbolTable().Generation();
  if (reportCount == 0 && !BuildRunProgram(column)) ReportParserError("parser stack overflow");
  if (reportCount != 0) {
    column.cells[0].opcode = 0;
    column.cells[1].opcode = 0;
    column.run.assign(1, RunOp());
  }
}

}  // namespace

// ---- emitter used by the generated parser ----

namespace model_compiler {

int NextRow() {
  return nextRow;
}

int Reserve() {
  ModelInstruction* cell = TakeRow();
  return cell ? nextRow - 1 : -1;
}

void Patch(int row, int opcode, int targetRow) {
  if (row < 0 || row >= kParserCodeRows) return;
  ModelInstruction& cell = columns[compilingPass].cells[row];
  cell.opcode = opcode;
  cell.jump.first = 0;
  cell.jump.second = 0;
  // Execution continues at the stored target plus one.
  if (opcode == GOTO)
    cell.jump.first = targetRow - 1;
  else
    cell.jump.second = targetRow - 1;
}

void EmitJump(int opcode, int targetRow) {
  const int row = Reserve();
  Patch(row, opcode, targetRow);
}

void EmitNumber(double value) {
  if (ModelInstruction* cell = TakeRow()) {
    cell->opcode = NUM;
    cell->number = value;
  }
}

void EmitSymbol(int opcode, ModelSymbol* symbol) {
  if (ModelInstruction* cell = TakeRow()) {
    cell->opcode = opcode;
    cell->symbol = symbol;
  }
}

void EmitLine(int opcode) {
  if (ModelInstruction* cell = TakeRow()) {
    cell->opcode = opcode;
    cell->number = lineCounter;
  }
}

void MarkStatementComparison() {
  if (nextRow > 0 && !codeOverflow) columns[compilingPass].cells[nextRow - 1].statement = 1;
}

void SyntaxError(const char* message) {
  ++syntaxErrorCount;
  if (scanner.Fatal()) return;  // the scanner's own report stands for the rest of the text
  const std::string_view text(message);
  ReportParserError(text == "memory exhausted" ? "parser stack overflow" : "parse error");
}

}  // namespace model_compiler

// ---- public interface ----

const ModelInstruction* ParserCodeColumn(int pass) {
  EnsureColumns();
  return columns[pass >= 0 && pass < kParsePasses ? pass : 0].cells.get();
}

int ModelLex() {
  lookahead = kNoLookahead;
  const char* fatalBefore = scanner.Fatal();
  int code = scanner.Next();
  lineCounter = scanner.Line();
  if (scanner.Fatal() && !fatalBefore) {
    std::fprintf(stderr, "%s\n", scanner.Fatal());
    ReportParserError(scanner.Fatal());
  }
  if (code == VAR) {
    const std::string_view name = scanner.Name();
    ModelSymbol* symbol = ModelSymbolTable().Find(name);
    if (symbol) {
      code = symbol->kind == FNCT ? FNCT : VAR;
    } else {
      if (ParsePass == 1 && assignmentFlag)
        ReportParserError(
            Printf("VAR <%.*s> not initialized\n", static_cast<int>(name.size()), name.data()).c_str());
      symbol = ModelSymbolTable().AddVariable(name);
    }
    ModelLexValue.symbol = symbol;
  } else if (code == NUM) {
    ModelLexValue.number = scanner.Number();
  } else if (code == '=') {
    assignmentFlag = true;
  } else if (code == ';') {
    assignmentFlag = false;
  }
  lookahead = code;
  return code;
}

bool OpenModelInput() {
  const int pass = ActivePass();
  inputName = LanguageSource().ModelTextFile(pass == 3 ? 0 : ModelContext, pass);
  std::ifstream in(inputName, std::ios::binary);
  std::string text;
  inputFailed = !in;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    inputFailed = true;
    text.clear();
  }
  scanner.SetText(std::move(text));
  return !inputFailed;
}

void OpenModelInputText(std::string text) {
  inputFailed = false;
  inputName.clear();
  scanner.SetText(std::move(text));
}

void CloseModelInput() {
  scanner.SetText(std::string());
  inputFailed = false;
}

int RunModelPass() {
  const int pass = ActivePass();
  if (pass == 1) LinkCompoundVariables();
  if (pass == 0) LinkCompoundTwins();
  if (RecompileFlag == 1) Compile(pass);
  const Column& column = columns[pass];
  if (column.generation == 0) return 1;  // never compiled: nothing to run
  if (!Runnable(column)) return 0;
  if (column.cells[0].opcode == 0) return 1;
  Execute<false>(column);
  return 1;
}

void CompileModelPass() {
  Compile(ActivePass());
}

double EvalFitConditions() {
  ParsePass = 3;
  double penalty = 0.0;
  const Column& column = columns[3];
  if (Runnable(column) && column.cells[0].opcode != 0) penalty = Execute<true>(column);
  ParsePass = 1;
  return penalty;
}

void FreeModelProgram() {
  ModelSymbolTable().Clear();
  for (int pass = 0; pass <= 1; ++pass) {
    ModelInstruction* cells = columns[pass].cells.get();
    if (!cells) continue;
    for (int row = 0; row < kParserCodeRows && cells[row].opcode != 0; ++row) {
      const int op = cells[row].opcode;
      if (op == GOTO || op == JMP_FALSE || op == JMP_TRUE) cells[row].jump = {0, 0};
    }
  }
  ParsePass = 2;
}

void ResetParserErrors() {
  const std::string path = LanguageSource().ParserErrorFile();
  if (!path.empty())
    if (FILE* file = std::fopen(path.c_str(), "wb")) std::fclose(file);
  collectedErrors.clear();
}

void AppendParserError(const char* message) {
  if (message) collectedErrors += message;
}

const std::string& CollectedParserErrors() {
  return collectedErrors;
}

void ReportParserError(const char* message) {
  ++reportCount;
  if (const char* prefix = PassPrefix(ParsePass)) WriteReport(ReportLine(prefix, message ? message : ""));
}

int ParserErrorCount() {
  return reportCount;
}
int ParserSyntaxErrorCount() {
  return syntaxErrorCount;
}
const std::string& ParserErrorText() {
  return errorText;
}

void ConvertOldStatementSyntax(std::string_view text, int target) {
  ModelStore& store = Store();
  if (!store.allocated()) return;
  const std::string converted = ConvertOldStatementSyntax(text);
  const int first = target == 1 ? RhsSlot(1) : IniSlot(1);
  const int spare = target == 1 ? RhsSlot(8) : IniSlot(8);
  CopyToField(store.text(first), kTextSlotSize, converted.c_str());  // cut at the slot's capacity
  CopyToField(store.text(spare), kTextSlotSize, converted.c_str());
}

std::string ConvertOldStatementSyntax(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 4);
  bool semicolonOnLine = false;
  const std::size_t n = text.size();
  auto lineEndAt = [&](std::size_t i) {
    return i < n && (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n'));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == ';') {
      semicolonOnLine = true;
      const bool twoMore = n - i - 1 >= 2;
      if (twoMore && (lineEndAt(i + 1) || (text[i + 1] == '/' && text[i + 2] == '/')))
        out += ';';
      else
        out += ";//";  // the rest of the line becomes a comment
    } else if (lineEndAt(i)) {
      if (!semicolonOnLine) out += ';';  // ends a statement written without ";"
      semicolonOnLine = false;
      if (c == '\r') out += text[i++];
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}
