#include "network/conservation_pools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/lang/model_symbols.h"
#include "core/store/model_store.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "engine/tasks/model_tasks.h"
#include "network/network_messages.h"
#include "network/section_writers.h"
#include "platform/dialogs.h"

namespace {

bool rowIsZero(const WorkMatrix& A, int row, int from, int to, double tol) {
  for (int t = from; t <= to; ++t)
    if (std::fabs(A.at(row, t)) > tol) return false;
  return true;
}

void exchange(WorkMatrix& A, WorkMatrix& C, std::vector<int>& perm, int a, int b, int c, int n, int m) {
  A.swapRows(a, b, c, n);
  C.swapRows(a, b, 1, m);
  std::swap(perm[a], perm[b]);
}

}  // namespace

std::string PoolTermText(double coefficient, bool first, const std::string& name) {
  std::string term = coefficient < 0 ? "-" : (first ? " " : "+");
  const double magnitude = std::fabs(coefficient);
  if (std::fabs(magnitude - 1.0) <= 1e-12)
    term += name;
  else
    term += ShortestNumberText(magnitude) + "*" + name;
  return term;
}

bool AppendToModelText(int slot, const std::string& text, const char* caption) {
  char* target = Store().text(slot);
  const std::size_t length = std::strlen(target);
  if (length + text.size() >= static_cast<std::size_t>(kTextSlotSize)) {
    ShowMessage(kMemoryText, caption, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  std::memcpy(target + length, text.c_str(), text.size() + 1);
  return true;
}

int EliminateRows(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm,
                  const EliminationTolerances& tol) {
  const int p = std::max(m, n);
  perm.assign(static_cast<std::size_t>(p) + 1, 0);
  for (int i = 1; i <= p; ++i) {
    perm[i] = i;
    for (int j = 1; j <= p; ++j) C.at(i, j) = i == j ? 1.0 : 0.0;
  }
  if (m <= 0) return 0;
  if (m == 1) return rowIsZero(A, 1, 1, n, tol.zeroRow) ? 0 : 1;
  int rank = m;
  for (int k = 1; k <= m - 1 && k <= rank && k <= n; ++k) {
    // The search runs to the last column: a pivot there is as good as any (stopping one column
    // early left such ranks too high).
    int c = k;
    int pivotRow = 0;
    while (c <= n) {
      double best = 0;
      int row = 0;
      for (int r = k; r <= m; ++r) {
        const double v = std::fabs(A.at(r, c));
        if (v > best) {
          best = v;
          row = r;
        }
      }
      if (row && (tol.anyPivot ? best != 0.0 : best > tol.pivot)) {
        pivotRow = row;
        break;
      }
      ++c;
    }
    if (!pivotRow) {
      // Rows k..m are zero in every column: none of them is independent.
      rank = k - 1;
      break;
    }
    if (pivotRow != k) exchange(A, C, perm, pivotRow, k, c, n, m);
    for (int i = k + 1; i <= m; ++i) {
      if (std::fabs(A.at(i, c)) < tol.eliminate) continue;
      const double f = A.at(i, c) / A.at(k, c);
      for (int t = c; t <= n; ++t) A.at(i, t) -= f * A.at(k, t);
      for (int t = 1; t <= m; ++t) C.at(i, t) -= f * C.at(k, t);
    }
    for (int i = k + 1; i <= rank;) {
      if (rowIsZero(A, i, c, n, tol.zeroRow)) {
        if (i != rank) exchange(A, C, perm, i, rank, c, n, m);
        --rank;
      } else {
        ++i;
      }
    }
  }
  return rank;
}

int EliminateStoichiometry(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm) {
  return EliminateRows(A, C, m, n, perm, {1e-6, false, 1e-6, 1e-6});
}

int EliminateFluxes(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm) {
  return EliminateRows(A, C, m, n, perm, {0.0, true, 1e-50, 1e-5});
}

namespace {

double randomFor(int type) {
  if (type == 2) return DesignerRandom() * 1e-5;
  if (type == 0 || type == 1 || type == 3 || type == 4 || type == 5 || type == 6) return DesignerRandom();
  return 0.0;
}

// Entries left over from cancellation (a few units of the last place) are zeros: the pools' texts
// and the order of their statements must not see them.
void dropRoundingResidue(WorkMatrix& C, int p, int n) {
  double largest = 0;
  for (int t = 1; t <= n; ++t) largest = std::max(largest, std::fabs(C.at(p, t)));
  for (int t = 1; t <= n; ++t)
    if (std::fabs(C.at(p, t)) <= 1e-12 * largest) C.at(p, t) = 0;
}

// True when pool row `from`'s relation names, directly or through other pool relations, the
// dependent compound of pool row `to`.
bool namesThroughPools(const WorkMatrix& C, const std::vector<int>& perm, int from, int to, int f, int n2) {
  std::vector<char> seen(static_cast<std::size_t>(n2) + 1, 0);
  std::vector<int> stack = {from};
  seen[from] = 1;
  while (!stack.empty()) {
    const int r = stack.back();
    stack.pop_back();
    for (int q = f; q <= n2; ++q) {
      if (q == r || seen[q] || C.at(r, perm[q]) == 0) continue;
      if (q == to) return true;
      seen[q] = 1;
      stack.push_back(q);
    }
  }
  return false;
}

// Adds pool rows together so that pools become sums with non-negative coefficients where it can.
// A row is never added to one whose compound it names (directly or through other pools): each
// pool's own compound keeps its coefficient 1, and the pool statements can be put in an order in
// which every dependent compound is assigned before it is used.
void signRepair(WorkMatrix& C, const std::vector<int>& perm, int f, int n2, int n) {
  for (int sweep = 0; sweep < 10; ++sweep) {
    LogPrintf("The Matrix \n");
    for (int p = f; p <= n2; ++p) {
      std::string row;
      for (int j = 1; j <= n; ++j) Appendf(row, "%d  ", static_cast<int>(C.at(p, j)));
      LogPrintf("%s\n", row.c_str());
    }
    for (int p = f; p <= n2; ++p) {
      LogPrintf("Check Pool %d\n", p - f + 1);
      for (int j = 1; j <= n; ++j) {
        if (!(C.at(p, j) < 0)) continue;
        LogPrintf("Negative element was found %d\n", j);
        for (int q = f; q <= n2 && C.at(p, j) < 0; ++q) {
          if (q == p || C.at(q, j) == 0) continue;
          LogPrintf("Element %d in pool %d found \n", j, q - f + 1);
          const double factor = -C.at(p, j) / C.at(q, j);
          int bad = 0;
          for (int t = 1; t <= j - 2; ++t)
            if (factor * C.at(q, t) + C.at(p, t) < 0) {
              bad = t;
              break;
            }
          if (!bad && (C.at(q, perm[p]) != 0 || namesThroughPools(C, perm, q, p, f, n2))) bad = perm[p];
          if (bad) {
            LogPrintf("pool %d is not suitable cause of element %d \n", q - f + 1, bad);
          } else {
            for (int t = 1; t <= n; ++t) C.at(p, t) += factor * C.at(q, t);
            C.at(p, j) = 0;
            dropRoundingResidue(C, p, n);
            LogPrintf("Sum pools %d pool %d \n", p - f + 1, q - f + 1);
          }
        }
      }
    }
  }
}

// The pool rows in the order they are written: a pool whose relation names another pool's
// compound comes after that pool, so every pool line reads values computed in the same
// evaluation. The sign repair never makes two relations name each other, so the order exists.
std::vector<int> poolOrder(const DesignerWork& w, const WorkMatrix& C, int f, int n2, int n) {
  std::vector<int> rows;
  for (int p = f; p <= n; ++p)
    if (w.perm[p] <= n2) rows.push_back(p);
  std::vector<int> order;
  std::vector<int> state(static_cast<std::size_t>(n) + 1, 0);  // 0 new, 1 visiting, 2 placed
  std::function<bool(int)> place = [&](int p) {
    if (state[p] == 2) return true;
    if (state[p] == 1) return false;
    state[p] = 1;
    for (int q : rows)
      if (q != p && C.at(p, w.perm[q]) != 0 && !place(q)) {
        state[p] = 0;
        return false;
      }
    state[p] = 2;
    order.push_back(p);
    return true;
  };
  for (int p : rows)
    if (!place(p)) {
      state[p] = 2;
      order.push_back(p);
    }
  return order;
}

void writePools(DesignerWork& w, const WorkMatrix& C, int rank, int n2, int n) {
  const double* markers = Store().DesignerTables->CompoundRateClass;
  const int f = rank + 1;
  const int sweeps = ModelVariant == 5 ? 2 : 1;
  const std::vector<int> order = poolOrder(w, C, f, n2, n);
  for (int sweep = 1; sweep <= sweeps; ++sweep) {
    int k = 0;
    for (int p : order) {
      const int d = w.perm[p];
      ++k;
      const char* name = CompoundTextName(d);
      w.work += name;
      w.work += "=";
      std::string logLine = markers[d] == 0 ? FormatText(";%s%s", name, "= Declared as an external parameter")
                                            : FormatText("%s=", name);
      // The relation own*x_d + sum c_j x_j = T reads x_d = sum (-c_j/own) x_j + T/own, whatever the
      // sign and size of the compound's own coefficient.
      const double own = C.at(p, d) != 0 ? C.at(p, d) : 1.0;
      bool first = true;
      double pool = 0, magnitude = 0;
      for (int j = 1; j <= n2; ++j) {
        const double cj = C.at(p, j);
        if (cj == 0) continue;
        const double term = cj / own * GetVariable(CompoundTextName(j));
        pool += term;
        magnitude += std::fabs(term);
        if (j == d) continue;
        const std::string text = PoolTermText(-cj / own, first, CompoundTextName(j));
        first = false;
        w.work += text;
        logLine += text;
      }
      // A total that is zero but for rounding is written as zero.
      if (std::fabs(pool) <= 1e-13 * magnitude) pool = 0;
      if (k < static_cast<int>(w.poolValues.size())) w.poolValues[k] = pool;
      if (!w.swapNeeded)
        AppendToModelText(IniSlot(ModelContext),
                          FormatText("Pool[%d]=%s;//%s\n", k, ShortestNumberText(pool).c_str(), name),
                          kInitialDataBufferFull);
      if (!first) {
        w.work += "+";
        logLine += "+";
      }
      Appendf(w.work, "Pool[%d];//=%e for %s\n", k, pool, name);
      Appendf(logLine, "Pool[%d];//=%e\n", k, pool);
      DebugLogPrintf("%s", logLine.c_str());
    }
  }
}

}  // namespace

void GenerateModelText(DesignerWork& w, std::vector<double>& X) {
  const PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  const int n1 = path.N1, n2 = path.N2;
  const int n = std::max(n1, n2);
  if (static_cast<int>(X.size()) <= n) X.resize(static_cast<std::size_t>(n) + 1, 0.0);
  std::vector<double> values(X.begin(), X.begin() + n + 1);

  for (int j = 1; j <= n2; ++j) {
    if (values[j] == 0) values[j] = randomFor(ModelVariant);
  }
  WorkMatrix A(n), C(n);
  for (int m = 1; m <= n2; ++m)
    for (int j = 1; j <= n1; ++j) A.at(m, j) = S[j][m];
  const int rank = EliminateStoichiometry(A, C, n, n, w.perm);
  IndependentCount = rank;
  const int f = rank + 1;
  const int pools = n2 - rank;
  w.poolValues.assign(static_cast<std::size_t>(std::max(pools, 0)) + 2, 0.0);

  w.swapNeeded = false;
  w.swaps.clear();
  if (DesignerAction == 1 && pools > 0) {
    w.work += "<?NB?><?Pools?>\n";
    DebugLogPrintf("%s %d\n", "Total Pools", pools);
    std::vector<bool> used(static_cast<std::size_t>(n) + 1, false);
    std::vector<bool> independent(static_cast<std::size_t>(n) + 1, false);
    for (int p = 1; p <= rank; ++p) independent[w.perm[p]] = true;
    for (int p = f; p <= n; ++p) {
      const int dependent = w.perm[p];
      if (dependent > rank) continue;
      w.swapNeeded = true;
      int b = p;
      for (int q = f; q <= n; ++q)
        if (independent[q] && !used[q]) {
          b = q;
          used[q] = true;
          break;
        }
      w.swaps.emplace_back(dependent, b);
      DebugLogPrintf("%s%d%s%d%s\n", "Before Next Parsing Column X[", dependent, "] will be changed to X[", b,
                     "]");
    }
    if (pools >= 2) signRepair(C, w.perm, f, n2, n);
    if (!w.swapNeeded)
      AppendToModelText(IniSlot(ModelContext), "<?NB?><?Pools initial?>\n", kInitialDataBufferFull);
    writePools(w, C, rank, n2, n);
    w.work += "<?NE?><?Pools?>\n";
    if (!w.swapNeeded)
      AppendToModelText(IniSlot(ModelContext), "<?NE?><?Pools initial?>\n", kInitialDataBufferFull);
  }
  if (DesignerAction == 0) {
    std::vector<double> rates(static_cast<std::size_t>(n) + 1, 0.0);
    WriteRateLaws(w, n2, n1, values.data());
    WriteDifferentialEquations(w, n1, n2, values.data(), rates.data());
  }
  for (int i = 1; i <= n; ++i) X[i] = values[w.perm[i]];
  w.firstPass = false;
}
