// One reset puts back what the solvers and network tools leave in the process: after a fit, its
// intervals, a continuation, a bifurcation, the network analyses, the graph analysis and a thesaurus
// load, ResetProcessState() leaves the state a later run or test can see as a fresh process has it
// (ctest runs each test in a process of its own, so the state at the test's start is a fresh one),
// and a run after the reset prints byte for byte what the same run printed first.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/form/control_settings.h"
#include "app/form/main_form.h"
#include "core/store/model_file.h"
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
  // Network tools.
  s << "designer seed=" << DesignerRandomSeed << " mechanism=" << CurrentMechanism << "\n"
    << "graph=" << CofactorList.size() << " " << GraphProcessing << " " << GraphAnalysisDone << "\n"
    << "network edit=" << CompressFromCompound << " " << CompressFromReaction << "\n"
    << "reports=" << ReportRunning << "\n"
    << "enzyme database=" << EnzymeDBLoaded << " " << QuickEnzymeListLoaded << " " << QENZYME.size() << " "
    << (EnzymeDBFile != nullptr) << "\n"
    << "thesaurus=" << MTLoaded << " " << MTStopReason << " " << MTStore.CompoundCount << " "
    << MTStore.compounds.size() << " " << MTStore.names.size() << "\n";
  return s.str();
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
    };
    for (const auto& [model, args] : runs) {
      SCOPED_TRACE(model + " " + args[1]);
      ResetProcessState();
      const std::string printed = run(model, args);
      EXPECT_EQ(printed.rfind("exit 0\n", 0), 0u) << printed;
    }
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
