// Designed models run and mean what the network means: every catalogue law at the start point
// against its formula evaluated here, and random mass-action networks with conserved moieties
// against an integration of the full system without pools, and the flux model of each network
// against the full system's balances at its final fluxes.
#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "core/util/model_names.h"
#include "network/section_writers.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"
#include "network_fixture.h"

namespace {

class DesignedModelTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    RegisterOdeSolvers();
    RunFlags.FileOutput = 0;
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    NetworkTest::TearDown();
  }
  // "Create metabolic model": initial values, pools, right-hand sides.
  void design() {
    ASSERT_EQ(create(3), 1) << MessageLogText();
    ASSERT_EQ(create(1), 0) << MessageLogText();
    ASSERT_EQ(create(0), 1) << MessageLogText();
  }
  // Runs the ODE task to `time`; the compounds' values (by the names the texts use) at the last point.
  std::map<std::string, double> run(double time) {
    OdeSettings.TimeLimit = time;
    OdeSettings.InitialStep = 1e-4;
    OdeSettings.Tolerance = 1e-12;
    std::map<std::string, double> last;
    host.onPoint = [&](int) {
      for (int c = 1; c <= Store().PATH->N2; ++c)
        last[Store().PATH->CompoundNames[c]] = GetVariable(CompoundTextName(c));
    };
    FreeModelProgram();
    ResetParserErrors();
    const unsigned char checked = check_model();
    EXPECT_EQ(checked, 1) << MessageLogText() << ParserErrorText() << text(IniSlot(1)) << text(RhsSlot(1));
    EXPECT_EQ(run_ode_task(runControl).status, TaskStatus::Done) << MessageLogText();
    host.onPoint = nullptr;
    return last;
  }
  // The full system of the open network: the designed rate laws and one balance per compound, no
  // pools, from the designed initial values less the pools' lines; the compounds' values at `time`.
  std::map<std::string, double> runFullSystem(double time) {
    const int n1 = Store().PATH->N1, n2 = Store().PATH->N2;
    std::string rhs;
    for (int r = 1; r <= n1; ++r) rhs += RateLawText(r, std::vector<double>(kTableSize, 1.0).data());
    for (int c = 1; c <= n2; ++c) {
      std::string balance;
      for (int r = 1; r <= n1; ++r) {
        const int s = Store().NetworkMatrices->Stoichiometric[r][c];
        if (s)
          balance +=
              (s > 0 && !balance.empty() ? "+" : "") + std::to_string(s) + "*V[" + std::to_string(r) + "]";
      }
      rhs += "F[" + std::to_string(c) + "]=" + (balance.empty() ? "0" : balance) + ";\n";
    }
    setText(IniSlot(1), WithoutGeneratedBlock(text(IniSlot(1)), "Pools initial"));
    setText(RhsSlot(1), rhs);
    ModelOptions.OdeDimension = ModelOptions.DesignerVariableCount = RunSystemDimension = n2;
    IndependentCount = RunSystemDimension;
    return run(time);
  }
};

using Getter = std::function<double(const char*)>;
// The catalogue's formulas, written out here: A the substrate, B (and M) the second substrate-side
// species, P the product; g gives a constant of reaction 1 by its generic name.
double catalogueRate(int m, int form, double A, double B, double P, const Getter& g) {
  auto k = [&](int j) { return g(("k" + std::to_string(j)).c_str()); };
  const double Et = g("Et");
  if (m <= 1) return GetVariable("k1") * A * B;
  if (m == 2) return GetVariable("Vm1") * A / (GetVariable("Km11") + A) * B / (GetVariable("Km21") + B);
  if (m == 3) {
    if (form == 0) return Et * (k(1) * k(3) * A - k(2) * k(4) * P) / (k(2) + k(3) + k(1) * A + k(4) * P);
    double V1 = g("V1"), V2 = g("V2"), Ka = g("Ka"), Kp = g("Kp");
    if (form == 2) V1 = k(3) * Et, V2 = k(2) * Et, Ka = (k(2) + k(3)) / k(1), Kp = (k(2) + k(3)) / k(4);
    return (V1 * A / Ka - V2 * P / Kp) / (1 + A / Ka + P / Kp);  // the last rate the text assigns
  }
  if (m == 4) {
    if (form == 0)
      return Et * (k(1) * k(3) * k(5) * A - k(2) * k(4) * k(6) * P) /
             (k(2) * k(4) + k(2) * k(5) + k(3) * k(5) + k(1) * (k(3) + k(4) + k(5)) * A +
              k(6) * (k(2) + k(3) + k(4)) * P);
    double V1 = g("V1"), V2 = g("V2"), Ka = g("Ka"), Kp = g("Kp");
    const double Keq = k(1) * k(3) * k(5) / (k(2) * k(4) * k(6));
    if (form == 2) {
      V1 = Et * k(3) * k(5) / (k(3) + k(4) + k(5));
      V2 = Et * k(2) * k(4) / (k(3) + k(4) + k(2));
      Ka = (k(2) * k(4) + k(2) * k(5) + k(3) * k(5)) / (k(1) * (k(4) + k(3) + k(5)));
      Kp = (k(2) * k(4) + k(2) * k(5) + k(3) * k(5)) / (k(6) * (k(4) + k(3) + k(2)));
    }
    return V1 * V2 * (A - P / Keq) / (Ka * V2 + V2 * A + V1 * P / Keq);
  }
  const double V = g("V"), Vf = g("Vf"), Vr = g("Vr"), Km = g("Km"), Kma = g("Kma"), Kmp = g("Kmp"),
               Ki = g("Ki");
  const double h = g("h"), A05 = g("A05"), P05 = g("P05"), Keq = g("Keq"), Kb = g("Kb");
  const double reversible = Vf * A / Kma - Vr * P / Kmp;
  switch (m) {
    case 5:
      return V * std::pow(A, h) / std::pow(g("S05"), h) + std::pow(A, h);
    case 6:
      return (Vf * A / A05) * (1 - P / A / Keq) * std::pow(A / A05 + P / P05, h - 1) /
             (1 + std::pow(A / A05 + P / P05, h));
    case 7:
    case 8: {
      const double M05 = g("M05"), a = g("a");
      return (Vf * A / A05) * (1 - P / A / Keq) * std::pow(A / A05 + P / P05, h - 1) /
             ((1 + std::pow(B / M05, h)) / (1 + a * std::pow(B / M05, h)) + std::pow(A / A05 + P / P05, h));
    }
    case 9:
      return (V * A / Kma) / (1 + A / Km + A * A / Ki);
    case 10:
      return reversible / (1 + A / Kma + P / Kmp + A * A / Ki);
    case 11:
    case 12: {
      const double Ksa = g("Ksa"), Ksc = g("Ksc");
      return (V * A * A / Ksa / Ksa) / (1 + A / Ksc + A * A / Ksa / Ksa + A / Ksa);
    }
    case 13:
      return (V * A / Km) / (1 + A / Km + B / Ki);
    case 14:
      return reversible / (1 + A / Kma + P / Kmp + B / Ki);
    case 15:
      return (V * A / Km) / (1 + A / Km * (1 + B / Ki) + B / Ki);
    case 16:
      return reversible / (1 + B / Ki + (A / Kma + P / Kmp) * (1 + B / Ki));
    case 17:
      return (V * A / Km) / (1 + A / Km * (1 + B / Ki));
    case 18:
      return reversible / (1 + (A / Kma + P / Kmp) * (1 + B / Ki));
    case 19:
      return (V * A / Km) / (1 + B / g("Kis") + A / Km * (1 + B / g("Kic")));
    case 20:
      return reversible / (1 + B / g("Kis") + (A / Kma + P / Kmp) * (1 + B / g("Kic")));
    case 21:
      return (V * A / Km) / (1 + Kb / B + A / Km);
    case 22:
      return reversible / (1 + P / Kmp + A / Kma + Kb / B);
    case 23:
      return (V * A / Km) / (1 + Kb / B + A / Km * (1 + Kb / B));
    case 24:
      return reversible / (1 + (P / Kmp + A / Kma) * (1 + Kb / B) + Kb / B);
    case 25:
      return (V * A / Km) / (1 + g("Kbs") / B + A / Km * (1 + g("Kbc") / B));
    case 26:
      return reversible / (1 + (P / Kmp + A / Kma) * (1 + g("Kbc") / B) + g("Kbs") / B);
    case 27:
      return (V * A / Km) * (1 + g("b") / g("a") * B / g("Kd")) /
             (1 + B / g("Kd") + A / Km * (1 + B / g("a") / g("Kd")));
    case 28:
      return reversible * (1 + g("b") / g("a") * B / g("Kd")) /
             (1 + B / g("Kd") + (P / Kmp + A / Kma) * (1 + B / g("a") / g("Kd")));
    case 29: {
      const double n = g("n"), Ka = g("Ka");
      return V * std::pow(1 + A / Ka, n - 1) / (g("L") * std::pow(1 + B / Kb, n) + std::pow(1 + A / Ka, n));
    }
    case 30:
      return reversible / (1 + A / Kma + P / Kmp + std::pow(B / Kb, g("n")));
  }
  return NAN;
}

TEST_F(DesignedModelTest, EveryCatalogueLawRunsAndRatesAsItsFormula) {
  const double A = 1.3, B = 0.7, P = 0.4;
  for (int m = 0; m < kCatalogueFilled; ++m) {
    for (int form = 0; form <= 2; ++form) {
      SCOPED_TRACE(testing::Message() << "mechanism " << m << " form " << form);
      setNetwork({"Sub", "Inh", "Prod"}, {{"r1", {{1, -1}, {2, -1}, {3, 1}}, m}});
      Store().PATH->MechanismRateLaw[1] = form;
      Store().PATH->CompoundConcentration[1] = A;
      Store().PATH->CompoundConcentration[2] = B;
      Store().PATH->CompoundConcentration[3] = P;
      clearTexts();
      setText(IniSlot(1), "");
      design();
      ASSERT_EQ(compileTexts(), 0) << text(IniSlot(1)) << text(RhsSlot(1));
      const Getter g = [](const char* name) { return GetVariable(std::string(name) + "r1"); };
      const double expected = catalogueRate(m, form, A, B, P, g);
      ASSERT_TRUE(std::isfinite(expected));
      EXPECT_NEAR(GetVariable("V[1]"), expected, 1e-12 * std::fabs(expected)) << text(RhsSlot(1));
      run(0.01);
    }
  }
}

// A closed mass-action network of n compounds whose reactions keep a positive mass (so every run
// stays bounded), with coefficients 1 and 2 and one reaction repeated backwards at up to three
// times its coefficients; its number of conserved moieties.
struct RandomNetwork {
  std::vector<std::string> compounds;
  std::vector<Reaction> reactions;
  int pools = 0;
};

RandomNetwork randomNetwork(std::mt19937& random) {
  RandomNetwork net;
  const int n = 4 + static_cast<int>(random() % 4);
  std::vector<int> mass(n + 1);
  for (int c = 1; c <= n; ++c) {
    net.compounds.push_back("M" + std::to_string(c));
    mass[c] = 1 + static_cast<int>(random() % 3);
  }
  const int m = 1 + static_cast<int>(random() % (n - 1));
  while (static_cast<int>(net.reactions.size()) < m) {
    std::map<int, int> terms;
    for (int tries = 0; tries < 200 && terms.empty(); ++tries) {
      std::map<int, int> left, right;
      int lm = 0, rm = 0;
      for (int k = 0, sides = 1 + static_cast<int>(random() % 2); k < sides; ++k) {
        const int c = 1 + static_cast<int>(random() % n), s = 1 + static_cast<int>(random() % 2);
        left[c] += s;
        lm += s * mass[c];
      }
      for (int k = 0, sides = 1 + static_cast<int>(random() % 2); k < sides; ++k) {
        const int c = 1 + static_cast<int>(random() % n), s = 1 + static_cast<int>(random() % 2);
        right[c] += s;
        rm += s * mass[c];
      }
      if (lm != rm) continue;
      bool overlap = false;
      for (const auto& [c, s] : left) overlap = overlap || right.count(c);
      if (overlap) continue;
      for (const auto& [c, s] : left) terms[c] = -s;
      for (const auto& [c, s] : right) terms[c] = s;
    }
    if (terms.empty()) continue;
    Reaction r{"R" + std::to_string(net.reactions.size() + 1), {}, 0};
    for (const auto& [c, s] : terms) r.terms.emplace_back(c, s);
    net.reactions.push_back(r);
  }
  // One reaction run backwards and scaled: the fluxes then have a conserved combination too, with
  // a fractional coefficient when the scale is not 1.
  const int scale = 1 + static_cast<int>(random() % 3);
  Reaction back{"R" + std::to_string(net.reactions.size() + 1), {}, 0};
  for (const auto& [c, s] : net.reactions.front().terms) back.terms.emplace_back(c, -scale * s);
  net.reactions.push_back(back);
  Eigen::MatrixXd S = Eigen::MatrixXd::Zero(static_cast<long>(net.reactions.size()), n);
  for (std::size_t r = 0; r < net.reactions.size(); ++r)
    for (const auto& [c, s] : net.reactions[r].terms) S(static_cast<long>(r), c - 1) = s;
  net.pools = n - static_cast<int>(S.fullPivLu().rank());
  return net;
}

TEST_F(DesignedModelTest, RandomNetworksWithPoolsAgreeWithTheFullSystem) {
  std::mt19937 random(20240611u);
  std::map<int, int> networksWithPools;
  for (int attempt = 0; attempt < 400 && networksWithPools.size() < 4; ++attempt) {
    const RandomNetwork net = randomNetwork(random);
    if (net.pools < 1 || net.pools > 4 || networksWithPools[net.pools] >= 3) continue;
    ++networksWithPools[net.pools];
    SCOPED_TRACE(testing::Message() << "network " << attempt << " with " << net.pools << " pools");
    setNetwork(net.compounds, net.reactions);
    std::string constants;
    std::vector<double> rateConstants(net.reactions.size() + 1, 0.0);
    for (std::size_t r = 1; r <= net.reactions.size(); ++r) {
      const double k = rateConstants[r] = 0.2 + 0.8 * std::uniform_real_distribution<double>()(random);
      constants += "k" + std::to_string(r) + "=" + ShortestNumberText(k) + ";\n";
    }
    for (int c = 1; c <= static_cast<int>(net.compounds.size()); ++c)
      Store().PATH->CompoundConcentration[c] = 0.3 + std::uniform_real_distribution<double>()(random);
    clearTexts();
    setText(IniSlot(1), constants);
    design();
    EXPECT_EQ(IndependentCount, static_cast<int>(net.compounds.size()) - net.pools);
    const std::map<std::string, double> designed = run(2.0);
    ASSERT_EQ(designed.size(), net.compounds.size());
    // The run's listing of the last point shows every compound, the dependent ones included.
    const std::string log = MessageLogText();
    const std::size_t last = log.find("Last Point");
    ASSERT_NE(last, std::string::npos) << log;
    for (const auto& [name, value] : designed) {
      const std::size_t at = log.find("\n" + name + "=", last);
      ASSERT_NE(at, std::string::npos) << name << "\n" << log;
      EXPECT_NEAR(std::atof(log.c_str() + at + name.size() + 2), value, 1e-6 * std::fabs(value)) << name;
    }
    const std::map<std::string, double> full = runFullSystem(2.0);
    for (const auto& [name, value] : full)
      EXPECT_NEAR(designed.at(name), value, 1e-7 * (1 + std::fabs(value))) << name << "\n"
                                                                           << text(RhsSlot(1));

    // The flux model at the full system's final fluxes: every compound's balance, with the
    // dependent fluxes taken from their pools, is the full system's rate of change there. The
    // designer reads the fluxes from the concentration table at the reactions' places after its
    // reordering, so a first design shows the places.
    const int n1 = static_cast<int>(net.reactions.size()), n2 = static_cast<int>(net.compounds.size());
    std::map<std::string, double> finalFlux;
    for (const Reaction& reaction : net.reactions) {
      double v = rateConstants[std::stoi(reaction.name.substr(1))];
      for (const auto& [c, s] : reaction.terms)
        if (s < 0) v *= std::pow(full.at(net.compounds[c - 1]), -s);
      finalFlux[reaction.name] = v;
    }
    setNetwork(net.compounds, net.reactions);
    for (int pass = 1; pass <= 2; ++pass) {
      for (int r = 1; r <= n1; ++r)
        Store().PATH->CompoundConcentration[r] = finalFlux.at(Store().PATH->ReactionNames[r]);
      clearTexts();
      IndependentCount = 0;
      ASSERT_EQ(create_flux_model(), 1) << MessageLogText();
    }
    std::string independent;
    for (int r = 1; r <= IndependentCount; ++r)
      independent += "V[" + std::to_string(r) +
                     "]=" + ShortestNumberText(Store().PATH->CompoundConcentration[r]) + ";\n";
    const int fluxRank = IndependentCount;

    setText(IniSlot(5), independent + text(IniSlot(5)));
    ASSERT_EQ(compileTexts(5), 0) << text(IniSlot(5)) << text(RhsSlot(5));
    for (int r = fluxRank + 1; r <= n1; ++r)
      EXPECT_NEAR(GetVariable("V" + std::to_string(r)), Store().PATH->CompoundConcentration[r],
                  1e-7 * (1 + std::fabs(Store().PATH->CompoundConcentration[r])))
          << Store().PATH->ReactionNames[r] << "\n"
          << text(IniSlot(5)) << text(RhsSlot(5));
    for (int c = 1; c <= n2; ++c) {
      double rate = 0;
      for (int r = 1; r <= n1; ++r)
        rate += Store().NetworkMatrices->Stoichiometric[r][c] * Store().PATH->CompoundConcentration[r];
      const std::string balance = c <= fluxRank ? "F[" + std::to_string(c) + "]" : "F" + std::to_string(c);
      EXPECT_NEAR(GetVariable(balance), rate, 1e-7 * (1 + std::fabs(rate)))
          << net.compounds[c - 1] << "\n"
          << text(IniSlot(5)) << text(RhsSlot(5));
    }
  }
  EXPECT_EQ(networksWithPools.size(), 4u);
}

// A pool whose compounds count with both signs is a difference (I = A + Pool[1] holds I - A), and
// a negative one is a start point the network can have: the check accepts it, and the designed
// model runs as the full system does. A pool of one sign below zero is still refused.
TEST_F(DesignedModelTest, PoolsOfBothSignsMayBeNegative) {
  struct Case {
    const char* what;
    std::vector<std::string> compounds;
    std::vector<Reaction> reactions;
    std::vector<double> start;
  };
  const std::vector<Case> cases = {
      {"mechanism 27 on A + I -> 0", {"A", "I"}, {{"r1", {{1, -1}, {2, -1}}, 27}}, {1.5, 0.5}},
      {"mechanism 29 on A + I -> 0", {"A", "I"}, {{"r1", {{1, -1}, {2, -1}}, 29}}, {1.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setNetwork(c.compounds, c.reactions);
    for (std::size_t i = 0; i < c.start.size(); ++i) Store().PATH->CompoundConcentration[i + 1] = c.start[i];
    clearTexts();
    setText(IniSlot(1), "");
    design();
    const std::string pools = text(PoolsSlot(1));
    // The inhibitor is defined as the substrate plus the pool, which starts below zero.
    ASSERT_NE(pools.find("I= A+Pool[1]"), std::string::npos) << pools;
    ASSERT_EQ(compileTexts(), 0) << text(IniSlot(1)) << text(RhsSlot(1));
    EXPECT_LT(GetVariable("Pool[1]"), 0) << text(IniSlot(1));
    const std::map<std::string, double> designed = run(1.0);
    const std::map<std::string, double> full = runFullSystem(1.0);
    ASSERT_EQ(designed.size(), c.compounds.size());
    for (const auto& [name, value] : full)
      EXPECT_NEAR(designed.at(name), value, 1e-7 * (1 + std::fabs(value))) << name << "\n" << pools;
  }

  // The same start as one-signed pool totals: B = -A + Pool[1] with A + B below zero is refused.
  setNetwork({"A", "B"}, {{"r1", {{1, -1}, {2, 1}}, 0}});
  Store().PATH->CompoundConcentration[1] = 1.0;
  Store().PATH->CompoundConcentration[2] = 1.0;
  clearTexts();
  setText(IniSlot(1), "");
  design();
  setText(IniSlot(1), std::string(text(IniSlot(1))) + "A=-3;\nPool[1]=A+B;\n");
  FreeModelProgram();
  ResetParserErrors();
  EXPECT_EQ(check_model(), 0);
  EXPECT_NE(std::string(MessageLogText()).find("Warning: Pool[1] <0"), std::string::npos) << MessageLogText();
}

// Designing again keeps the start point: a compound whose network concentration is 0 keeps the
// value the model's texts give it (the first design's draw, or the user's edit); only a compound
// without any value gets a drawn one.
TEST_F(DesignedModelTest, ASecondDesignKeepsTheStartValues) {
  setNetwork({"A", "B", "C"}, {{"r1", {{1, -1}, {2, 1}}, 0}, {"r2", {{2, -1}, {3, 1}}, 0}});
  Store().PATH->CompoundConcentration[3] = 0.25;
  clearTexts();
  setText(IniSlot(1), "");
  const auto startValues = [this] {
    std::map<std::string, double> values;
    for (int c = 1; c <= Store().PATH->N2; ++c)
      values[Store().PATH->CompoundNames[c]] = Store().DesignerTables->DesignerInitialConcentrations[c];
    return values;
  };
  // The start values as the texts write them ("%e").
  const auto expectKept = [&](const std::map<std::string, double>& expected) {
    const std::map<std::string, double> now = startValues();
    for (const auto& [name, value] : expected) EXPECT_NEAR(now.at(name), value, 1e-6 * value) << name;
  };
  design();
  const std::map<std::string, double> first = startValues();
  EXPECT_EQ(first.at("C"), 0.25);
  design();
  expectKept(first);
  // A value the user wrote after the first design is kept as well.
  setText(IniSlot(1), std::string(text(IniSlot(1))) + "A=5;\n");
  design();
  std::map<std::string, double> expected = first;
  expected["A"] = 5;
  expectKept(expected);
}

}  // namespace
