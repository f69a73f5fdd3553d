// One reset puts back what the solvers and network tools leave in the process: after a fit, its
// intervals, a continuation, a bifurcation, the network analyses, the graph analysis and a thesaurus
// load, ResetProcessState() leaves the state a later run or test can see as a fresh process has it
// (ctest runs each test in a process of its own, so the state at the test's start is a fresh one),
// and a run after the reset prints byte for byte what the same run printed first.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/form/control_settings.h"
#include "app/form/main_form.h"
#include "core/lang/model_symbols.h"
#include "core/store/experimental_data.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_vlmrun.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/continuation/continuation.h"
#include "engine/fba/flux_balance.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/fit/profile_intervals.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_files.h"
#include "network/designer_work.h"
#include "network/enzyme_db.h"
#include "network/enzyme_model.h"
#include "network/graph_analysis.h"
#include "network/graph_headless.h"
#include "network/network_edit.h"
#include "network/rate_law_catalogue.h"
#include "network/reports.h"
#include "network/thesaurus/thesaurus_store.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/engine_services.h"
#include "services/process_state.h"
#include "support/test_environment.h"

#include "example_folder_test.h"

namespace {

// The state of the solver and network libraries that a later run or test can read, one "name=value"
// line each, so a failure names what was left behind.
std::string ObservedState() {
  std::ostringstream s;
  s.precision(17);
  // Fit.
  const FitRunStateRecord& f = FitRunState;
  s << "fit summary=" << FitSummaryText() << "\n"
    << "fit counts=" << f.EvaluationCount << " " << f.CallCount << " " << f.EvaluationLimit << " "
    << f.UsedPoints << " " << f.ObjectiveEvaluations << " " << f.OdeSteps << " " << f.ZeroReached << "\n"
    << "fit end=" << static_cast<int>(f.End) << " " << f.EndText << "\n"
    << "fit objective=" << f.LastObjective << " errors for " << f.ErrorsComputedFor << "\n";
  const ProfileIntervalResult& interval = LastProfileInterval(1);
  s << "profile interval=" << interval.left << " " << interval.right << " " << interval.stepsLeft << " "
    << interval.stepsRight << "\n";
  // Continuation.
  s << "continuation vectors=" << SolverVectors.X0[1] << " " << SolverVectors.T[1] << " "
    << SolverVectors.Y[1] << " " << SolverVectors.A.size() << " " << SolverVectors.B.size() << "\n"
    << "continuation fit link=" << (ContinuationFit.warmStart != nullptr) << " "
    << ContinuationFit.parameterValue << " " << ContinuationFit.comparePoints << " "
    << static_cast<bool>(ContinuationFit.experimentPoint) << "\n";
  // Bifurcation.
  s << "bifurcation=" << BifurcationSpecialPoint << " " << LinlbfPerturbationFlag << " "
    << LinlbfPerturbationIndex << "\n";
  // Flux balance.
  s << "flux balance names=" << FbaNames.BiomassVariable << " " << FbaNames.MaintenanceVariable << " "
    << FbaNames.ReactionVariable[1] << " " << FbaNames.Exchange[1].OutflowName << "\n";
  // The engine's per-run records.
  s << "nested fit list=" << InitialValueFitList.Count << "\n"
    << "output file=" << (OutputFile != nullptr) << " " << OutputFileNamedByUser << " "
    << OutputFileWriteFailed << "\n"
    << "pathway links=" << PathwayLinks.identifier << " " << PathwayLinks.diagramAddress << "\n";
  // The model store's own records.
  s << "model text file=" << ModelTextTempFileName(0, 1) << "\n"
    << "experimental data=" << ReportMissingExpData << "\n"
    << "sensitivities=" << SensitivityValues().RJ[1][0] << " " << SensitivityValues().CX[1][1] << "\n";
  // Network tools.
  s << "designer seed=" << DesignerRandomSeed << " mechanism=" << CurrentMechanism << "\n"
    << "graph=" << CofactorList.size() << " " << GraphProcessing << " " << GraphAnalysisDone << "\n"
    << "network edit=" << CompressFromCompound << " " << CompressFromReaction << "\n"
    << "reports=" << ReportRunning << "\n"
    << "enzyme database=" << EnzymeDBLoaded << " " << QuickEnzymeListLoaded << " " << QENZYME.size() << " "
    << (EnzymeDBFile != nullptr) << " " << EnzymeDBFilePathOverride << " " << EnzymeStoreState << " "
    << (EnzymeStore != nullptr) << "\n"
    << "thesaurus=" << MTLoaded << " " << MTStopReason << " " << MTStore.CompoundCount << " "
    << MTStore.compounds.size() << " " << MTStore.names.size() << "\n";
  return s.str();
}

// A variable that the inventory of the headless libraries' process-wide variables
// (services/process_state_inventory.txt) says ResetProcessState() puts back as a fresh process has it,
// with where this program's symbol table places it.
struct ResetVariable {
  std::string object;  // the source file that defines it
  std::string name;    // as the symbol table names it, demangled
  std::vector<const unsigned char*> places;
  std::size_t size = 0;
};

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The inventory's "reset" entries: "library | object | symbol | class | who puts it back".
std::vector<ResetVariable> InventoryResetVariables() {
  std::ifstream list(testenv::SourceDir() + "/services/process_state_inventory.txt");
  std::vector<ResetVariable> variables;
  for (std::string line; std::getline(list, line);) {
    if (Trimmed(line).empty() || Trimmed(line)[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t bar = line.find(" | ", from);
      fields.push_back(Trimmed(line.substr(from, bar == std::string::npos ? bar : bar - from)));
      if (bar == std::string::npos) break;
      from = bar + 3;
    }
    if (fields.size() == 5 && fields[3] == "reset") variables.push_back({fields[1], fields[2], {}, 0});
  }
  return variables;
}

// Where this program was loaded: the symbol table's addresses are relative to it.
std::uintptr_t LoadBias() {
  std::uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        *static_cast<std::uintptr_t*>(out) = info->dlpi_addr;
        return 1;  // the program itself comes first
      },
      &bias);
  return bias;
}

// Finds each variable in this program's symbol table (readelf's listing: a FILE entry opens the local
// symbols of each source file; globals are unique by name). Returns the ones it could not find.
std::vector<std::string> Locate(std::vector<ResetVariable>& variables) {
  std::map<std::pair<std::string, std::string>, ResetVariable*> wanted;
  for (ResetVariable& v : variables) wanted[{v.object, v.name}] = &v;
  std::map<std::string, ResetVariable*> wantedGlobal;
  for (ResetVariable& v : variables) wantedGlobal[v.name] = &v;
  const std::uintptr_t bias = LoadBias();
  // The program's own path: "/proc/self" in the command would name readelf.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "readelf -sW -C '" + program + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string file;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::istringstream line(buffer);
    std::string number, value, size, type, bind, visibility, section, name;
    if (!(line >> number >> value >> size >> type >> bind >> visibility >> section) || number.back() != ':')
      continue;
    std::getline(line >> std::ws, name);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (type == "FILE") file = name;
    if (type != "OBJECT") continue;
    ResetVariable* v = nullptr;
    if (bind == "LOCAL") {
      const auto found = wanted.find({file, name});
      if (found != wanted.end()) v = found->second;
    } else {
      const auto found = wantedGlobal.find(name);
      if (found != wantedGlobal.end()) v = found->second;
    }
    if (!v) continue;
    v->size = std::stoull(size, nullptr, 0);
    v->places.push_back(reinterpret_cast<const unsigned char*>(bias + std::stoull(value, nullptr, 16)));
  }
  std::vector<std::string> missing;
  for (const ResetVariable& v : variables)
    if (v.places.empty()) missing.push_back(v.object + ": " + v.name);
  return missing;
}

std::vector<std::string> Bytes(const std::vector<ResetVariable>& variables) {
  std::vector<std::string> bytes;
  for (const ResetVariable& v : variables)
    for (const unsigned char* place : v.places)
      bytes.emplace_back(reinterpret_cast<const char*>(place), v.size);
  return bytes;
}

// The output of a run without its clock lines.
std::string WithoutClock(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("date:") == std::string::npos && line.find("wall time") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// The writable memory of the test program's own image (the data and zero-filled sections of every
// library linked into it), with the address it starts at and the image's load address.
struct ImageData {
  std::uintptr_t base = 0, start = 0;
  std::vector<unsigned char> bytes;
};

ImageData ProgramImageData() {
  ImageData data;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        ImageData& image = *static_cast<ImageData*>(out);
        std::uintptr_t from = UINTPTR_MAX, to = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
          from = std::min<std::uintptr_t>(from, info->dlpi_addr + segment.p_vaddr);
          to = std::max<std::uintptr_t>(to, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
        image.base = info->dlpi_addr;
        if (from < to) {
          image.start = from;
          // Read through the kernel: the sanitizer's guard bytes between variables are part of the
          // image, and reading them from the program itself counts as an overflow.
          image.bytes.resize(to - from);
          const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
          const bool read = memory >= 0 &&
                            pread(memory, image.bytes.data(), image.bytes.size(), static_cast<off_t>(from)) ==
                                static_cast<ssize_t>(image.bytes.size());
          if (memory >= 0) close(memory);
          if (!read) image.bytes.clear();
        }
        return 1;  // the program comes first; its shared libraries are not looked at
      },
      &data);
  return data;
}

struct DataSymbol {
  std::string name;
  std::uintptr_t start = 0, size = 0;
};

// The program's data symbols, read from its own symbol table.
std::vector<DataSymbol> ProgramDataSymbols(std::uintptr_t base) {
  std::vector<DataSymbol> found;
  std::ifstream file("/proc/self/exe", std::ios::binary);
  const auto readAt = [&file](std::uint64_t offset, void* into, std::size_t size) {
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(static_cast<char*>(into), static_cast<std::streamsize>(size)));
  };
  Elf64_Ehdr header{};
  if (!readAt(0, &header, sizeof header)) return found;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return found;
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
    std::vector<Elf64_Sym> symbols(table.sh_size / sizeof(Elf64_Sym));
    std::string names(sections[table.sh_link].sh_size, '\0');
    if (!readAt(table.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)) ||
        !readAt(sections[table.sh_link].sh_offset, names.data(), names.size()))
      return found;
    for (const Elf64_Sym& symbol : symbols)
      if (ELF64_ST_TYPE(symbol.st_info) == STT_OBJECT && symbol.st_name < names.size())
        found.push_back({names.c_str() + symbol.st_name, base + symbol.st_value,
                         std::max<std::uint64_t>(symbol.st_size, 1)});
  }
  return found;
}

// The address ranges mapped in this process.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> MappedRanges() {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t dash = line.find('-');
    if (dash == std::string::npos) continue;
    ranges.emplace_back(std::stoull(line.substr(0, dash), nullptr, 16),
                        std::stoull(line.substr(dash + 1), nullptr, 16));
  }
  return ranges;
}

// The programs skip the reset at their start, since a fresh process already holds what it puts back.
// So in a fresh process (ctest runs each test in its own) the reset may change no record of the
// program: a reset line that set a record to other than its initial value would make a program's
// first run differ from every run after a reset. Not counted as changes: records made on first use
// during the reset (their guard changes with them), pointers to memory made anew (a long default
// text is allocated again), and the model values' write counter (read only as a difference).
TEST(ProcessResetAtStartTest, InAFreshProcessTheResetChangesNoRecord) {
  // Other tests of this program may have run in this process: the check runs in a fresh copy of it.
  if (!std::getenv("VELMORA_FRESH_RESET_CHECK")) {
    const std::string command = "VELMORA_FRESH_RESET_CHECK=1 '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=ProcessResetAtStartTest.* 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string printed;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
      printed.append(buffer, got);
    EXPECT_EQ(pclose(child), 0) << printed;
    return;
  }
  const ImageData before = ProgramImageData();
  ResetProcessState();
  const ImageData after = ProgramImageData();
  ASSERT_EQ(before.start, after.start);
  ASSERT_EQ(before.bytes.size(), after.bytes.size());
  ASSERT_FALSE(before.bytes.empty());
  const auto word = [](const ImageData& image, std::uintptr_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, image.bytes.data() + (at - image.start), sizeof value);
    return value;
  };
  const auto ranges = MappedRanges();
  const auto mapped = [&ranges](std::uint64_t value) {
    for (const auto& [from, to] : ranges)
      if (value >= from && value < to) return true;
    return false;
  };
  std::vector<std::string> changed, guards;
  for (const DataSymbol& symbol : ProgramDataSymbols(before.base)) {
    if (symbol.start < before.start || symbol.start + symbol.size > before.start + before.bytes.size())
      continue;
    bool differs = false, onlyPointers = true;
    for (std::uintptr_t at = symbol.start; at < symbol.start + symbol.size; ++at) {
      const std::size_t i = at - before.start;
      if (before.bytes[i] == after.bytes[i]) continue;
      differs = true;
      const std::uintptr_t aligned = at & ~std::uintptr_t{7};
      if (aligned < symbol.start || aligned + 8 > symbol.start + symbol.size ||
          !mapped(word(before, aligned)) || !mapped(word(after, aligned)))
        onlyPointers = false;
    }
    if (!differs || onlyPointers) continue;
    if (symbol.name.rfind("_ZGV", 0) == 0)
      guards.push_back("_Z" + symbol.name.substr(4));
    else if (symbol.name.find("valueWrites") == std::string::npos)
      changed.push_back(symbol.name);
  }
  std::string left;
  for (const std::string& name : changed)
    if (std::find(guards.begin(), guards.end(), name) == guards.end()) left += name + "\n";
  EXPECT_EQ(left, "") << "records the reset changed in a fresh process";
}

class ProcessResetTest : public ExampleFolderTest {
 protected:
  ProcessResetTest() : ExampleFolderTest("process_reset") {}

  void SetUp() override {
    ExampleFolderTest::SetUp();
    copyExamples();
  }
  void TearDown() override {
    SetVlmrunForm(nullptr);
    SetCurrentFolder(previousFolder);
    ResetProcessState();
  }

  // vlmrun on an example, as the program runs it: what it printed, with its exit code first.
  std::string run(const std::string& model, std::vector<std::string> args) {
    ResetMainFormDefaults();
    args.insert(args.begin(), folder + "/" + model);
    std::ostringstream out, err;
    const int exit = RunVlmrunWithSbml(args, InstalledModelData()->Lists(), folder, out, err);
    return "exit " + std::to_string(exit) + "\n" + WithoutClock(out.str() + err.str());
  }

  // Every solver and network tool once, each after the reset a program's start makes.
  void runEveryTool() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"decay_fit.vmr", {"--task", "fit", "--method", "lm"}},
        {"decay_fit.vmr", {"--task", "intervals"}},
        {"schlogl.vmr", {"--task", "implicit", "--control", "Parameter for continuation=k4"}},
        {"brusselator.vmr", {"--task", "bifurcation"}},
        {"pathway.vmr", {"--task", "efm"}},
        {"pathway_fba.vmr", {"--task", "fba"}},
        {"schlogl.vmr",
         {"--task", "implicit", "--control", "Parameter for continuation=k4", "--control",
          "Calculate Control coefficients=1"}},
        {"isomerisation.xml", {"--task", "ode"}},
        {"decay_fit.vmr", {"--task", "genetic", "--evaluations", "200"}},
    };
    for (const auto& [model, args] : runs) {
      SCOPED_TRACE(model + " " + args[1]);
      ResetProcessState();
      const std::string printed = run(model, args);
      EXPECT_EQ(printed.rfind("exit 0\n", 0), 0u) << printed;
    }
    // An organism's model from the enzyme database.
    ResetProcessState();
    std::ostringstream out, err;
    EXPECT_EQ(RunEnzymeModelCommand({"--enzyme-db", folder + "/enzyme_example.db", "--organism", "EXA",
                                     "--save", folder + "/exa.vmr"},
                                    out, err),
              kVlmrunOk)
        << err.str() << out.str();
    // The graph analysis over the program folder's cofactor list and a thesaurus load.
    ResetProcessState();
    ModelFilePath = folder + "/atp_cycle.vmr";
    ASSERT_EQ(open_model(), 0);
    std::string error;
    EXPECT_EQ(RunGraphAnalysis(GraphRequest{}, error), 1) << error;
    SetMTFilePath("");
    MTSetRunning(1);
    MTLoad();
    MTSetRunning(0);
    EXPECT_TRUE(MTLoaded);
  }
};

TEST_F(ProcessResetTest, AResetAfterEveryToolLeavesTheStateOfAFreshProcess) {
  const std::string fresh = ObservedState();
  runEveryTool();
  // The runs did leave state behind, so the comparison below tests the reset.
  EXPECT_NE(ObservedState(), fresh);
  ResetProcessState();
  EXPECT_EQ(ObservedState(), fresh);
}

// Every variable the inventory gives to the reset holds, after every tool ran and a reset, the bytes it
// held in the fresh process: a variable the reset misses shows here by name, whether or not a test
// reads it.
TEST_F(ProcessResetTest, EveryVariableTheResetOwnsHoldsItsFreshBytesAfterEveryTool) {
  std::vector<ResetVariable> variables = InventoryResetVariables();
  ASSERT_GT(variables.size(), 50u) << "the inventory was not read";
  // A source file that this program does not link has no state here (the inventory's own check, over
  // the libraries' archives, sees it); nearly all of them are linked.
  const std::vector<std::string> missing = Locate(variables);
  ASSERT_LT(missing.size(), variables.size() / 10) << ::testing::PrintToString(missing);
  const std::vector<std::string> fresh = Bytes(variables);
  runEveryTool();
  ResetProcessState();
  const std::vector<std::string> after = Bytes(variables);
  std::vector<std::string> changed;
  std::size_t i = 0;
  for (const ResetVariable& v : variables)
    for (std::size_t place = 0; place < v.places.size(); ++place, ++i)
      if (after[i] != fresh[i]) {
        std::size_t at = 0;
        while (after[i][at] == fresh[i][at]) ++at;
        changed.push_back(v.object + ": " + v.name + " (byte " + std::to_string(at) + " of " +
                          std::to_string(v.size) + ")");
      }
  std::string names;
  for (const std::string& name : changed) names += "\n  " + name;
  EXPECT_TRUE(changed.empty()) << "left as the tools left them:" << names;
}

TEST_F(ProcessResetTest, ARunAfterTheResetPrintsWhatItPrintedFirst) {
  struct Case {
    const char* model;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"decay_fit.vmr", {"--task", "fit", "--method", "lm"}},
      {"decay_fit.vmr", {"--task", "intervals"}},
      {"schlogl.vmr", {"--task", "implicit", "--control", "Parameter for continuation=k4"}},
      {"brusselator.vmr", {"--task", "bifurcation"}},
      {"pathway.vmr", {"--task", "efm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.args[1]);
    ResetProcessState();
    const std::string first = run(c.model, c.args);
    runEveryTool();
    ResetProcessState();
    EXPECT_EQ(run(c.model, c.args), first);
  }
}

}  // namespace
