// The graph analysis on a network at the store's full capacity: 552 compounds joined by 552
// random one-to-one reactions. BM_GraphSearch is the basic analysis without output (both all-pairs
// breadth-first searches, components, distance sums, reachability); BM_GraphReport adds the report
// file and the four matrix files. Prints the time per run and the process's peak memory.
// Measured on the 8-core development machine (RelWithDebInfo): search 11 ms, with the report and
// the matrix files 118 ms; five 553 x 553 int matrices (5.8 MB), peak 23.5 MB for the process.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "network/graph_analysis.h"

namespace {

constexpr int kNodes = kMaxDimension;

std::string folder() {
  static std::string made = [] {
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    const char* path = mkdtemp(pattern);
    if (!path) std::abort();
    return std::string(path);
  }();
  return made;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void makeNetwork() {
  static bool made = false;
  if (made) return;
  made = true;
  StoreOptions.MaxNetworkDim = kMaxDimension;
  if (!AllocateModelStore()) std::abort();
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % kNodes) + 1;
  };
  for (int c = 1; c <= kNodes; ++c) CopyToField(path.CompoundNames[c], "C" + std::to_string(c));
  for (int r = 1; r <= kNodes; ++r) {
    const int a = next();
    int b = next();
    if (b == a) b = a % kNodes + 1;
    S[r][a] = -1;
    S[r][b] = 1;
    CopyToField(path.ReactionNames[r], "R" + std::to_string(r));
  }
  path.N1 = path.N2 = kNodes;
}

void run(benchmark::State& state, bool output) {
  makeNetwork();
  GraphOptions = GraphAnalysisOptions{};
  GraphOptions.Window = 0;
  GraphOptions.PlainFile = output;
  GraphOptions.SaveMatrices = output;
  GraphOptions.BasicOutput = output;
  GraphOptions.OmitCofactors = 0;
  GraphFileNames("bench.vmr", 0, folder() + "/", GraphOptions);
  for (auto _ : state) {
    GraphProcessing = 1;
    if (AnalyzeGraph() != 1) state.SkipWithError("the analysis failed");
  }
  // Five n x n int matrices hold adjacency, distances and predecessors.
  state.counters["matrices_MB"] = 5.0 * (kNodes + 1) * (kNodes + 1) * sizeof(int) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_GraphSearch(benchmark::State& state) {
  run(state, false);
}
void BM_GraphReport(benchmark::State& state) {
  run(state, true);
}

}  // namespace

BENCHMARK(BM_GraphSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphReport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
