// A model evaluated through ModelEvaluator alone, without a runner or solver.

#include <cmath>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/model_evaluator.h"

namespace {

class ModelEvaluatorTest : public EngineTest {
 protected:
  StateVector x{}, y{}, f{}, j{}, v{};

  void SetUp() override { openShipped("Examples/decay_fit.vmr"); }
};

TEST_F(ModelEvaluatorTest, CompilesAndEvaluatesTheRightHandSidesAtAnyPoint) {
  setTexts("A = 1;\nB = 0;\nk = 2;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const ModelEvaluator model(2);
  ASSERT_TRUE(model.compileInitialValues());
  model.readAllState(x.data());
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[2], 0.0);
  ASSERT_TRUE(model.compileRightHandSides(true));
  model.readRightHandSides(f.data());
  EXPECT_EQ(f[1], -2.0);
  EXPECT_EQ(f[2], 2.0);

  // Each point is evaluated from the state handed over, whatever was evaluated before.
  for (double a : {0.5, 3.0, 0.0}) {
    y = x;
    y[0] = 1.5;
    y[1] = a;
    model.evaluate(y.data(), f.data());
    EXPECT_EQ(f[1], -2 * a) << a;
    EXPECT_EQ(f[2], 2 * a) << a;
    EXPECT_EQ(GetVariable("A"), a);
    model.readRates(v.data());
    EXPECT_EQ(v[1], 2 * a);
  }
  // The continuation parameter rides in the entry after the state in the implicit task.
  y[1] = 1.0;
  {
    const InTaskScope inTask(control, InTaskScope::Task::Implicit);
    CopyToField(ContinuationSettings.ParameterName, "k");
    ContinuationSettings.SystemDimension = 3;
    y[3] = 5.0;
    model.evaluate(y.data(), f.data());
  }
  EXPECT_EQ(f[1], -5.0);
  // evaluate_rhs is the evaluator of the solver about to run.
  RunSystemDimension = 2;
  y[1] = 4.0;
  evaluate_rhs(y.data(), f.data());
  EXPECT_EQ(f[2], 20.0);
}

TEST_F(ModelEvaluatorTest, TheStateOfAModelWithoutNetworkCompoundsIsItsSystemDimension) {
  Store().PATH->N2 = 0;
  Store().PATH->N1 = 0;
  setTexts("X[1] = 1;\nX[2] = 0;\nk = 2;\n", "F[1] = -k*X[1];\nF[2] = k*X[1];\n");
  const ModelEvaluator model(2);
  EXPECT_EQ(model.lastStateEntry(), 2);
  ASSERT_TRUE(model.compileInitialValues());
  model.readState(x.data());
  EXPECT_EQ(x[1], 1.0);
  ASSERT_TRUE(model.compileRightHandSides(true));
  y = x;
  y[1] = 3.0;
  y[2] = 7.0;
  model.evaluate(y.data(), f.data());
  EXPECT_EQ(f[1], -6.0);
  EXPECT_EQ(GetVariable("X[2]"), 7.0);
  // A zero-dimensional evaluator leaves the state alone.
  y[1] = 10.0;
  ModelEvaluator(0).evaluate(y.data(), f.data());
  EXPECT_EQ(f[1], -6.0);
}

TEST_F(ModelEvaluatorTest, ACompileErrorIsReportedWithItsText) {
  setTexts("A = 1;\nB = ;\n", "F[1] = -A;\n");
  const ModelEvaluator model;
  EXPECT_FALSE(model.compileInitialValues());
  EXPECT_FALSE(ParserErrorText().empty());
  setTexts("A = 1;\n", "F[1] = -A\nF[2] = ;\n");
  EXPECT_TRUE(model.compileInitialValues());
  EXPECT_FALSE(model.compileRightHandSides());
}

}  // namespace
