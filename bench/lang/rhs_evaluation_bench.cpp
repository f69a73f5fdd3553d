// Right-hand-side evaluation of a generated mass-action network (100 reactions, 100 species)
// through the model language, against the same right-hand side written as native C++. Prints both
// times per evaluation and their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_language_internal.h"
#include "core/lang/model_source.h"

namespace {

constexpr int kReactions = 100;
constexpr int kSpecies = 100;

// Reaction j: reactant a (and b when b > 0) form product c at rate k * X[a] (* X[b]).
struct Reaction {
  int a, b, c;
  double k;
};

struct Network {
  std::vector<Reaction> reactions;  // 1-based through index - 1
  // Per species: the reactions that consume it and those that produce it.
  std::vector<std::vector<int>> consumedBy, producedBy;
};

Network MakeNetwork() {
  std::mt19937 random(20061);
  std::uniform_int_distribution<int> species(1, kSpecies);
  std::uniform_real_distribution<double> rate(0.1, 2.0);
  Network n;
  n.consumedBy.resize(kSpecies + 1);
  n.producedBy.resize(kSpecies + 1);
  for (int j = 1; j <= kReactions; ++j) {
    Reaction r{species(random), j % 3 == 0 ? 0 : species(random), species(random), rate(random)};
    n.reactions.push_back(r);
    n.consumedBy[static_cast<std::size_t>(r.a)].push_back(j);
    if (r.b > 0) n.consumedBy[static_cast<std::size_t>(r.b)].push_back(j);
    n.producedBy[static_cast<std::size_t>(r.c)].push_back(j);
  }
  return n;
}

std::string ModelTexts(const Network& n, std::string* initialValues) {
  std::string iv, rhs;
  char line[160];
  for (int j = 1; j <= kReactions; ++j) {
    std::snprintf(line, sizeof line, "k%d = %.17g;\n", j, n.reactions[static_cast<std::size_t>(j - 1)].k);
    iv += line;
  }
  for (int i = 1; i <= kSpecies; ++i) {
    std::snprintf(line, sizeof line, "X[%d] = %g;\n", i, 0.5 + 0.01 * i);
    iv += line;
  }
  for (int j = 1; j <= kReactions; ++j) {
    const Reaction& r = n.reactions[static_cast<std::size_t>(j - 1)];
    if (r.b > 0)
      std::snprintf(line, sizeof line, "V[%d] = k%d*X[%d]*X[%d];\n", j, j, r.a, r.b);
    else
      std::snprintf(line, sizeof line, "V[%d] = k%d*X[%d];\n", j, j, r.a);
    rhs += line;
  }
  for (int i = 1; i <= kSpecies; ++i) {
    std::string sum;
    for (int j : n.producedBy[static_cast<std::size_t>(i)]) sum += " + V[" + std::to_string(j) + "]";
    for (int j : n.consumedBy[static_cast<std::size_t>(i)]) sum += " - V[" + std::to_string(j) + "]";
    rhs += "F[" + std::to_string(i) + "] = 0" + sum + ";\n";
  }
  *initialValues = iv;
  return rhs;
}

// The native right-hand side: fluxes first, then each species' balance, as a solver would write it.
void NativeRhs(const Network& n, const double* x, double* v, double* f) {
  for (int j = 1; j <= kReactions; ++j) {
    const Reaction& r = n.reactions[static_cast<std::size_t>(j - 1)];
    v[j] = r.b > 0 ? r.k * x[r.a] * x[r.b] : r.k * x[r.a];
  }
  for (int i = 1; i <= kSpecies; ++i) {
    double sum = 0;
    for (int j : n.producedBy[static_cast<std::size_t>(i)]) sum += v[j];
    for (int j : n.consumedBy[static_cast<std::size_t>(i)]) sum -= v[j];
    f[i] = sum;
  }
}

struct LanguageModel {
  BasicModelSource source;
  std::string folder;
  double x[kModelTableSize] = {};
  double f[kModelTableSize] = {};

  explicit LanguageModel(const Network& n) {
    // A private folder of our own for the text files, never a fixed name in the shared one.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::perror("mkdtemp");
    folder = pattern;
    source.tempFolder = folder + "/";
    source.designerVariableCount = kSpecies;
    source.reactionCount = kReactions;
    // Named compounds, so every evaluation also links each name to its X entry, as in real models.
    for (int i = 1; i <= kSpecies; ++i) source.compoundNames.push_back("S" + std::to_string(i));
    SetModelLanguageSource(&source);
    std::string iv;
    const std::string rhs = ModelTexts(n, &iv);
    std::ofstream(source.ModelTextFile(1, 0)) << iv;
    std::ofstream(source.ModelTextFile(1, 1)) << rhs;
    ModelContext = 1;
    RegisterModelVariables();
    for (int pass : {0, 1}) {
      ParsePass = pass;
      RecompileFlag = 1;
      OpenModelInput();
      RunModelPass();
      CloseModelInput();
      if (ParserErrorCount() != 0) std::fprintf(stderr, "%s", ParserErrorText().c_str());
    }
    RecompileFlag = 0;
    GetXValues(x);
  }
  ~LanguageModel() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const Network& TheNetwork() {
  static const Network network = MakeNetwork();
  return network;
}

void BM_RhsModelLanguage(benchmark::State& state) {
  static LanguageModel model(TheNetwork());
  ParsePass = 1;
  for (auto _ : state) {
    SetXValues(model.x);
    RunModelPass();
    GetFValues(model.f);
    benchmark::DoNotOptimize(model.f);
  }
}
BENCHMARK(BM_RhsModelLanguage);

void BM_RhsNative(benchmark::State& state) {
  const Network& n = TheNetwork();
  double x[kModelTableSize] = {}, v[kModelTableSize] = {}, f[kModelTableSize] = {};
  for (int i = 1; i <= kSpecies; ++i) x[i] = 0.5 + 0.01 * i;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    NativeRhs(n, x, v, f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_RhsNative);

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto language = reporter.times.find("BM_RhsModelLanguage");
  const auto native = reporter.times.find("BM_RhsNative");
  if (language != reporter.times.end() && native != reporter.times.end() && native->second > 0) {
    // Both times are in the reporter's unit (ns by default).
    std::printf(
        "model language: %.1f ns per evaluation\nnative C++:     %.1f ns per evaluation\n"
        "ratio: %.2f (target at most 2)\n",
        language->second, native->second, language->second / native->second);
  }
  return 0;
}
