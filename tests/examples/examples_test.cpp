// Every analysis example of the program folder run headless through vlmrun's entry point (an SBML
// file or an RCT text imported first, as the driver does), with the window's settings applied
// through its form code as the README's commands give them, and its result compared with a checked
// value (closed forms where they exist), so a change in numerics shows here with a reason. The
// program folder's thesaurus and cofactor list are loaded where the program looks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/form/control_settings.h"
#include "app/form/main_form.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_vlmrun.h"
#include "engine/fit/fit_state.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "network/enzyme_db.h"
#include "network/enzyme_model.h"
#include "network/graph_headless.h"
#include "network/rct_import.h"
#include "network/thesaurus/thesaurus_store.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/engine_services.h"
#include "services/process_state.h"
#include "support/test_environment.h"

#include "example_folder_test.h"

namespace {

struct RunOutcome {
  int exit = -1;
  std::string out;
};

class ExamplesTest : public ExampleFolderTest {
 protected:
  ExamplesTest() : ExampleFolderTest("examples") {}

  void TearDown() override {
    SetVlmrunForm(nullptr);
    SetCurrentFolder(previousFolder);
    ModelOpen = 0;
    FreeModelStore();
  }

  // Copies the examples (with their data files) into the test's folder and runs vlmrun on one as a
  // fresh program would: the settings that only the window keeps start from their defaults.
  RunOutcome run(const std::string& model, std::vector<std::string> args) {
    copyExamples();
    ResetModelSettings();
    ResetMainFormDefaults();
    FreeNestedFitList();
    args.insert(args.begin(), folder + "/" + model);
    std::ostringstream out, err;
    RunOutcome r;
    // As the driver's main does: an RCT text or an SBML file is imported into a new model first.
    r.exit = ReplaceRctArgument(args, folder, err)
                 ? RunVlmrunWithSbml(args, InstalledModelData()->Lists(), folder, out, err)
                 : kVlmrunBadModel;
    r.out = out.str() + err.str();
    return r;
  }

  // The rows of a --out file: t (or the curve's parameter) and the state values of each point.
  static std::vector<std::vector<double>> rows(const std::string& path) {
    std::vector<std::vector<double>> table;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::vector<double> row;
      for (double v; fields >> v;) row.push_back(v);
      if (!row.empty()) table.push_back(row);
    }
    return table;
  }

  // The "name=value;" lines of a listing that follows `heading` ("Initial Point", "Last Point").
  static std::map<std::string, double> point(const std::string& text, const std::string& heading) {
    std::map<std::string, double> values;
    const size_t at = text.find(heading + "\n");
    if (at == std::string::npos) return values;
    std::istringstream lines(text.substr(at + heading.size() + 1));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("<?", 0) == 0) continue;
      const size_t equals = line.find('=');
      if (equals == std::string::npos || line.back() != ';') break;
      values[line.substr(0, equals)] = std::strtod(line.c_str() + equals + 1, nullptr);
    }
    return values;
  }

  // The number after `key` in the text (the first from `from`), NaN when absent.
  static double after(const std::string& text, const std::string& key, size_t from = 0) {
    const size_t at = text.find(key, from);
    return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + key.size(), nullptr);
  }
};

TEST_F(ExamplesTest, SchloglSteadyStatesFoldTwiceWhereTheCubicHasADoubleRoot) {
  const std::string curve = folder + "/curve.dat";
  const RunOutcome r = run(
      "schlogl.vmr", {"--task", "implicit", "--control", "Parameter for continuation=k4", "--out", curve});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  // Folds of x' = 6x^2 - x^3 - 11x + k4: x = 2 -+ 1/sqrt(3), k4 = 6 +- 2 sqrt(3)/9.
  const double s = 1 / std::sqrt(3.0);
  const std::vector<std::pair<double, double>> folds = {{2 - s, 6 + 2 * s / 3}, {2 + s, 6 - 2 * s / 3}};
  const auto points = rows(curve);
  std::vector<std::vector<double>> turns;  // t = k4, x, k4
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const double a = points[i - 1][2], b = points[i][2], c = points[i + 1][2];
    if ((b > a && b > c) || (b < a && b < c)) turns.push_back(points[i]);
  }
  ASSERT_EQ(turns.size(), 2u) << r.out;
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(turns[k][1], folds[k].first, 1e-2);
    EXPECT_NEAR(turns[k][2], folds[k].second, 1e-4);
  }
  EXPECT_NEAR(points.back()[2], 7.5, 1e-2);  // the upper branch to the page's maximum
}

// A parameter field that names no variable (empty, as the model file leaves it, a function's name
// or a name the model lacks), a variable the right-hand sides compute or a state variable of the
// run is refused before the run with its own field; a bifurcation whose empty continuation field
// follows "Parameter 1" names "Parameter 1", and a curve of two parameters judges "Parameter 2".
TEST_F(ExamplesTest, AParameterFieldNamingNoVariableIsRefusedWithItsField) {
  struct Case {
    const char* model;
    const char* task;
    const char* control;  // none when null
    const char* refusal;
  };
  const Case cases[] = {
      {"schlogl.vmr", "implicit", nullptr,
       "\"Parameter for continuation\" names no variable of the model; nothing was run (set the field on "
       "the Implicit Solver page)."},
      {"schlogl.vmr", "explicit", nullptr,
       "\"Parameter to change\" names no variable of the model; nothing was run (set the field on the "
       "Explicit Solver page)."},
      {"schlogl.vmr", "implicit", "Parameter for continuation=sin",
       "\"Parameter for continuation\" names sin, which is not a variable of the model"},
      {"schlogl.vmr", "explicit", "Parameter to change=exp",
       "\"Parameter to change\" names exp, which is not a variable of the model"},
      {"brusselator.vmr", "bifurcation", "Parameter 1=k44",
       "\"Parameter 1\" names k44, which is not a variable of the model; nothing was run (set the field "
       "on the Bifurcation page)."},
      {"brusselator.vmr", "bifurcation", "Parameter 2=k44",
       "\"Parameter 2\" names k44, which is not a variable of the model; nothing was run (set the field "
       "on the Bifurcation page)."},
      {"brusselator.vmr", "bifurcation", "Parameter 2=",
       "\"Parameter 2\" names no variable of the model; nothing was run (set the field on the "
       "Bifurcation page)."},
      {"brusselator.vmr", "bifurcation", "Parameter 2=V[2]",
       "\"Parameter 2\" names V[2], which the model's right-hand sides compute; nothing was run"},
      {"brusselator.vmr", "bifurcation", "Parameter 1=y",
       "\"Parameter 1\" names y, the state variable X[2], which the run sets itself; nothing was run"},
      {"schlogl.vmr", "implicit", "Parameter for continuation=V[1]",
       "\"Parameter for continuation\" names V[1], which the model's right-hand sides compute; nothing "
       "was run (set the field on the Implicit Solver page)."},
      {"schlogl.vmr", "implicit", "Parameter for continuation=F[1]",
       "\"Parameter for continuation\" names F[1], which the model's right-hand sides compute"},
      {"schlogl.vmr", "implicit", "Parameter for continuation=x",
       "\"Parameter for continuation\" names x, the state variable X[1], which the run sets itself; "
       "nothing was run (set the field on the Implicit Solver page)."},
      {"schlogl.vmr", "implicit", "Parameter for continuation=X[1]",
       "\"Parameter for continuation\" names X[1], the state variable X[1], which the run sets itself"},
      {"schlogl.vmr", "explicit", "Parameter to change=V[1]",
       "\"Parameter to change\" names V[1], which the model's right-hand sides compute; nothing was run "
       "(set the field on the Explicit Solver page)."},
      {"schlogl.vmr", "explicit", "Parameter to change=x",
       "\"Parameter to change\" names x, the state variable X[1], which the run sets itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + (c.control ? c.control : "(empty)"));
    std::vector<std::string> args = {"--task", c.task};
    if (c.control) args.insert(args.end(), {"--control", c.control});
    const RunOutcome r = run(c.model, args);
    EXPECT_EQ(r.exit, kVlmrunFailed) << r.out;
    EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Total Steps"), std::string::npos) << r.out;
  }
}

TEST_F(ExamplesTest, SchloglExplicitSweepChangesTheNamedParameter) {
  const std::string sweep = folder + "/sweep.dat";
  const RunOutcome r =
      run("schlogl.vmr", {"--task", "explicit", "--control", "Parameter to change=k4", "--out", sweep});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  const auto points = rows(sweep);
  ASSERT_EQ(points.size(), 4u) << r.out;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_DOUBLE_EQ(points[i][0], 5.5 + 0.5 * i);
    EXPECT_DOUBLE_EQ(points[i][2], points[i][0]);  // k4 is the swept value
    EXPECT_DOUBLE_EQ(points[i][1], 0.6753);        // the state stays where it starts
  }
}

TEST_F(ExamplesTest, BrusselatorHopfCurveStartsAtOnePlusASquaredWithANegativeLyapunovValue) {
  const RunOutcome r = run("brusselator.vmr", {"--task", "bifurcation"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  // The Hopf point of A = 1: x = A, y = B/A, B = 1 + A^2.
  const size_t found = r.out.find("Initial Point has been  Found:\n");
  ASSERT_NE(found, std::string::npos) << r.out;
  EXPECT_NEAR(after(r.out, "X[1]=", found), 1.0, 1e-6);
  EXPECT_NEAR(after(r.out, "X[2]=", found), 2.0, 1e-6);
  EXPECT_NEAR(after(r.out, "X[3]=", found), 2.0, 1e-6);
  // Supercritical: the first Lyapunov value is negative (-0.3745 at the first point, A = 1.004).
  const double lyapunov = after(r.out, "Lyapunon value & Eigenvalues ");
  EXPECT_NEAR(lyapunov, -0.3745, 1e-3) << r.out;
  EXPECT_EQ(r.out.find("Lyapunon value & Eigenvalues 0"), std::string::npos);
  // The curve ends at B = 3 on B = 1 + A^2, A = x, B = x*y.
  const double x = after(r.out, "\nX[1] = "), y = after(r.out, "\nX[2] = ");
  EXPECT_NEAR(x * y, 1 + x * x, 1e-3);
  EXPECT_NEAR(x * y, 3.0, 1e-2);
}

TEST_F(ExamplesTest, FitsFindTheRateTheDataWereMadeWith) {
  struct Case {
    std::vector<std::string> args;
    std::string key;
    double expected, tolerance;
  };
  const std::vector<Case> cases = {
      {{"--task", "fit"}, "fit: k = ", 0.3, 1e-4},
      {{"--task", "fit", "--method", "lm"}, "fit: k = ", 0.3, 1e-4},
      {{"--task", "nested"}, "fit: k = ", 0.3, 1e-6},
      // The genetic algorithm as the fit's method: the fit goes on from its best point.
      {{"--task", "fit", "--control", "Algorithm=GA", "--control", "Total number of evaluations=2000"},
       "fit: k = ",
       0.3,
       1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const RunOutcome r = run("decay_fit.vmr", c.args);
    ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
    EXPECT_NEAR(after(r.out, c.key), c.expected, c.tolerance) << r.out;
  }
}

TEST_F(ExamplesTest, TheFitsErrorsArePrintedWhateverControlsAreGiven) {
  // vlmrun turns "Calculate STD" on for its fits; a control passes the page through the form and
  // keeps it on, unless the control is that box. Errors never computed are said so, not printed as
  // 0 (a fresh program has none).
  const auto errorOf = [](const std::string& out) {
    const size_t at = out.find("fit: k = ");
    const size_t sign = out.find(" +/- ", at);
    return at == std::string::npos || sign == std::string::npos ? std::string() : out.substr(sign + 5, 20);
  };
  const RunOutcome plain = run("decay_fit.vmr", {"--task", "fit"});
  ASSERT_EQ(plain.exit, kVlmrunOk) << plain.out;
  const std::string error = errorOf(plain.out);
  ASSERT_GT(std::strtod(error.c_str(), nullptr), 0.0) << plain.out;
  // Each run as in a fresh program: no errors from the run before.
  FitRunState.ErrorsComputedFor = 0;
  const RunOutcome controlled = run("decay_fit.vmr", {"--task", "fit", "--control", "Absolute Fitting=1"});
  ASSERT_EQ(controlled.exit, kVlmrunOk) << controlled.out;
  EXPECT_EQ(errorOf(controlled.out), error) << controlled.out;
  FitRunState.ErrorsComputedFor = 0;
  const RunOutcome off = run("decay_fit.vmr", {"--task", "fit", "--control", "Calculate STD=0"});
  ASSERT_EQ(off.exit, kVlmrunOk) << off.out;
  EXPECT_EQ(errorOf(off.out).rfind("not computed", 0), 0u) << off.out;
  EXPECT_NE(off.out.find("k=3.000000e-01; +/-not computed  CI not computed\n"), std::string::npos) << off.out;
}

TEST_F(ExamplesTest, GeneticAlgorithmFitsTheRateWithTheShippedParameterFile) {
  // The shipped "my.in" (one variable, fixed seeds) drives a reproducible run.
  const RunOutcome r = run("decay_fit.vmr", {"--task", "genetic", "--evaluations", "2000"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NE(r.out.find("No. of variables .....................: 1\n"), std::string::npos) << r.out;
  const size_t best = r.out.find("-- BEST VECTOR FOUND");
  ASSERT_NE(best, std::string::npos) << r.out;
  EXPECT_NEAR(after(r.out, "P[1]=", best), 0.3, 1e-5) << r.out;
}

TEST_F(ExamplesTest, IntervalsAtTheFittedRateBracketItWhereTheSumOfSquaresDoubles) {
  // The data scatter around exp(-0.3 t) with a scatter that has no component along d/dk, so k =
  // 0.3 is the least-squares fit; the profile in closed form is sum (exp(-k t) - d)^2.
  const std::vector<std::pair<double, double>> data = {
      {0.5, 8.707487e-01}, {1.0, 7.278884e-01}, {1.5, 6.537187e-01}, {2.0, 5.389156e-01},
      {2.5, 4.854784e-01}, {3.0, 3.906851e-01}, {3.5, 3.600537e-01}, {4.0, 2.883083e-01},
      {4.5, 2.753507e-01}, {5.0, 2.132358e-01}};
  auto squares = [&](double k) {
    double f = 0;
    for (const auto& [t, d] : data) f += (std::exp(-k * t) - d) * (std::exp(-k * t) - d);
    return f;
  };
  const double fmin = squares(0.3);
  auto doubling = [&](double inside, double outside) {  // bisection for squares = 2 fmin
    for (int i = 0; i < 100; ++i) {
      const double mid = (inside + outside) / 2;
      (squares(mid) < 2 * fmin ? inside : outside) = mid;
    }
    return inside;
  };
  const double left = doubling(0.3, 0.1), right = doubling(0.3, 0.6);  // 0.28806, 0.31241

  const RunOutcome r = run("decay_intervals.vmr", {"--task", "intervals"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NEAR(after(r.out, "residual = "), fmin, 1e-4 * fmin) << r.out;
  const size_t header = r.out.find("num left steps, num right steps\n");
  ASSERT_NE(header, std::string::npos) << r.out;
  std::istringstream line(r.out.substr(header + 32));
  int index = 0, leftSteps = 0, rightSteps = 0;
  double leftLimit = 0, rightLimit = 0, leftValue = 0, rightValue = 0;
  line >> index >> leftLimit >> rightLimit >> leftValue >> rightValue >> leftSteps >> rightSteps;
  EXPECT_EQ(index, 1);
  // The last step (1e-4, the model's step for k) goes just past the doubling point.
  EXPECT_LE(leftLimit, left);
  EXPECT_GT(leftLimit, left - 1e-4);
  EXPECT_GE(rightLimit, right);
  EXPECT_LT(rightLimit, right + 1e-4);
  EXPECT_NEAR(leftValue, squares(leftLimit), 1e-4 * fmin);
  EXPECT_NEAR(rightValue, squares(rightLimit), 1e-4 * fmin);
  EXPECT_GE(leftValue, 2 * fmin);
  EXPECT_GE(rightValue, 2 * fmin);
}

TEST_F(ExamplesTest, IntervalsProfileTheParameterAroundItsValue) {
  const RunOutcome r = run("decay_fit.vmr", {"--task", "intervals"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NE(r.out.find("\n1 1.000000e-01 6.500000e-01 9.156164e-01 5.456601e-01 11 6\n"), std::string::npos)
      << r.out;
}

TEST_F(ExamplesTest, NetworkAnalysesOfThePathway) {
  // Elementary modes: uptake feeds two branches, so two modes.
  RunOutcome r = run("pathway.vmr", {"--task", "efm"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NE(r.out.find("Convex basis (original, Dimension 2 )"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("My1:\t uptake r1 r2 outC irreversible\nMy2:\t uptake r1 r3 outD irreversible\n"),
            std::string::npos);
  // Flux balance: biomass takes one C and one D; uptake <= 10 and r3 <= 4 leave 4 (by hand:
  // min(10 / 2, 4)).
  r = run("pathway_fba.vmr", {"--task", "fba"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NE(r.out.find("\nobjective=4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Value of objective function: 4.00000000"), std::string::npos);
}

TEST_F(ExamplesTest, DesignersTurnTheNetworkIntoAModelWithCatalogueLawsAndPools) {
  const std::string made = folder + "/made.vmr";
  RunOutcome r = run("atp_cycle.vmr", {"--create", "metabolic", "--task", "ode", "--save", made});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  const std::string texts = testenv::ReadFile(made);
  for (const char* line : {"ADP=-ATP+Pool[1];", "Q=-S-P+Pool[2];", "V[1]=k1*S*ATP;", "V[2]=Vm2*P/(Km32+P);",
                           "V[3]=((V1r3*ADP/Kar3-V2r3*ATP/Kpr3)/(1+ADP/Kar3+ATP/Kpr3));"})
    EXPECT_NE(texts.find(std::string("\n") + line), std::string::npos) << line << "\n" << texts;
  // The rates at the start, by hand: k1 S ATP, Vm P / (Km + P), (V1 ADP/Ka - V2 ATP/Kp) / (1 +
  // ADP/Ka + ATP/Kp).
  EXPECT_NEAR(after(r.out, "\nV[1]="), 1.0 * 0.6, 1e-6) << r.out;
  EXPECT_NEAR(after(r.out, "\nV[2]="), 2 * 0.2 / (0.5 + 0.2), 1e-6);
  EXPECT_NEAR(after(r.out, "\nV[3]="), (2 * 0.4 - 0.6) / (1 + 0.4 + 0.6), 1e-6);
  // The moieties keep their totals; the end is all Q and the regeneration's equilibrium ATP/ADP =
  // V1 Kp / (V2 Ka) = 2.
  std::map<std::string, double> last = point(r.out, "Last Point");
  ASSERT_EQ(last.size(), 5u) << r.out;
  EXPECT_NEAR(last["ATP"] + last["ADP"], 1.0, 1e-6);  // as listed, to seven digits
  EXPECT_NEAR(last["S"] + last["P"] + last["Q"], 1.3, 1e-6);
  EXPECT_NEAR(last["Q"], 1.3, 1e-5);
  EXPECT_NEAR(last["ATP"], 2.0 / 3, 1e-5);
  EXPECT_NEAR(last["ADP"], 1.0 / 3, 1e-5);

  // The flux model: the fluxes are the variables, one balance per compound, no flux pool (the
  // three reactions are independent). Reaction l's flux starts at entry l of the compound
  // concentration table (1, 0.6, 0.2); the balances by hand: S -1, ATP -1 + 0.2, P 1 - 0.6, ADP
  // 1 - 0.2, Q 0.6.
  r = run("atp_cycle.vmr", {"--create", "flux"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  EXPECT_NE(r.out.find("Total Pools 0\nReactions  3  Substrates  5 \nTotal Independent Equations 3 \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("F[1]=-1.000000e+00 V[1]=1.000000e+00\nF[2]=-8.000000e-01 V[2]=6.000000e-01\n"
                       "F[3]=4.000000e-01 V[3]=2.000000e-01\nF4=8.000000e-01 V4=0.000000e+00\n"
                       "F5=6.000000e-01 V5=0.000000e+00\n"),
            std::string::npos);
}

// An ODE run of the flux model integrates the fluxes V with the balances F as their derivatives,
// from the context's initial values. One designer pass leaves those empty, so the fluxes start
// and stay at 0; with the starts (1, 0.6, 0.2) typed in, the balances F1 = -V1, F2 = -V1 + V3,
// F3 = V1 - V2 give V1 = e^-t, V2 = e^-t - 0.4 cos t + 0.2 sin t, V3 = 0.4 sin t + 0.2 cos t. The
// printed state is the fluxes.
TEST_F(ExamplesTest, TheFluxModelsOdeRunIntegratesTheFluxes) {
  const std::string made = folder + "/flux.vmr", out = folder + "/flux.out";
  RunOutcome r =
      run("atp_cycle.vmr", {"--create", "flux", "--task", "ode", "--control", "ComboBox4=5", "--save", made});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  for (const char* line : {"\nV[1] = 0\n", "\nV[2] = 0\n", "\nV[3] = 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

  std::string texts = testenv::ReadFile(made);
  const size_t at = texts.find("<INI 5\n#\n");
  ASSERT_NE(at, std::string::npos);
  texts.insert(at + 9, "V[1]=1;\nV[2]=0.6;\nV[3]=0.2;\n");
  testenv::WriteFile(made, texts);
  r = run("flux.vmr",
          {"--task", "ode", "--control", "ComboBox4=5", "--time", "2", "--tol", "1e-10", "--out", out});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  auto exact = [](int i, double t) {
    const double v[] = {std::exp(-t), std::exp(-t) - 0.4 * std::cos(t) + 0.2 * std::sin(t),
                        0.4 * std::sin(t) + 0.2 * std::cos(t)};
    return v[i - 1];
  };
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(after(r.out, "\nV[" + std::to_string(i) + "] = "), exact(i, 2), 1e-7) << i << r.out;
  const auto table = rows(out);
  ASSERT_GT(table.size(), 10u);
  for (const auto& row : table) {
    ASSERT_EQ(row.size(), 4u);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(row[i], exact(i, row[0]), 1e-5) << row[0];  // "%e" columns
  }
}

TEST_F(ExamplesTest, AnSbmlFileRunsItsClosedForm) {
  const RunOutcome r = run("isomerisation.xml", {"--task", "ode", "--time", "1", "--tol", "1e-10"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  // A = B with kf = 2, kr = 1 from A = 1: A(t) = 1/3 + 2/3 exp(-3 t).
  const double a = 1.0 / 3 + 2.0 / 3 * std::exp(-3.0);
  EXPECT_NEAR(after(r.out, "\nX[1] = "), a, 1e-7) << r.out;
  EXPECT_NEAR(after(r.out, "\nX[2] = "), 1 - a, 1e-7);
}

TEST_F(ExamplesTest, AnRctTextBecomesAModelThatKeepsItsMoiety) {
  const RunOutcome r = run("hexose_split.rct", {"--create", "metabolic", "--task", "ode", "--time", "30"});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
  // The start values are drawn by the designer (the text gives none); G6P -> F6P -> 2 GAP keeps
  // G6P + F6P + GAP/2 and ends with every hexose split.
  std::map<std::string, double> first = point(r.out, "Initial Point"), last = point(r.out, "Last Point");
  ASSERT_EQ(first.size(), 3u) << r.out;
  ASSERT_EQ(last.size(), 3u) << r.out;
  const double total = first["G6P"] + first["F6P"] + first["GAP"] / 2;
  EXPECT_NEAR(last["G6P"] + last["F6P"] + last["GAP"] / 2, total, 1e-6 * total);
  EXPECT_NEAR(last["GAP"], 2 * total, 1e-4);
  EXPECT_NEAR(last["G6P"], 0, 1e-5);
  EXPECT_NEAR(last["F6P"], 0, 1e-5);
}

TEST_F(ExamplesTest, TheLocalThesaurusFindsCompoundsByNameAliasAndMisspelling) {
  SetMTFilePath("");
  MTResetStatus();
  EXPECT_EQ(MTFilePath(), testenv::ProgramHome() + "/thes.xml");
  // The window sets the running flag for a load; the loader stops when it is cleared.
  MTSetRunning(1);
  MTLoad();
  MTSetRunning(0);
  ASSERT_TRUE(MTLoaded);
  EXPECT_EQ(MTStopReason, 0);
  EXPECT_EQ(MTStore.CompoundCount, 8);
  const std::vector<std::pair<const char*, int>> names = {
      {"glucose", 1}, {"Glc", 1}, {"glucoze", 1}, {"G6P", 2}, {"ATP", 5}, {"NADH", 8}, {"fructose", 0}};
  for (const auto& [name, number] : names) EXPECT_EQ(MTIdOfName(name), number) << name;
  ASSERT_NE(MTNameOfId(5), nullptr);
  EXPECT_STREQ(MTNameOfId(5), "adenosine triphosphate");
  MTResetStatus();
}

TEST_F(ExamplesTest, TheGraphAnalysisLeavesTheShippedCofactorsOut) {
  copyExamples();
  ModelFilePath = folder + "/atp_cycle.vmr";
  ASSERT_EQ(open_model(), 0);
  std::string error;
  ASSERT_EQ(RunGraphAnalysis(GraphRequest{}, error), 1) << error;
  // ATP and ADP match the program folder's "cofactors.in"; S, P and Q stay.
  EXPECT_EQ(testenv::ReadFile(folder + "/graph.atp_cycle.out")
                .rfind("\nActual number of non-redundant nodes = 3  (60.00% of totally 5 compounds)\n", 0),
            0u);
}

TEST_F(ExamplesTest, ControlsAreCheckedAsTheFormChecksThem) {
  struct Case {
    std::string control;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"No such caption=1", "no control is named or captioned \"No such caption\""},
      {"Method Tolerance=fine", "'fine' is not a valid floating point value"},
      {"Trace to both directions=maybe",
       "'maybe' is not a state of the check box \"Trace to both directions\""},
      {"Type of the bifurcation curve=9", "'9' is not an item of \"Type of the bifurcation curve\""},
      {"Maximum=1", "the caption \"Maximum\" names several controls"},
      {"BitBtn21=1", "control BitBtn21 is not a setting that a run reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const RunOutcome r = run("schlogl.vmr", {"--task", "bifurcation", "--control", c.control});
    EXPECT_EQ(r.exit, kVlmrunBadArguments);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// The bifurcation curve's step limit, which the page does not show, is set by the model file's
// name for it; the caption "Maximum Steps Number" keeps naming the implicit page's limit, which a
// bifurcation does not read. The brusselator's file keeps 3000 for the curve.
TEST_F(ExamplesTest, TheBifurcationsStepLimitIsSetByItsOwnName) {
  struct Case {
    const char* task;
    const char* control;
    const char* logged;  // the limit the run logs
    const char* total;   // "" when the curve ends at its range first
  };
  const Case cases[] = {
      {"bifurcation", "Bifurcation Steps Number=30", "Steps Number = 30\n", " Total Steps 30\n"},
      {"bifurcation", "Maximum Steps Number=30", "Steps Number = 3000\n", ""},
      {"implicit", "Maximum Steps Number=30", "Steps Number = 30\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + c.control);
    // The implicit page's continuation parameter is not kept by the model file.
    const RunOutcome r = run("brusselator.vmr", {"--task", c.task, "--control", c.control, "--control",
                                                 "Parameter for continuation=B"});
    ASSERT_EQ(r.exit, kVlmrunOk) << r.out;
    EXPECT_NE(r.out.find(c.logged), std::string::npos) << r.out;
    if (c.total[0]) EXPECT_NE(r.out.find(c.total), std::string::npos) << r.out;
  }
  const RunOutcome bad =
      run("brusselator.vmr", {"--task", "bifurcation", "--control", "Bifurcation Steps Number=many"});
  EXPECT_EQ(bad.exit, kVlmrunBadArguments);
  EXPECT_NE(bad.out.find("'many' is not a valid integer value for \"Bifurcation Steps Number\""),
            std::string::npos)
      << bad.out;
  const RunOutcome help = run("brusselator.vmr", {"--help"});
  const size_t page = help.out.find("Page \"Bifurcation\":");
  ASSERT_NE(page, std::string::npos) << help.out;
  EXPECT_LT(page, help.out.find("\"Bifurcation Steps Number\" (no control)"));
}

TEST_F(ExamplesTest, EnzymeDatabaseExampleBuildsAnOrganismModelThatRuns) {
  const std::string db = folder + "/enzyme_example.db", model = folder + "/exa.vmr";
  testenv::WriteFile(db, testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme_example.db"));
  std::ostringstream out, err;
  const int built =
      RunEnzymeModelCommand({"--enzyme-db", db, "--organism", "EXA", "--save", model}, out, err);
  EnzymeDBReset();
  EnzymeDBFilePathOverride.clear();
  ASSERT_EQ(built, kVlmrunOk) << err.str() << out.str();
  EXPECT_NE(out.str().find("reactions 3, compounds 6"), std::string::npos) << out.str();
  FreeModelStore();
  // The saved model runs as it is: its texts name the compounds by identifiers, while the
  // compounds keep their own names.
  std::ostringstream runOut, runErr;
  ASSERT_EQ(RunVlmrun({model, "--task", "ode"}, runOut, runErr), kVlmrunOk) << runErr.str() << runOut.str();
  const std::string saved = testenv::ReadFile(model);
  EXPECT_NE(saved.find("D_fructose_1_6_bisphosphate"), std::string::npos);
  EXPECT_NE(saved.find("D-fructose 1,6-bisphosphate"), std::string::npos);
}

}  // namespace
