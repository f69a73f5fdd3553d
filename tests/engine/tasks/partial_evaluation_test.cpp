// Right-hand sides evaluated in part (one state entry changed since the last full run) against the
// same sequence of states evaluated in full: F and every variable of the table, bit for bit.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/model_dependencies.h"
#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "engine/ode/generated_network.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/model_evaluator.h"

namespace {

struct PartialCase {
  const char* name;
  int dimension;
  bool compounds;  // the shipped model's compounds A and B stay linked to X[1] and X[2]
  std::string ini;
  std::string rhs;
  bool runsInPart;  // whether any evaluation may run in part
};

std::vector<PartialCase> PartialCases() {
  const gennet::Network net = gennet::Generate(30, 3);
  const std::string four =
      "X[1] = 0.5;\nX[2] = 0.4;\nX[3] = 0.3;\nX[4] = 0.2;\nk1 = 1.5;\nk2 = 0.7;\nT = 2;\n";
  return {
      {"mass action network", 30, false, net.initialText(), net.rhsText(), true},
      {"conditionals", 4, false, four,
       "if (X[1] > X[2]) { V[1] = k1*X[1]; } else { V[1] = k1*X[2]*X[3]; }\n"
       "V[2] = k2*X[3];\n"
       "if (X[4] < 0.5) { V[3] = exp(-X[4]); } else { V[3] = 0; }\n"
       "X[2] > X[3];\n"
       "F[1] = -V[1] + V[3];\nF[2] = V[1] - V[2];\nF[3] = V[2] - V[3];\nF[4] = V[3] - V[1]*X[4];\n",
       true},
      {"loops", 4, false, four,
       "s = 0;\ni = 0;\nwhile (i < X[2]*6) { s = s + X[1]*i; i = i + 1; }\n"
       "j = 0;\ndo { t = X[3]*j + X[2]; j = j + 1; } while (j < 2);\n"
       "F[1] = -s;\nF[2] = s - t;\nF[3] = t - X[3];\nF[4] = X[1] - X[4];\n",
       true},
      {"pools", 4, false, four,
       "V[4] = 2*X[3];\nX[3] = T - X[1] - X[2];\nV[1] = k1*X[1];\nV[2] = k2*X[2]*X[3];\n"
       "F[1] = -V[1];\nF[2] = V[1] - V[2];\nF[3] = 0;\nF[4] = V[4] - k2*X[4];\n",
       true},
      {"built-ins", 4, false, four,
       "F[1] = -pow(X[1], 2) + sqrt(X[2]);\n"
       "F[2] = ifgt(X[1], X[2], X[3], -X[3]) + fabs(sin(X[2]));\n"
       "F[3] = log(X[3])*sign(X[1] - 0.5) + ifle(X[3], 0.5, 1, 2);\n"
       "F[4] = exp(-X[4])/X[1] + floor(X[2]*10);\n",
       true},
      {"linked compounds", 2, true, "A = 1;\nB = 0.5;\nk = 2;\n",
       "V[1] = k*A*B;\nB = B*1.5;\nF[1] = -V[1];\nF[2] = V[1] - A + X[2];\n", true},
      {"values carried between runs", 4, false, four + "b = 0;\nc = 0;\n",
       "a = 1;\nF[1] = -b*X[1];\nb = X[2] + c;\nc = c + 1;\nF[2] = b;\nF[3] = a;\nF[4] = 0;\n", false},
      {"a variable written on some paths", 4, false, four,
       "if (X[1]*1e7 - floor(X[1]*1e7) > 0.5) { w = X[2]*2; } else { }\nF[1] = -X[1];\nF[2] = X[1] - "
       "X[2];\nF[3] = X[3]*X[4];\n"
       "F[4] = X[4];\n",
       true},
  };
}

using Record = std::vector<std::uint64_t>;

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class PartialRhsEvaluationTest : public EngineTest {
 protected:
  // Full runs at random states, each followed by one evaluation per state entry with that entry
  // changed (small and large steps, some across a branch), a parameter set between two of them and
  // an evaluation at the unchanged state; after each, F[0..last] and the whole table.
  std::vector<Record> runSequence(const PartialCase& c, bool inPart) {
    const ModelEvaluator model(c.dimension);
    EXPECT_TRUE(model.compileInitialValues()) << ParserErrorText();
    EXPECT_TRUE(model.compileRightHandSides(true)) << ParserErrorText();
    StateVector x{}, y{}, f{};
    model.readAllState(x.data());
    const int last = model.lastStateEntry();
    std::vector<Record> records;
    auto record = [&] {
      Record r;
      for (int i = 0; i <= last; ++i) r.push_back(Bits(f[i]));
      ModelSymbolTable().ForEachNewestFirst([&](const ModelSymbol& s) { r.push_back(Bits(s.Value())); });
      records.push_back(std::move(r));
    };
    gennet::Random random(11);
    for (int round = 0; round < 6; ++round) {
      StateVector y0 = x;
      y0[0] = 0.25 * round;
      for (int i = 1; i <= c.dimension; ++i) y0[i] = 0.1 + random.uniform();
      if (inPart && round % 2)
        model.evaluateState(y0.data(), f.data());
      else
        model.evaluate(y0.data(), f.data());
      record();
      for (int k = 1; k <= c.dimension; ++k) {
        y = y0;
        y[k] += random.below(3) == 0 ? 0.4 * random.uniform() : 1e-7 * y[k];
        if (inPart)
          model.evaluateState(y.data(), f.data());
        else
          model.evaluate(y.data(), f.data());
        record();
        if (round == 4 && k == c.dimension / 2) SetVariable("k1", 1.25);
      }
      if (inPart)
        model.evaluateState(y0.data(), f.data());
      else
        model.evaluate(y0.data(), f.data());
      record();
    }
    return records;
  }
};

TEST_F(PartialRhsEvaluationTest, PartialRunsLeaveEveryValueAsAFullRunWould) {
  for (const PartialCase& c : PartialCases()) {
    SCOPED_TRACE(c.name);
    openShipped("Examples/decay_fit.vmr");
    if (!c.compounds) {
      Store().PATH->N2 = 0;
      Store().PATH->N1 = 0;
    }
    ModelOptions.OdeDimension = c.dimension;  // the state entries are X[1]..X[dimension]
    setTexts(c.ini, c.rhs);
    const std::vector<Record> full = runSequence(c, false);
    const std::uint64_t before = PartialRightHandSideRunCount();
    const std::vector<Record> partial = runSequence(c, true);
    const std::uint64_t partialRuns = PartialRightHandSideRunCount() - before;
    EXPECT_EQ(partialRuns > 0, c.runsInPart) << partialRuns;
    ASSERT_EQ(full.size(), partial.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      ASSERT_EQ(full[i].size(), partial[i].size()) << "evaluation " << i;
      for (std::size_t v = 0; v < full[i].size(); ++v)
        ASSERT_EQ(full[i][v], partial[i][v]) << "evaluation " << i << ", value " << v;
    }
    ModelOpen = 0;
    FreeModelStore();
  }
}

}  // namespace
