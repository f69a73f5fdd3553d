// Loading a 10 MB local thesaurus ("thes.xml" of about 93,000 compounds, three names each) and
// looking names up in it. Prints the time per load and per lookup by name (a walk over all names).
//
// Recorded (RelWithDebInfo, 8-core build machine shared with other builds, load average 10):
//   BM_LoadTenMegabytes   2184 ms wall, 1892 ms CPU per load of 93,188 compounds
//   BM_LookupByName        773 us wall,  689 us CPU per lookup of a name near the end

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/util/messages.h"
#include "network/thesaurus/thesaurus_store.h"

namespace {

int compoundCount = 0;

std::string thesaurusFile() {
  static std::string path = [] {
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) std::abort();
    std::string xml = "<?xml version=\"1.0\"?>\n<thesaurus>\n";
    while (xml.size() < (10u << 20)) {
      const std::string n = std::to_string(++compoundCount);
      xml += "<comp id=\"PLQM" + n + "\"><nam>compound " + n + "</nam><nam type=\"alias\">alias " + n +
             "</nam><err>cmpound " + n + "</err></comp>\n";
    }
    xml += "</thesaurus>\n";
    const std::string file = std::string(folder) + "/thes.xml";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(xml.data(), 1, xml.size(), out) != xml.size()) std::abort();
    std::fclose(out);
    return file;
  }();
  return path;
}

void quietLoader() {
  MessageLogHooks hooks = CurrentMessageLogHooks();
  hooks.thesaurusMessage = [](const char*) {};
  SetMessageLogHooks(hooks);
  SetMTFilePath(thesaurusFile());
  MTSetRunning(1);
}

void BM_LoadTenMegabytes(benchmark::State& state) {
  quietLoader();
  for (auto _ : state) {
    MTResetStatus();
    MTLoad();
    benchmark::DoNotOptimize(MTStore.CompoundCount);
  }
  state.counters["compounds"] = MTStore.CompoundCount;
}
BENCHMARK(BM_LoadTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_LookupByName(benchmark::State& state) {
  quietLoader();
  MTLoad();
  const std::string name = "cmpound " + std::to_string(MTStore.CompoundCount - 1);
  for (auto _ : state) benchmark::DoNotOptimize(MTIdOfName(name.c_str()));
}
BENCHMARK(BM_LookupByName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
