// The enzyme flat file: the full import and the quick list over a generated file of 5,000 records
// with names, classes, substrates, products, genes and pathways. The peak resident size of the
// process is reported with each run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/store/model_store.h"
#include "network/enzyme_db.h"
#include "platform/dialogs.h"

namespace {

std::string generatedFile(int records) {
  const std::string path = (std::filesystem::temp_directory_path() / "velmora_bench_enzyme.db").string();
  FILE* file = std::fopen(path.c_str(), "wb");
  for (int i = 1; i <= records; ++i) {
    std::fprintf(
        file,
        "ENTRY       EC %d.%d.%d.%d\n"
        "NAME        enzyme number %d\n            $ (bench)\n"
        "CLASS       Class %d\nSYSNAME     substrate-%d:product-%d oxidoreductase\n"
        "REACTION    S%d + cofactor = P%d + cofactor-H\n"
        "SUBSTRATE   compound %d\n            cofactor\nPRODUCT     compound %d\n            cofactor-H\n"
        "COMMENT     generated\nPATHWAY     PATH: MAP%05d  Pathway %d\n"
        "GENES       ECO: b%04d(gen%d)\n            more%d\n            HSA: %d(HS%d)\n"
        "DISEASE     none\nMOTIF       PS: PS%05d\nSTRUCTURES  PDB: %dABC\n"
        "DBLINKS     IUBMB: %d\n///\n",
        1 + i % 6, i % 20, i % 50, i, i, i % 6, i, i, i, i, i % 700, (i + 1) % 700, 10 + i % 990, i % 990, i,
        i, i, i, i, i, i, i);
  }
  std::fclose(file);
  return path;
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_FullImport(benchmark::State& state) {
  ScriptedDialogService dialogs;
  ScopedDialogService scope(&dialogs);
  EnzymeDBFilePathOverride = generatedFile(5000);
  StoreOptions.MaxEnzymeDim = static_cast<int>(state.range(0));
  for (auto _ : state) {
    EnzymeDBReset();
    EnzymeDBLoad();
  }
  state.counters["enzymes"] = EnzymeDB()->EnzymeCount;
  state.counters["compounds"] = EnzymeDB()->CompoundCount;
  state.counters["peak_kB"] = static_cast<double>(peakKilobytes());
  EnzymeDBReset();
}
BENCHMARK(BM_FullImport)->Arg(500)->Arg(552)->Unit(benchmark::kMillisecond);

void BM_QuickList(benchmark::State& state) {
  EnzymeDBFilePathOverride = generatedFile(5000);
  for (auto _ : state) {
    EnzymeDBQuickReset();
    EnzymeDBQuickParse();
  }
  state.counters["entries"] = static_cast<double>(QENZYME.size());
  state.counters["peak_kB"] = static_cast<double>(peakKilobytes());
  EnzymeDBQuickFree();
}
BENCHMARK(BM_QuickList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
