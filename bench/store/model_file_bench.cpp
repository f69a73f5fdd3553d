// Writing and reading a model at full capacity: 552 reactions and compounds, every table and name
// filled, every saved text close to its slot's size. Prints the time per write and per read (the
// read includes making the store, as opening a model does) and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"

namespace {

std::string folder() {
  // The folder is made only on the first call, and every later call returns the same path; mkdtemp
  // fills in the Xs, and failure aborts the process.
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
  // ru_maxrss is in kilobytes here, so dividing by 1024 gives megabytes; it is the peak of the
  // whole process, so a later benchmark's counter includes the memory of the earlier ones.
  return usage.ru_maxrss / 1024.0;
}

std::string name(int i, std::size_t length) {
  std::string s = "n" + std::to_string(i) + "_";
  while (s.size() < length) s += static_cast<char>('a' + s.size() % 26);
  return s;
}

// A text of statements up to a few hundred characters short of the slot.
std::string fullText(int seed) {
  std::string line = "X[" + std::to_string(seed) + "]=k1*X[2]-k2*X[3]+0.5*X[4];\n";
  std::string text;
  text.reserve(kTextSlotSize);
  while (text.size() + line.size() < static_cast<std::size_t>(kTextSlotSize - 400)) text += line;
  return text;
}

void fillFullModel() {
  // Both limits are set before the allocation so the store is sized for kMaxDimension.
  StoreOptions.MaxNetworkDim = kMaxDimension;
  StoreOptions.MaxSolverDim = kMaxDimension;
  FreeModelStore();
  if (AllocateModelStore() != 1) std::abort();
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  const int n = kMaxDimension;
  path.N1 = path.N2 = n;
  ModelOptions.OdeDimension = n;
  FitParameterTable.Count = kFitParameterCapacity;
  for (int i = 1; i <= kFitParameterCapacity; ++i) {
    CopyToField(FitParameterTable.Names[i], name(i, 39).c_str());
    FitParameterTable.Lower[i] = 0.5 * i;
  }
  for (int i = 1; i <= n; ++i) {
    CopyToField(path.ReactionNames[i], name(i, 259).c_str());
    CopyToField(path.CompoundNames[i], name(i + 1000, 259).c_str());
    CopyToField(path.UserLaws[i].Formula, name(i, 200).c_str());
    path.UseUserLaw[i] = 1;
    path.CompoundConcentration[i] = 1.0 / i;
    for (int k = 1; k <= kConstantsPerReaction; ++k) path.ElementaryConstants[i][k] = 0.25f * k;
    s.NetworkMatrices->Stoichiometric[i][i] = -1;
    // A diagonal of -1 and an anti-diagonal of 2; for an odd n, the middle row's shared cell ends
    // up 2, since that write comes second.
    s.NetworkMatrices->Stoichiometric[i][n + 1 - i] = 2;
    s.NetworkMatrices->ClelandIndexes[i][i] = 1;
  }
  for (int k = 0; k < kModelContextCount; ++k)
    for (int slot : {RhsSlot(k), IniSlot(k), PoolsSlot(k), CommentsSlot(k)})
      CopyToField(s.text(slot), kTextSlotSize, fullText(slot).c_str());
}

void BM_WriteModelFile(benchmark::State& state) {
  TempDir = folder() + "/";
  fillFullModel();
  ModelFilePath = folder() + "/full.vmr";
  for (auto _ : state) {
    // SkipWithError does not leave the loop, so a failing save is tried again in every iteration.
    if (WriteModelFile() != 0) state.SkipWithError("save failed");
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_ReadModelFile(benchmark::State& state) {
  TempDir = folder() + "/";
  fillFullModel();
  ModelFilePath = folder() + "/full.vmr";
  // The file is written once, untimed, so the loop measures only reading.
  if (WriteModelFile() != 0) state.SkipWithError("save failed");
  for (auto _ : state) {
    FreeModelStore();
    // Allocation is timed together with reading, as it is when a model is opened; reading signals
    // success with 1, writing with 0.
    if (AllocateModelStore() != 1 || ReadModelFile() != 1) state.SkipWithError("read failed");
  }
  state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_WriteModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
