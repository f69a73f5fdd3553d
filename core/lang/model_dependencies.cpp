// Partial runs of the right-hand sides: the top-level statements of the compiled program with the
// variables they read and write, which variables a run may read before writing them or leave
// unwritten, and per changed state entry the reduced program of the statements it reaches.
#include "core/lang/model_dependencies.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lang/model_language_state.h"

namespace model_language {

using namespace model_token;

namespace {

constexpr int kRhsPass = 1;

struct Statement {
  int first = 0;  // rows [first, end) of the compiled column
  int end = 0;
  std::vector<int> reads;   // variable indexes, distinct
  std::vector<int> writes;  // stored variables and their twins, distinct
};

struct Reduced {
  enum State : std::uint8_t { Unknown, Impossible, Ready };
  State state = Unknown;
  Column program;
  std::vector<int> writes;  // what a run may change: put back before the next partial run
};

struct Plan {
  bool usable = false;
  std::uint64_t compileSerial = 0;
  std::uint64_t generation = 0;
  std::uint64_t twinChanges = 0;  // the reduced programs' stores are settled against the links
  int last = -1;
  std::vector<ModelSymbol*> variables;
  std::unordered_map<const ModelSymbol*, int> indexOf;
  std::vector<Statement> statements;
  std::vector<std::vector<int>> readers, writers;  // per variable: statement indexes
  std::vector<char> refreshed;                     // set from the solver's state before every run
  std::vector<char> maybeUnwritten;                // written on some paths through the program only
  std::vector<char> shared;                        // more than one writer (the state copy counts as one)
  std::vector<int> forced;                         // statements that write refreshed variables
  std::vector<Reduced> reduced;                    // per state entry 0..last
  std::vector<double> base;                        // per variable: its value after the last full run
  bool baseTaken = false;
  int dirtyEntry = -1;  // the entry of the last partial run
};

Plan plan;
std::uint64_t compileSerial = 1;
std::uint64_t partialRuns = 0;

const ModelSymbol* TwinOf(const ModelSymbol* s) {
  return s && s->linked && s->twin ? s->twin : nullptr;
}

bool IsJumpOpcode(int opcode) {
  return opcode == GOTO || opcode == JMP_FALSE || opcode == JMP_TRUE;
}

int JumpTarget(const ModelInstruction& c) {
  return (c.opcode == GOTO ? c.jump.first : c.jump.second) + 1;
}

// Stack change of a row, as the evaluator runs it.
int StackChange(const ModelInstruction& c) {
  switch (c.opcode) {
    case NUM:
    case VAR:
      return 1;
    case ADD:
    case SUB:
    case MULT:
    case DIV:
    case PWR:
    case STORE:
    case JMP_FALSE:
    case JMP_TRUE:
      return -1;
    case FNCT4:
      return -3;
    case LE_OP:
    case GE_OP:
    case EQ_OP:
    case NE_OP:
    case LT:
    case GT:
      return c.statement ? -2 : -1;
    default:
      return 0;
  }
}

// Twins change only through a new link (counted) or a new symbol table (a new generation).
bool CurrentFor(int last) {
  return plan.compileSerial == compileSerial && plan.generation == ModelSymbolTable().Generation() &&
         plan.last == last && plan.twinChanges == ModelTwinChanges();
}

int IndexOf(ModelSymbol* s) {
  const auto [it, added] = plan.indexOf.try_emplace(s, static_cast<int>(plan.variables.size()));
  if (added) plan.variables.push_back(s);
  return it->second;
}

// Must-write analysis over the basic blocks: a variable the program writes is either written before
// every read of it and on every path to the end, or its value depends on earlier runs.
bool WritesBeforeReads(const ModelInstruction* cells, int end, std::vector<char>& written) {
  const std::size_t count = plan.variables.size();
  const std::size_t words = (count + 63) / 64;
  using Bits = std::vector<std::uint64_t>;
  auto set = [](Bits& b, std::size_t i) { b[i / 64] |= std::uint64_t{1} << (i % 64); };
  auto has = [](const Bits& b, std::size_t i) { return (b[i / 64] >> (i % 64)) & 1u; };

  std::vector<char> leader(static_cast<std::size_t>(end) + 1, 0);
  leader[0] = 1;
  for (int row = 0; row < end; ++row)
    if (IsJumpOpcode(cells[row].opcode)) {
      leader[static_cast<std::size_t>(JumpTarget(cells[row]))] = 1;
      leader[static_cast<std::size_t>(row) + 1] = 1;
    }
  std::vector<int> starts;
  std::vector<int> blockOf(static_cast<std::size_t>(end) + 1, -1);
  for (int row = 0; row < end; ++row) {
    if (leader[static_cast<std::size_t>(row)]) starts.push_back(row);
    blockOf[static_cast<std::size_t>(row)] = static_cast<int>(starts.size()) - 1;
  }
  const int blocks = static_cast<int>(starts.size());
  auto blockEnd = [&](int b) { return b + 1 < blocks ? starts[static_cast<std::size_t>(b) + 1] : end; };
  std::vector<std::vector<int>> preds(static_cast<std::size_t>(blocks));
  std::vector<char> reachesExit(static_cast<std::size_t>(blocks), 0);
  std::vector<Bits> defs(static_cast<std::size_t>(blocks), Bits(words, 0));
  for (int b = 0; b < blocks; ++b) {
    const int lastRow = blockEnd(b) - 1;
    const ModelInstruction& c = cells[lastRow];
    auto edge = [&](int row) {
      if (row >= end)
        reachesExit[static_cast<std::size_t>(b)] = 1;
      else
        preds[static_cast<std::size_t>(blockOf[static_cast<std::size_t>(row)])].push_back(b);
    };
    if (IsJumpOpcode(c.opcode)) edge(JumpTarget(c));
    if (c.opcode != GOTO) edge(lastRow + 1);
    for (int row = starts[static_cast<std::size_t>(b)]; row <= lastRow; ++row)
      if (cells[row].opcode == STORE) {
        set(defs[static_cast<std::size_t>(b)], static_cast<std::size_t>(plan.indexOf.at(cells[row].symbol)));
        if (const ModelSymbol* t = TwinOf(cells[row].symbol))
          set(defs[static_cast<std::size_t>(b)], static_cast<std::size_t>(plan.indexOf.at(t)));
      }
  }
  Bits entry(words, 0);
  for (std::size_t v = 0; v < count; ++v)
    if (plan.refreshed[v]) set(entry, v);
  const Bits all(words, ~std::uint64_t{0});
  std::vector<Bits> in(static_cast<std::size_t>(blocks), all), out(static_cast<std::size_t>(blocks), all);
  for (bool changed = true; changed;) {
    changed = false;
    for (int b = 0; b < blocks; ++b) {
      Bits now = b == 0 ? entry : all;
      for (int p : preds[static_cast<std::size_t>(b)])
        for (std::size_t w = 0; w < words; ++w) now[w] &= out[static_cast<std::size_t>(p)][w];
      in[static_cast<std::size_t>(b)] = now;
      for (std::size_t w = 0; w < words; ++w) now[w] |= defs[static_cast<std::size_t>(b)][w];
      if (now != out[static_cast<std::size_t>(b)]) {
        out[static_cast<std::size_t>(b)] = std::move(now);
        changed = true;
      }
    }
  }
  written.assign(count, 0);
  for (const Bits& d : defs)
    for (std::size_t v = 0; v < count; ++v)
      if (has(d, v)) written[v] = 1;
  for (int b = 0; b < blocks; ++b) {
    Bits now = in[static_cast<std::size_t>(b)];
    for (int row = starts[static_cast<std::size_t>(b)]; row < blockEnd(b); ++row) {
      const ModelInstruction& c = cells[row];
      if (c.opcode == VAR) {
        const std::size_t v = static_cast<std::size_t>(plan.indexOf.at(c.symbol));
        if (written[v] && !has(now, v)) return false;  // the value of an earlier run
      } else if (c.opcode == STORE) {
        set(now, static_cast<std::size_t>(plan.indexOf.at(c.symbol)));
        if (const ModelSymbol* t = TwinOf(c.symbol)) set(now, static_cast<std::size_t>(plan.indexOf.at(t)));
      }
    }
  }
  Bits atEnd = all;
  bool exits = false;
  for (int b = 0; b < blocks; ++b)
    if (reachesExit[static_cast<std::size_t>(b)]) {
      exits = true;
      for (std::size_t w = 0; w < words; ++w) atEnd[w] &= out[static_cast<std::size_t>(b)][w];
    }
  if (!exits) return false;
  plan.maybeUnwritten.assign(count, 0);
  for (std::size_t v = 0; v < count; ++v) plan.maybeUnwritten[v] = written[v] && !has(atEnd, v);
  return true;
}

void BuildPlan(int last) {
  plan = Plan();
  plan.compileSerial = compileSerial;
  plan.generation = ModelSymbolTable().Generation();
  plan.twinChanges = ModelTwinChanges();
  plan.last = last;
  plan.reduced.resize(static_cast<std::size_t>(last) + 1);
  const ModelReferenceTables& refs = ModelReferences();
  const Column& column = lang.columns[kRhsPass];
  if (!Runnable(column) || column.cells[0].opcode == 0) return;
  const ModelInstruction* cells = column.cells.get();
  int end = 0;
  while (end < kParserCodeRows && cells[end].opcode != 0) ++end;

  // Statement boundaries: the stack is empty and no jump crosses them.
  std::vector<int> depth(static_cast<std::size_t>(end), 0);
  std::vector<int> crossing(static_cast<std::size_t>(end) + 2, 0);
  int d = 0;
  for (int row = 0; row < end; ++row) {
    const ModelInstruction& c = cells[row];
    if ((c.opcode == FNCT || c.opcode == FNCT4) && c.symbol->function &&
        !IsStatelessBuiltIn(c.symbol->function))
      return;
    d += StackChange(c);
    if (d < 0) return;
    depth[static_cast<std::size_t>(row)] = d;
    if (!IsJumpOpcode(c.opcode)) continue;
    const int t = JumpTarget(c);
    if (t < 0 || t > end) return;
    const int from = t > row ? row + 1 : t + 1;
    const int to = t > row ? t - 1 : row;
    if (from <= to) {
      ++crossing[static_cast<std::size_t>(from)];
      --crossing[static_cast<std::size_t>(to) + 1];
    }
  }
  int open = 0;
  Statement current;
  for (int row = 0; row < end; ++row) {
    open += crossing[static_cast<std::size_t>(row)];
    if (row > current.first && open == 0 && depth[static_cast<std::size_t>(row) - 1] == 0) {
      current.end = row;
      plan.statements.push_back(std::move(current));
      current = Statement();
      current.first = row;
    }
    const ModelInstruction& c = cells[row];
    if (c.opcode == VAR) {
      current.reads.push_back(IndexOf(c.symbol));
    } else if (c.opcode == STORE) {
      current.writes.push_back(IndexOf(c.symbol));
      if (const ModelSymbol* t = TwinOf(c.symbol))
        current.writes.push_back(IndexOf(const_cast<ModelSymbol*>(t)));
    }
  }
  current.end = end;
  plan.statements.push_back(std::move(current));

  const std::size_t count = plan.variables.size();
  plan.refreshed.assign(count, 0);
  for (int i = 0; i <= last; ++i) {
    const ModelSymbol* x = refs.X[i];
    const ModelSymbol* t = TwinOf(x);
    if (t && TwinOf(t) != x) return;  // a name shared by compounds: the links change from run to run
    for (const ModelSymbol* s : {x, t}) {
      const auto it = s ? plan.indexOf.find(s) : plan.indexOf.end();
      if (it != plan.indexOf.end()) plan.refreshed[static_cast<std::size_t>(it->second)] = 1;
    }
  }
  std::vector<char> written;
  if (!WritesBeforeReads(cells, end, written)) return;

  plan.readers.assign(count, {});
  plan.writers.assign(count, {});
  for (int s = 0; s < static_cast<int>(plan.statements.size()); ++s) {
    Statement& st = plan.statements[static_cast<std::size_t>(s)];
    for (std::vector<int>* list : {&st.reads, &st.writes}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    for (int v : st.reads) plan.readers[static_cast<std::size_t>(v)].push_back(s);
    for (int v : st.writes) plan.writers[static_cast<std::size_t>(v)].push_back(s);
  }
  plan.shared.assign(count, 0);
  for (std::size_t v = 0; v < count; ++v) {
    plan.shared[v] = plan.writers[v].size() + (plan.refreshed[v] ? 1 : 0) > 1;
    if (plan.refreshed[v])
      plan.forced.insert(plan.forced.end(), plan.writers[v].begin(), plan.writers[v].end());
  }
  std::sort(plan.forced.begin(), plan.forced.end());
  plan.forced.erase(std::unique(plan.forced.begin(), plan.forced.end()), plan.forced.end());
  plan.base.assign(count, 0.0);
  plan.usable = true;
}

// The statements a change of X[k] reaches, with those that must run beside them so that every
// statement reads the values a full run would give it: all writers of a variable written more than
// once (and of the state entries the program writes), wherever one of them runs or it is read.
void BuildReduced(int k) {
  Reduced& r = plan.reduced[static_cast<std::size_t>(k)];
  r.state = Reduced::Impossible;
  const std::size_t statementCount = plan.statements.size();
  const std::size_t count = plan.variables.size();
  std::vector<char> chosen(statementCount, 0), changed(statementCount, 0);
  std::vector<char> changedVariable(count, 0), coupled(count, 0);
  std::vector<int> variableQueue, statementQueue;
  auto choose = [&](int s) {
    if (chosen[static_cast<std::size_t>(s)]) return;
    chosen[static_cast<std::size_t>(s)] = 1;
    statementQueue.push_back(s);
  };
  auto change = [&](int v) {
    if (changedVariable[static_cast<std::size_t>(v)]) return;
    changedVariable[static_cast<std::size_t>(v)] = 1;
    variableQueue.push_back(v);
  };
  const ModelSymbol* x = ModelReferences().X[k];
  for (const ModelSymbol* s : {x, TwinOf(x)}) {
    const auto it = s ? plan.indexOf.find(s) : plan.indexOf.end();
    if (it != plan.indexOf.end()) change(it->second);
  }
  for (int s : plan.forced) choose(s);
  while (!variableQueue.empty() || !statementQueue.empty()) {
    while (!variableQueue.empty()) {
      const int v = variableQueue.back();
      variableQueue.pop_back();
      for (int s : plan.readers[static_cast<std::size_t>(v)]) {
        if (changed[static_cast<std::size_t>(s)]) continue;
        changed[static_cast<std::size_t>(s)] = 1;
        choose(s);
        for (int w : plan.statements[static_cast<std::size_t>(s)].writes) {
          if (plan.maybeUnwritten[static_cast<std::size_t>(w)]) return;  // its value may be an earlier run's
          change(w);
        }
      }
    }
    while (!statementQueue.empty()) {
      const Statement& st = plan.statements[static_cast<std::size_t>(statementQueue.back())];
      statementQueue.pop_back();
      for (const std::vector<int>* list : {&st.reads, &st.writes})
        for (int v : *list) {
          if (!plan.shared[static_cast<std::size_t>(v)] || coupled[static_cast<std::size_t>(v)]) continue;
          coupled[static_cast<std::size_t>(v)] = 1;
          for (int s : plan.writers[static_cast<std::size_t>(v)]) choose(s);
        }
    }
  }

  const ModelInstruction* cells = lang.columns[kRhsPass].cells.get();
  std::size_t rows = 0;
  for (std::size_t s = 0; s < statementCount; ++s)
    if (chosen[s]) rows += static_cast<std::size_t>(plan.statements[s].end - plan.statements[s].first);
  r.program.cells = MakeCells(rows + 1);
  std::vector<char> writes(count, 0);
  int at = 0;
  for (std::size_t s = 0; s < statementCount; ++s) {
    if (!chosen[s]) continue;
    const Statement& st = plan.statements[s];
    const int shift = at - st.first;
    for (int row = st.first; row < st.end; ++row) {
      ModelInstruction c = cells[row];
      if (IsJumpOpcode(c.opcode)) {
        const int target = JumpTarget(c);
        if (target < st.first || target > st.end) return;
        (c.opcode == GOTO ? c.jump.first : c.jump.second) = target + shift - 1;
      }
      r.program.cells[static_cast<std::size_t>(at++)] = c;
    }
    for (int w : st.writes) writes[static_cast<std::size_t>(w)] = 1;
  }
  for (std::size_t v = 0; v < count; ++v)
    if (writes[v]) r.writes.push_back(static_cast<int>(v));
  r.program.generation = ModelSymbolTable().Generation();
  if (!BuildRunProgram(r.program)) return;
  r.state = Reduced::Ready;
}

}  // namespace

void NoteProgramCompiled(int pass) {
  if (pass == kRhsPass) ++compileSerial;
}

}  // namespace model_language

using namespace model_language;

bool NoteFullRightHandSideRun(int last) {
  if (last < 0) return false;
  if (!CurrentFor(last)) BuildPlan(last);
  plan.baseTaken = false;
  plan.dirtyEntry = -1;
  return plan.usable;
}

bool BeginPartialRightHandSideRun(int k) {
  if (!plan.usable || k < 1 || k > plan.last) return false;
  Reduced& r = plan.reduced[static_cast<std::size_t>(k)];
  if (r.state == Reduced::Unknown) BuildReduced(k);
  if (r.state != Reduced::Ready) return false;
  if (!plan.baseTaken) {
    for (std::size_t v = 0; v < plan.variables.size(); ++v) plan.base[v] = plan.variables[v]->Value();
    plan.baseTaken = true;
  } else if (plan.dirtyEntry >= 0) {
    for (int v : plan.reduced[static_cast<std::size_t>(plan.dirtyEntry)].writes)
      plan.variables[static_cast<std::size_t>(v)]->Value() = plan.base[static_cast<std::size_t>(v)];
  }
  plan.dirtyEntry = k;
  return true;
}

void RunPartialRightHandSides(int k) {
  ExecuteProgram(plan.reduced[static_cast<std::size_t>(k)].program);
  ++partialRuns;
}

std::uint64_t PartialRightHandSideRunCount() {
  return partialRuns;
}
