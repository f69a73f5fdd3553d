// The shipped examples carry their own answers: each right-hand side vanishes at the steady state
// its comment gives (or has the documented rate), so a slip in a model text shows here before any
// solver runs.
#include <cmath>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/task_runners.h"
#include "engine_fixture.h"

namespace {

class ExampleTest : public EngineTest {
 protected:
  std::vector<double> rhsAt(const std::vector<double>& x) {
    compile_model_texts(control);
    double state[kStateEntries] = {};
    for (size_t i = 0; i < x.size(); ++i) state[i + 1] = x[i];
    SetXValues(state);
    const ModelEvaluator model;
    model.useRightHandSides();
    model.keepCompiled();
    model.run();
    double f[kStateEntries] = {};
    model.readRightHandSides(f);
    return std::vector<double>(f + 1, f + 1 + x.size());
  }
};

TEST_F(ExampleTest, RightHandSidesMatchTheDocumentedStates) {
  const double phi2 = std::pow((1 + std::sqrt(5.0)) / 2, 2);
  const double bound = (1.55 - std::sqrt(1.55 * 1.55 - 2.0)) / 2;  // receptor: C^2 - 1.55 C + 0.5 = 0
  struct Case {
    const char* model;
    std::vector<double> state, rhs;
  } cases[] = {
      {"Examples/pathway.vmr", {0.25, 1, 0.6, 0.8}, {0, 0, 0, 0}},
      {"Examples/toggle_switch.vmr", {phi2, 1 / phi2}, {0, 0}},
      {"Examples/brusselator.vmr", {1, 3}, {0, 0}},
      {"Examples/receptor_ligand.vmr", {1 - bound, 0.5 - bound, bound}, {0, 0, 0}},
      {"Examples/gene_repressor.vmr", {0.4, 2}, {0, 0}},
      {"Examples/enzyme.vmr", {2, 0}, {-0.5, 0.5}},  // S = Km: half the maximal rate
      {"Examples/decay_fit.vmr", {1, 0}, {-0.5, 0.5}},
      {"Examples/robertson.vmr", {0.5, 1e-5, 0.5}, {-0.02 + 0.05, 0.02 - 3e-3 - 0.05, 3e-3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    openShipped(c.model);
    const std::vector<double> f = rhsAt(c.state);
    ASSERT_EQ(f.size(), c.rhs.size());
    for (size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], c.rhs[i], 1e-9) << "F[" << i + 1 << "]";
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

}  // namespace
