// The evaluator stage: runs a compiled pass over the model's variables (threaded dispatch over the
// program store's evaluator form), and the fit conditions as a penalty.
#include <cmath>
#include <cstdint>

#include "core/lang/model_language_state.h"
#include "core/store/model_settings.h"

namespace model_language {

using namespace model_token;

namespace {

// Every 65,536 backward jumps a running program lets pending events run, so Stop can be pressed
// inside a loop that never ends; true when the program must end because a stop was requested or
// the evaluation passed its bound on backward jumps (counted from the evaluation's start).
LoopEventsHook loopEventsHook = nullptr;
StopRequestFlags idleStopRequests;
StopRequestFlags* boundStopRequests = &idleStopRequests;
std::uint32_t backwardJumps = 0;
// The first comparison of the fit-condition run whose violation was not a finite number, counted in
// the program's (the text's) order (0: none).
int firstNonFiniteCondition = 0;
std::vector<FitConditionMargin> conditionMargins;
bool programStopped = false;
// Programs ended early at a stop request or the loop bound, ever: a caller that compares it before
// and after a run knows whether the values that run left are cut short.
std::uint32_t programStops = 0;
bool loopLimitReached = false;

[[gnu::noinline]] bool LoopCheckpoint() {
  // Once a loop has passed the bound, every later long loop ends at once until the run takes it:
  // the solver is being stopped, and each evaluation would otherwise run the bound again.
  if (loopLimitReached || backwardJumps >= kMaxLoopJumpsPerEvaluation) {
    loopLimitReached = true;
    programStopped = true;
    ++programStops;
    boundStopRequests->solver = 1;
    return true;
  }
  if (loopEventsHook) loopEventsHook();
  if (!boundStopRequests->solver && !boundStopRequests->fit) return false;
  programStopped = true;
  ++programStops;
  return true;
}

inline bool EndLoop(const RunOp* op, const RunOp* ops) {
  return op->arg <= op - ops && (++backwardJumps & 0xFFFFu) == 0 && LoopCheckpoint();
}

// The comparisons of a program up to and including `at`: the number of the comparison at `at` as
// written, however often the loops before it ran their own.
int ComparisonsUpTo(const RunOp* ops, const RunOp* at) {
  int count = 0;
  for (const RunOp* op = ops; op <= at; ++op)
    if (op->code >= R_LE && op->code <= R_GT) ++count;
  return count;
}

void ReportDivisionByZero(int line, const char* message) {
  lang.lineCounter = line + 1;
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
      &&L_STORE_LINKED,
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
      &&L_PUSH_SUM_ADD_SUB,
      &&L_STORE_PUSH_SUM_ADD_SUB,
  };
  static_assert(sizeof kDispatch / sizeof kDispatch[0] == R_CODE_COUNT);
  if (column.handlersOf != kDispatch) {
    for (const RunOp& op : column.run) op.handler = kDispatch[op.code];
    column.handlersOf = kDispatch;
  }
  const RunOp* const ops = column.run.data();
  backwardJumps = 0;
  const double* const* const factors = column.factors.data();
  const SumTerm* const terms = column.terms.data();
  const RunOp* op = ops;
  double* sp = lang.evaluationStack;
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
  auto compare = [&](bool holds, double below, double top, double margin, int kind) {
    if constexpr (FitConditions) {
      conditionMargins.push_back({margin, kind, static_cast<int>(op - ops)});
      if (!holds) {
        const double violation = std::fabs(below - top);
        if (!std::isfinite(violation) && firstNonFiniteCondition == 0)
          firstNonFiniteCondition = ComparisonsUpTo(ops, op);
        penalty += violation;
      }
    }
    return holds ? 1.0 : 0.0;
  };
  auto store = [&](double* target) { *target = acc; };
#define NEXT goto*(++op)->handler
#define JUMP(index)     \
  do {                  \
    op = ops + (index); \
    goto * op->handler; \
  } while (0)
  goto * op->handler;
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
  acc = compare(b <= acc, b, acc, b - acc, 0);
  NEXT;
}
L_GE : {
  const double b = *--sp;
  acc = compare(b >= acc, b, acc, acc - b, 0);
  NEXT;
}
L_EQ : {
  const double b = *--sp;
  acc = compare(b == acc, b, acc, b - acc, 1);
  NEXT;
}
L_NE : {
  const double b = *--sp;
  acc = compare(b != acc, b, acc, 0.0, 2);
  NEXT;
}
L_LT : {
  const double b = *--sp;
  acc = compare(b < acc, b, acc, b - acc, 0);
  NEXT;
}
L_GT : {
  const double b = *--sp;
  acc = compare(b > acc, b, acc, acc - b, 0);
  NEXT;
}
L_DROP:
  acc = *--sp;
  NEXT;
L_STORE:
  store(op->target);
  acc = *--sp;
  NEXT;
L_STORE_LINKED : {
  const ModelSymbol* s = op->symbol;
  *s->slot = acc;
  if (s->linked && s->twin) *s->twin->slot = acc;
  acc = *--sp;
  NEXT;
}
L_JMP:
  if (EndLoop(op, ops)) return penalty;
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
  if (jump) {
    if (EndLoop(op, ops)) return penalty;
    JUMP(op->arg);
  }
  NEXT;
}
L_PUSH_SUMV:
  *sp++ = acc;
  goto L_FIRST_SUM;
L_STORE_PUSH_SUMV:
  store(op->target);
L_FIRST_SUM : {
  const SumTerm* t = terms + op->offset;
  acc = t->Read();
  for (const SumTerm* e = t++ + op->arg; t != e; ++t) acc += t->Read();
  NEXT;
}
L_SUMV : {
  const SumTerm* t = terms + op->offset;
  for (const SumTerm* e = t + op->arg; t != e; ++t) acc += t->Read();
  NEXT;
}
L_PUSH_PRODV:
  *sp++ = acc;
  goto L_FIRST_PRODUCT;
L_STORE_PUSH_PRODV:
  store(op->target);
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
  store(op->target);
  acc = *op->variable2;
  NEXT;
L_STORE_PUSH_K:
  store(op->target);
  acc = op->constant2;
  NEXT;
#define SUM(n) acc += t[n].Read()
// The written-out forms keep their operands in the instruction.
#define FIRST_SUM                  \
  const SumTerm* t = op->sumTerms; \
  acc = t[0].Read()
#define FIRST_PRODUCT                      \
  const double* const* f = op->factorList; \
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
  store(op->target);
  {
    FIRST_SUM;
    SUM(1);
    NEXT;
  }
L_STORE_PUSH_SUMV3:
  store(op->target);
  {
    FIRST_SUM;
    SUM(1);
    SUM(2);
    NEXT;
  }
L_STORE_PUSH_SUMV4:
  store(op->target);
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
  store(op->target);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    NEXT;
  }
L_STORE_PUSH_PRODV3:
  store(op->target);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    NEXT;
  }
L_STORE_PUSH_PRODV4:
  store(op->target);
  {
    FIRST_PRODUCT;
    acc *= *f[1];
    acc *= *f[2];
    acc *= *f[3];
    NEXT;
  }
L_PUSH_SUM_ADD_SUB:
  *sp++ = acc;
  goto L_FIRST_SUM_ADD_SUB;
L_STORE_PUSH_SUM_ADD_SUB:
  store(op->target);
L_FIRST_SUM_ADD_SUB : {
  const double* const* f = factors + op->offset;
  const double* const* const split = f + op->adds;
  const double* const* const e = f + op->arg;
  acc = **f++;
  for (; f != split; ++f) acc += **f;
  for (; f != e; ++f) acc -= **f;
  NEXT;
}
#undef SUM
#undef FIRST_SUM
#undef FIRST_PRODUCT
#undef NEXT
#undef JUMP
}

}  // namespace

void ExecuteProgram(const Column& column) {
  NoteModelValueWrite();
  Execute<false>(column);
}

}  // namespace model_language

using namespace model_language;

bool TakeProgramStop() {
  const bool stopped = programStopped;
  programStopped = false;
  return stopped;
}

std::uint32_t ProgramStopCount() {
  return programStops;
}

bool TakeLoopLimit() {
  const bool reached = loopLimitReached;
  loopLimitReached = false;
  return reached;
}

StopRequestFlags* BindStopRequests(StopRequestFlags* flags) {
  StopRequestFlags* previous = boundStopRequests == &idleStopRequests ? nullptr : boundStopRequests;
  boundStopRequests = flags ? flags : &idleStopRequests;
  return previous;
}

StopRequestFlags& BoundStopRequests() {
  return *boundStopRequests;
}

void SetLoopEventsHook(LoopEventsHook hook) {
  loopEventsHook = hook;
}

int RunModelPass() {
  const int pass = ActivePass();
  if (pass == 1) LinkCompoundVariables();
  if (pass == 0) LinkCompoundTwins();
  if (RecompileFlag == 1) Compile(pass);
  Column& column = lang.columns[pass];
  if (column.generation == 0) return 1;  // never compiled: nothing to run
  if (!Runnable(column)) return 0;
  if (column.cells[0].opcode == 0) return 1;
  if (column.twinChanges != ModelTwinChanges()) BuildRunProgram(column);
  NoteModelValueWrite();
  Execute<false>(column);
  return 1;
}

double EvalFitConditions() {
  ParsePass = 3;
  double penalty = 0.0;
  firstNonFiniteCondition = 0;
  conditionMargins.clear();
  Column& column = lang.columns[3];
  if (Runnable(column) && column.cells[0].opcode != 0) {
    if (column.twinChanges != ModelTwinChanges()) BuildRunProgram(column);
    NoteModelValueWrite();
    penalty = Execute<true>(column);
  }
  ParsePass = 1;
  return penalty;
}

int LastNonFiniteFitCondition() {
  return firstNonFiniteCondition;
}

const std::vector<FitConditionMargin>& LastFitConditionMargins() {
  return conditionMargins;
}

int FitConditionComparisonAt(int at) {
  const Column& column = lang.columns[3];
  if (at < 0 || static_cast<size_t>(at) >= column.run.size()) return 0;
  return ComparisonsUpTo(column.run.data(), column.run.data() + at);
}

bool FitConditionDecidesFlow(int at) {
  const Column& column = lang.columns[3];
  if (at < 0 || static_cast<size_t>(at) + 1 >= column.run.size()) return false;
  const int next = column.run[static_cast<size_t>(at) + 1].code;
  return next == R_JF || next == R_JT;
}
