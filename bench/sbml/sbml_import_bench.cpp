// SBML import through File/Import SBML's whole work (reading and validation, converters, mapping,
// pools designer, saves and the reopen) of generated networks: one of the size of large curated
// models (86 species in two compartments, 300 reactions with local parameters, assignment and rate
// rules), a chain of 500 species (the default table size), and 100 kinetic laws nested 985 levels
// deep (just within the import's depth limit).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <clocale>
#include <fstream>
#include <sstream>
#include <string>

#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_import.h"
#include "platform/folders.h"
#include "services/engine_services.h"

namespace {

// These counts fix the ids S1 to S86 and R1 to R300, and every species index below is taken modulo
// kSpecies plus one, so it always lands in 1..86.
constexpr int kSpecies = 86;
constexpr int kReactions = 300;

// Every kinetic law and the rate rule are wrapped here in a math element carrying the MathML
// namespace.
std::string math(const std::string& inner) {
  return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + inner + "</math>";
}

// Reaction j turns species a into b (and c for every third reaction) at k*a.
std::string generatedModel() {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\"><model "
       "id=\"large\">"
       "<listOfCompartments><compartment id=\"cyt\" size=\"2\"/><compartment id=\"mit\" size=\"0.5\"/>"
       "</listOfCompartments><listOfSpecies>";
  // Species whose number is a multiple of four (S4, S8, ..., S84: 21 of them) go to mit and the
  // other 65 to cyt; the initial concentration 1 + i % 7 runs from 1 to 7, e.g. S10 gets 4.
  for (int i = 1; i <= kSpecies; ++i)
    x << "<species id=\"S" << i << "\" compartment=\"" << (i % 4 ? "cyt" : "mit")
      << "\" initialConcentration=\"" << 1 + i % 7 << "\"/>";
  // scale is the only non-constant parameter: its rate rule makes d(scale)/dt = growth*scale, and
  // it multiplies every kinetic law below.
  x << "</listOfSpecies><listOfParameters><parameter id=\"scale\" value=\"1\" constant=\"false\"/>"
       "<parameter id=\"growth\" value=\"0.01\"/></listOfParameters><listOfRules>"
       "<rateRule variable=\"scale\">"
    << math("<apply><times/><ci>growth</ci><ci>scale</ci></apply>")
    << "</rateRule></listOfRules><listOfReactions>";
  for (int j = 1; j <= kReactions; ++j) {
    // For j = 1: a = 2, b = 1 + 10 % 86 = 11, c = 1 + 18 % 86 = 19; for j = 3: a = 4, b = 25, c =
    // 45, and since 3 divides j, S45 becomes a second product.
    const int a = 1 + j % kSpecies, b = 1 + (j * 7 + 3) % kSpecies, c = 1 + (j * 13 + 5) % kSpecies;
    x << "<reaction id=\"R" << j << "\" reversible=\"false\"><listOfReactants><speciesReference species=\"S"
      << a << "\"/></listOfReactants><listOfProducts><speciesReference species=\"S" << b << "\"/>";
    // The extra product is left out when c coincides with the reactant or the first product.
    if (j % 3 == 0 && c != a && c != b) x << "<speciesReference species=\"S" << c << "\"/>";
    // Each law is scale*k*Sa with k local to its reaction; the model has no global k, and k rises
    // from 0.101 for R1 to 0.4 for R300.
    x << "</listOfProducts><kineticLaw>"
      << math("<apply><times/><ci>scale</ci><ci>k</ci><ci>S" + std::to_string(a) + "</ci></apply>")
      << "<listOfParameters><parameter id=\"k\" value=\"" << 0.1 + j * 0.001 << "\"/></listOfParameters>"
      << "</kineticLaw></reaction>";
  }
  x << "</listOfReactions></model></sbml>\n";
  return x.str();
}

// A chain S1 -> S2 -> ... -> Sn at k*Si.
std::string chainModel(int species) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\"><model "
       "id=\"chain\"><listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>"
       "<listOfSpecies>";
  for (int i = 1; i <= species; ++i)
    x << "<species id=\"S" << i << "\" compartment=\"cell\" initialConcentration=\"" << 1 + i % 7 << "\"/>";
  x << "</listOfSpecies><listOfParameters><parameter id=\"k\" value=\"0.1\"/></listOfParameters>"
       "<listOfReactions>";
  // Only species - 1 reactions exist (499 for the 500-species chain), and all of them share the
  // global k.
  for (int i = 1; i < species; ++i)
    x << "<reaction id=\"R" << i << "\" reversible=\"false\"><listOfReactants><speciesReference species=\"S"
      << i << "\"/></listOfReactants><listOfProducts><speciesReference species=\"S" << i + 1
      << "\"/></listOfProducts><kineticLaw>"
      << math("<apply><times/><ci>k</ci><ci>S" + std::to_string(i) + "</ci></apply>")
      << "</kineticLaw></reaction>";
  x << "</listOfReactions></model></sbml>\n";
  return x.str();
}

// 100 reactions whose kinetic laws are sums nested 985 levels deep.
std::string deepLawsModel() {
  constexpr int kLaws = 100, kDepth = 985;
  std::string law;
  // The innermost apply is plus(S1, k), and each of the 985 outer levels adds another S1, so every
  // law equals 985*S1 + k; the string is built once and reused for all 100 reactions, each turning
  // S1 into S2.
  for (int d = 0; d < kDepth; ++d) law += "<apply><plus/><ci>S1</ci>";
  law += "<ci>k</ci>";
  for (int d = 0; d < kDepth; ++d) law += "</apply>";
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\"><model "
       "id=\"deep\"><listOfCompartments><compartment id=\"cell\" size=\"1\"/></listOfCompartments>"
       "<listOfSpecies><species id=\"S1\" compartment=\"cell\" initialConcentration=\"1\"/>"
       "<species id=\"S2\" compartment=\"cell\" initialConcentration=\"0\"/></listOfSpecies>"
       "<listOfParameters><parameter id=\"k\" value=\"0.1\"/></listOfParameters><listOfReactions>";
  for (int j = 1; j <= kLaws; ++j)
    x << "<reaction id=\"R" << j
      << "\" reversible=\"false\"><listOfReactants><speciesReference species=\"S1\"/>"
      << "</listOfReactants><listOfProducts><speciesReference species=\"S2\"/></listOfProducts><kineticLaw>"
      << math(law) << "</kineticLaw></reaction>";
  x << "</listOfReactions></model></sbml>\n";
  return x.str();
}

void importRepeatedly(benchmark::State& state, const std::string& name, const std::string& model) {
  // The XML is written once, before timing, so generating and saving it is not measured; every
  // iteration imports into the same .vmr path in the same folder.
  const std::string folder = PrivateTempFolder();
  const std::string sbml = folder + "/" + name + ".xml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the first import reads it.
  std::ofstream(sbml) << model;
  for (auto _ : state) {
    std::string error;
    if (!ImportSbmlIntoNewModel(sbml, folder + "/" + name + ".vmr", InstalledModelData()->Lists(), &error)) {
      // The first failed import reports its error and ends the loop, so the remaining iterations
      // are not run.
      state.SkipWithError(error.c_str());
      break;
    }
    // The store the import left is released, so each iteration starts with no model loaded.
    FreeModelStore();
  }
}

void BM_ImportLargeModel(benchmark::State& state) {
  importRepeatedly(state, "large", generatedModel());
}
BENCHMARK(BM_ImportLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import500Species(benchmark::State& state) {
  importRepeatedly(state, "chain", chainModel(500));
}
BENCHMARK(BM_Import500Species)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportDeepKineticLaws(benchmark::State& state) {
  importRepeatedly(state, "deep", deepLawsModel());
}
// A single iteration here, against three for the other two benchmarks.
BENCHMARK(BM_ImportDeepKineticLaws)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Set after the application object is made, so numbers are read and written with a decimal point
  // whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  std::string error;
  // Nothing runs without the private folder, and the error text is dropped.
  if (!CreatePrivateTempFolder(&error)) return 1;
  // The exit status stays 0: a failed import shows as a skipped benchmark, not in the status.
  int status = 0;
  {
    // The services are torn down when this block ends, before the private folder is removed.
    ScopedEngineServices services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  RemovePrivateTempFolder();
  return status;
}
