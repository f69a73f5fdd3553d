// The model designers on generated mass-action networks of 100, 300 and 552 reactions (as many
// compounds; 552 is the tables' capacity): the time of each designer action (initial values,
// pools, right-hand sides, flux model), the peak of the heap memory the action allocates on top
// of the open model, and the process's peak resident memory during the action.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include "core/lang/model_language.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/elements_hooks.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "network/model_designers.h"
#include "platform/dialogs.h"
#include "platform/folders.h"

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void noteAllocation(void* p) {
  if (!p) return;
  const long long now = heapInUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  noteAllocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) heapInUse -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

// The peak resident set ("VmHWM") in kB; writing "5" to clear_refs starts a new peak from the
// current resident set, so each design reads its own peak. 0 where the files are missing.
long long residentPeakKB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  return 0;
}
void restartResidentPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A network of n compounds and n reactions, each reaction turning one or two compounds into one or
// two others, with a fixed seed so every run designs the same network.
void buildNetwork(int n) {
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  std::mt19937 random(static_cast<unsigned>(n));
  path.N1 = path.N2 = n;
  std::string ini;
  for (int c = 1; c <= n; ++c) {
    const std::string name = "C" + std::to_string(c);
    CopyToField(path.CompoundNames[c], name.c_str());
    CopyToField(path.CompoundVariableNames[c], name.c_str());
    path.CompoundConcentration[c] = 1.0 + c % 7;
    Store().DesignerTables->CompoundRateClass[c] = 1;
    ini += name + "=" + std::to_string(1 + c % 7) + ";\n";
  }
  for (int r = 1; r <= n; ++r) {
    CopyToField(path.ReactionNames[r], ("R" + std::to_string(r)).c_str());
    path.MechanismIndex[r] = 0;
    for (int c = 1; c <= n; ++c) S[r][c] = 0;
    const int sides = 1 + static_cast<int>(random() % 2);
    for (int k = 0; k < sides; ++k) S[r][1 + random() % n] = -1;
    for (int k = 0; k < sides; ++k) {
      const int c = 1 + static_cast<int>(random() % n);
      if (S[r][c] == 0) S[r][c] = 1;
    }
    ini += "k" + std::to_string(r) + "=1;\n";
  }
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, ini.c_str());
  Store().text(RhsSlot(1))[0] = Store().text(PoolsSlot(1))[0] = '\0';
  WriteModelTextTempFiles();
}

bool openNetwork(int n) {
  FreeModelProgram();
  FreeModelStore();
  ModelFilePath = ProgramFolder() + "/bl.vmr";
  if (open_model() != 0) return false;
  buildNetwork(n);
  return true;
}

// action: 3 initial values, 1 pools, 0 right-hand sides, -1 the flux model.
void BM_Designer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int action = static_cast<int>(state.range(1));
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope(&dialogs);
  HeadlessHost host;
  ScopedEngineHost hostScope(&host);
  ModelVariant = 3;
  if (!openNetwork(n)) {
    state.SkipWithError("the blank model did not open");
    return;
  }
  RunFlags.Logging = 0;
  long long peak = 0, residentPeak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    buildNetwork(n);
    FreeModelProgram();
    ResetParserErrors();
    const long long base = heapInUse.load();
    heapPeak = base;
    restartResidentPeak();
    state.ResumeTiming();
    if (action < 0) {
      create_flux_model();
    } else {
      DesignerAction = action;
      create_network_model();
    }
    state.PauseTiming();
    peak = std::max(peak, heapPeak.load() - base);
    residentPeak = std::max(residentPeak, residentPeakKB());
    dialogs.messages.clear();
    state.ResumeTiming();
  }
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = static_cast<double>(residentPeak) / 1024.0;
  state.counters["independent"] = IndependentCount;
  FreeModelProgram();
  FreeModelStore();
}

}  // namespace

BENCHMARK(BM_Designer)
    ->ArgNames({"reactions", "action"})
    ->ArgsProduct({{100, 300, 552}, {3, 1, 0, -1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::fprintf(stderr, "bench_network_designers: %s\n", error.c_str());
    return 1;
  }
  // The largest network needs the tables' full dimension.
  StoreOptions.MaxNetworkDim = kMaxDimension;
  InstallNetworkDesigners();
  {
    ElementsModelData modelData(PrivateTempFolder(), StringList{ProgramFolder()});
    SetModelDataHooks(&modelData);
    benchmark::RunSpecifiedBenchmarks();
    SetModelDataHooks(nullptr);
  }
  benchmark::Shutdown();
  RemovePrivateTempFolder();
  return 0;
}
