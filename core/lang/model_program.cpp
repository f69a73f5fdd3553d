// The program store: the compiled columns of the passes and their evaluator form, with operands
// resolved to addresses, common operand runs fused and jump targets turned into indexes.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/lang/model_language_state.h"

namespace model_language {

using namespace model_token;

CellBlock MakeCells(std::size_t count) {
  // All bits zero is the default instruction, so calloc's fresh pages need no constructor pass.
  void* memory = std::calloc(count ? count : 1, sizeof(ModelInstruction));
  if (!memory) throw std::bad_alloc();
  return CellBlock(static_cast<ModelInstruction*>(memory));
}

void EnsureColumns() {
  for (Column& c : lang.columns)
    if (!c.cells) c.cells = MakeCells(kParserCodeRows);
}

namespace {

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
    case R_STORE_LINKED:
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
    case R_PUSH_SUM_ADD_SUB:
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
  run.reserve(in.size());  // merging only shortens the program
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
            column.terms.push_back(SumTerm::Make(address(op), sign < 0));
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
        fused.target = in[i].target;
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
    // A longer sum of added terms, then subtracted ones (the usual balance of a species) needs no
    // signs. (Shorter ones stay written out: there, loops cost more than the signs.)
    if ((op.code == R_PUSH_SUMV || op.code == R_STORE_PUSH_SUMV) && op.arg > 4 && op.arg <= 0xFFFF) {
      const auto first = static_cast<std::size_t>(op.offset);
      const auto count = static_cast<std::size_t>(op.arg);
      const SumTerm* terms = column.terms.data() + first;
      std::size_t adds = 1;
      while (adds < count && !terms[adds].Subtracts()) ++adds;
      if (std::all_of(terms + adds, terms + count, [](const SumTerm& t) { return t.Subtracts(); })) {
        op.offset = static_cast<std::int32_t>(column.factors.size());
        for (std::size_t k = 0; k < count; ++k) column.factors.push_back(terms[k].Address());
        op.adds = static_cast<std::uint16_t>(adds);
        op.code = op.code == R_PUSH_SUMV ? R_PUSH_SUM_ADD_SUB : R_STORE_PUSH_SUM_ADD_SUB;
      }
      continue;
    }
    if (op.arg < 2 || op.arg > 4) continue;
    const int extra = op.arg - 2;
    // The written-out forms read their operands from the instruction itself.
    static_assert(kInlineOperands == 4);
    const bool sum = op.code == R_PUSH_SUMV || op.code == R_STORE_PUSH_SUMV;
    const bool product = op.code == R_PUSH_PRODV || op.code == R_STORE_PUSH_PRODV;
    if (sum || product) {
      const auto first = static_cast<std::size_t>(op.offset);
      for (std::size_t k = 0; k < static_cast<std::size_t>(op.arg); ++k) {
        if (sum)
          op.sumTerms[k] = column.terms[first + k];
        else
          op.factorList[k] = column.factors[first + k];
      }
    }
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

}  // namespace

bool BuildRunProgram(Column& column) {
  const ModelInstruction* cells = column.cells.get();
  std::vector<RunOp>& run = column.run;
  run.clear();
  int end = 0;
  while (end < kParserCodeRows && cells[end].opcode != 0) ++end;
  // One instruction per row at most but for a comparison's drop, and the end: grown once at most
  // rather than copied at every doubling.
  run.reserve(static_cast<std::size_t>(end) + 1);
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
          op.variable = c.symbol->slot;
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
        // Whether the variable has a twin is settled here; a later change of links rebuilds this.
        if (c.symbol->twin) {
          op.code = R_STORE_LINKED;
          op.symbol = c.symbol;
        } else {
          op.code = R_STORE;
          op.target = c.symbol->slot;
        }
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
  column.handlersOf = nullptr;
  column.twinChanges = ModelTwinChanges();
  int depth = 0;
  int maxDepth = 0;
  for (const RunOp& op : column.run) {
    depth += StackEffect(op.code);
    if (depth > maxDepth) maxDepth = depth;
  }
  return maxDepth < kParserCodeRows;
}

bool Runnable(const Column& column) {
  return column.cells && column.generation == ModelSymbolTable().Generation() && !column.run.empty();
}

}  // namespace model_language

using namespace model_language;

const ModelInstruction* ParserCodeColumn(int pass) {
  EnsureColumns();
  return lang.columns[pass >= 0 && pass < kParsePasses ? pass : 0].cells.get();
}

void FreeModelProgram() {
  ModelSymbolTable().Clear();
  for (int pass = 0; pass <= 1; ++pass) {
    ModelInstruction* cells = lang.columns[pass].cells.get();
    if (!cells) continue;
    for (int row = 0; row < kParserCodeRows && cells[row].opcode != 0; ++row) {
      const int op = cells[row].opcode;
      if (op == GOTO || op == JMP_FALSE || op == JMP_TRUE) cells[row].jump = {0, 0};
    }
  }
  ParsePass = 2;
}
