// Elementary modes of a generated network of about 40 reactions: two parallel chains of ten
// internal metabolites joined by 4, 7 or 10 reversible rungs, fed and drained at both ends, with a
// side product leaving the first chain from its later steps (up to 40 reactions). Prints the time of
// the whole analysis (report file included) and the number of modes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/model_settings.h"
#include "engine/efm/elementary_modes.h"

namespace {

constexpr int kChain = 10;

StoichiometricNetwork ladder(int rungs) {
  StoichiometricNetwork net;
  std::vector<std::string> names;
  for (const char* chain : {"A", "B"})
    for (int i = 1; i <= kChain; ++i) names.push_back(std::string(chain) + std::to_string(i));
  const int internal = static_cast<int>(names.size());
  for (const char* external : {"Sa", "Sb", "Pa", "Pb", "Side"}) names.push_back(external);
  auto index = [&](const std::string& n) {
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == n) return static_cast<int>(k);
    std::abort();
  };
  std::vector<std::vector<std::pair<int, int>>> columns;
  auto reaction = [&](const std::string& name, bool reversible,
                      std::vector<std::pair<std::string, int>> terms) {
    net.reactions.push_back({name, reversible ? 0 : 1});
    std::vector<std::pair<int, int>> column;
    for (const auto& [metabolite, amount] : terms) column.push_back({index(metabolite), amount});
    columns.push_back(column);
  };
  reaction("upA", false, {{"Sa", -1}, {"A1", 1}});
  reaction("upB", false, {{"Sb", -1}, {"B1", 1}});
  for (int i = 1; i < kChain; ++i) {
    reaction("a" + std::to_string(i), false,
             {{"A" + std::to_string(i), -1}, {"A" + std::to_string(i + 1), 1}});
    reaction("b" + std::to_string(i), false,
             {{"B" + std::to_string(i), -1}, {"B" + std::to_string(i + 1), 1}});
  }
  reaction("outA", false, {{"A" + std::to_string(kChain), -1}, {"Pa", 1}});
  reaction("outB", false, {{"B" + std::to_string(kChain), -1}, {"Pb", 2}});
  for (int i = 1; i <= rungs; ++i)
    reaction("x" + std::to_string(i), true, {{"A" + std::to_string(i), -1}, {"B" + std::to_string(i), 1}});
  for (int i = 2; static_cast<int>(net.reactions.size()) < 40 && i <= kChain; ++i)
    reaction("s" + std::to_string(i), false, {{"A" + std::to_string(i), -1}, {"Side", 1}});
  for (size_t k = 0; k < names.size(); ++k) {
    net.metabolites.push_back({names[k], static_cast<int>(k) >= internal});
    IntRow row(net.reactions.size(), 0);
    for (size_t r = 0; r < columns.size(); ++r)
      for (const auto& [m, amount] : columns[r])
        if (m == static_cast<int>(k)) row[r] = amount;
    net.matrix.push_back(row);
  }
  return net;
}

void BM_ElementaryModesOfALadder(benchmark::State& state) {
  RunFlags.Logging = 0;
  char pattern[] = "/tmp/velmora-efm-bench-XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (!folder) std::abort();
  ElementaryModesSettings settings;
  settings.reportFile = std::string(folder) + "/example.out";
  const StoichiometricNetwork net = ladder(static_cast<int>(state.range(0)));
  size_t modes = 0;
  for (auto _ : state) {
    const ElementaryModesResult result = AnalyseElementaryModes(net, settings);
    if (result.code != kElementaryModesDone) state.SkipWithError("integer out of range");
    modes = result.modes.size();
    benchmark::DoNotOptimize(modes);
  }
  state.counters["reactions"] = static_cast<double>(net.reactions.size());
  state.counters["modes"] = static_cast<double>(modes);
  std::remove(settings.reportFile.c_str());
  rmdir(folder);
}
BENCHMARK(BM_ElementaryModesOfALadder)->Arg(4)->Arg(7)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
