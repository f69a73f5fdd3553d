#pragma once
// Random stiff mass-action networks for the ODE tests and benches: n species and 2n reactions of the
// forms A -> B, A + B -> C and C -> A + B, rate constants spread over five decades (1e-2.5 to
// 1e2.5), initial values between 0.1 and 1, all drawn from a seeded generator whose numbers are the
// same on every platform. The network comes as the model language's texts (states X[i], right-hand
// sides F[i]) and as a native right-hand side for the solvers run without the model language.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gennet {

struct Reaction {
  int a = 0, b = -1;  // reactants (0-based; b = -1 when there is one)
  int c = 0, d = -1;  // products
  double k = 0;
};

struct Network {
  int n = 0;
  std::vector<Reaction> reactions;
  std::vector<double> y0;

  // Mass-action right-hand side, as the model texts compute it term by term.
  void rhs(const double* y, double* ydot) const {
    for (int i = 0; i < n; ++i) ydot[i] = 0;
    for (const Reaction& r : reactions) {
      const double v = r.b < 0 ? r.k * y[r.a] : r.k * y[r.a] * y[r.b];
      ydot[r.a] -= v;
      if (r.b >= 0) ydot[r.b] -= v;
      ydot[r.c] += v;
      if (r.d >= 0) ydot[r.d] += v;
    }
  }

  std::string initialText() const {
    std::string text;
    char line[64];
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "X[%d] = %.17g;\n", i + 1, y0[i]);
      text += line;
    }
    return text;
  }

  // One equation per species; each rate appears in the equations of its reactants and products.
  // Without the leading zero a balance starts with its first term's sign ("-a + b").
  std::string rhsText(bool leadingZero = true) const {
    std::vector<std::string> equations(n);
    char term[96];
    for (const Reaction& r : reactions) {
      if (r.b < 0)
        std::snprintf(term, sizeof term, "%.17g*X[%d]", r.k, r.a + 1);
      else
        std::snprintf(term, sizeof term, "%.17g*X[%d]*X[%d]", r.k, r.a + 1, r.b + 1);
      equations[r.a] += std::string(" - ") + term;
      if (r.b >= 0) equations[r.b] += std::string(" - ") + term;
      equations[r.c] += std::string(" + ") + term;
      if (r.d >= 0) equations[r.d] += std::string(" + ") + term;
    }
    std::string text;
    for (int i = 0; i < n; ++i) {
      std::string balance = "0" + equations[i];
      if (!leadingZero && balance.size() > 1) balance.erase(0, balance[2] == '+' ? 4 : 1);
      text += "F[" + std::to_string(i + 1) + "] = " + balance + ";\n";
    }
    return text;
  }
};

// splitmix64: fixed arithmetic, so a seed gives the same network everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

inline Network Generate(int species, std::uint64_t seed = 1) {
  Network net;
  net.n = species;
  Random random(seed * 7919 + static_cast<std::uint64_t>(species));
  auto other = [&](int x, int y = -1) {
    int z;
    do z = random.below(species);
    while (z == x || z == y);
    return z;
  };
  for (int i = 0; i < species; ++i) net.y0.push_back(0.1 + 0.9 * random.uniform());
  for (int j = 0; j < 2 * species; ++j) {
    Reaction r;
    r.k = std::pow(10.0, -2.5 + 5.0 * random.uniform());
    r.a = random.below(species);
    switch (random.below(3)) {
      case 0:  // A -> B
        r.c = other(r.a);
        break;
      case 1:  // A + B -> C
        r.b = other(r.a);
        r.c = other(r.a, r.b);
        break;
      default:  // C -> A + B
        r.c = other(r.a);
        r.d = other(r.a, r.c);
        break;
    }
    net.reactions.push_back(r);
  }
  return net;
}

}  // namespace gennet
