/*
 * Provides the NetworkTest fixture that the network tests derive from. Members are constructed in
 * declaration order, so runControl, host and dialogs exist before the scope objects install them;
 * destruction runs in reverse, so the scopes go first. SetUp resets the process globals, installs
 * the designers and opens a copy of the template in the test's own temporary folder. setNetwork
 * then overwrites the store's network tables, and create and compileTexts run the designer and the
 * parser on the result. TearDown closes the model and frees the compiled program and the store.
 */
#pragma once
// A model opened from the shipped blank template with a small reaction network put into its
// tables, the designers installed, and helpers that compile the generated texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "network/designer_work.h"
#include "network/model_designers.h"
#include "network/rate_law_catalogue.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

// Describes one reaction for setNetwork. Each term pairs a 1-based compound index with its
// coefficient, and mechanism becomes the reaction's MechanismIndex.
struct Reaction {
  std::string name;
  std::vector<std::pair<int, int>> terms;  // (compound, coefficient)
  int mechanism = 0;
};

class NetworkTest : public ::testing::Test {
 protected:
  // The test's run control: the runners it calls and the host's Stop share it.
  RunControl runControl;
  RunControlScope controlScope{runControl};
  HeadlessHost host{runControl};
  ScriptedDialogService dialogs;
  ScopedEngineHost hostScope{&host};
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("network");

  void SetUp() override {
    ResetProcessState();
    InstallNetworkDesigners();
    // The template is copied, so the model that is opened is the copy in the test's folder.
    const std::string target = folder + "/net.vmr";
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/bl.vmr"));
    ModelFilePath = target;
    // An ASSERT in SetUp stops the test at once if the model does not open.
    ASSERT_EQ(open_model(), 0);
    // Prompts raised while opening are dropped, so each test sees only its own.
    dialogs.messages.clear();
    ModelVariant = 3;
    DesignerRandomSeed = -1;
    clearTexts();
  }
  void TearDown() override {
    ModelOpen = 0;
    IndependentCount = 0;
    FreeModelProgram();
    FreeModelStore();
  }

  void clearTexts() {
    for (int slot : {IniSlot(1), RhsSlot(1), PoolsSlot(1), IniSlot(5), RhsSlot(5)})
      Store().text(slot)[0] = '\0';
  }

  // Compounds by name, reactions by (compound, coefficient) terms.
  void setNetwork(const std::vector<std::string>& compounds, const std::vector<Reaction>& reactions) {
    PathBlock& p = *Store().PATH;
    short** S = Store().NetworkMatrices->Stoichiometric;
    // Clearing runs over the whole table, up to networkDim and kMaxDimension, and not just the new
    // counts. A smaller network set after a larger one therefore inherits no coefficients.
    for (int r = 1; r <= kMaxDimension && r <= Store().networkDim; ++r)
      for (int c = 1; c <= Store().networkDim && c <= kMaxDimension; ++c) {
        S[r][c] = 0;
        Store().NetworkMatrices->ClelandIndexes[r][c] = 0;
      }
    p.N2 = static_cast<int>(compounds.size());
    p.N1 = static_cast<int>(reactions.size());
    for (int c = 1; c <= p.N2; ++c) {
      CopyToField(p.CompoundNames[c], compounds[c - 1].c_str());
      CopyToField(p.CompoundVariableNames[c], compounds[c - 1].c_str());
      p.CompoundConcentration[c] = 0;
      Store().DesignerTables->CompoundRateClass[c] = 1;
    }
    for (int r = 1; r <= p.N1; ++r) {
      CopyToField(p.ReactionNames[r], reactions[r - 1].name.c_str());
      p.MechanismIndex[r] = reactions[r - 1].mechanism;
      p.UseUserLaw[r] = 0;
      p.MechanismRateLaw[r] = 0;
      p.MechanismRateFast[r] = 0;
      // A compound listed twice in one reaction keeps the later coefficient.
      for (auto [c, s] : reactions[r - 1].terms) S[r][c] = static_cast<short>(s);
    }
  }

  void setText(int slot, const std::string& text) {
    // The text is cut at kTextSlotSize, and then all texts are written to the temp files.
    CopyToField(Store().text(slot), kTextSlotSize, text.c_str());
    ASSERT_TRUE(WriteModelTextTempFiles());
  }

  int create(int action) {
    DesignerAction = action;
    // The previous compiled program and parser errors are discarded before the designer runs.
    FreeModelProgram();
    ResetParserErrors();
    return create_network_model();
  }

  std::string text(int slot) { return Store().text(slot); }

  // Compiles the metabolic context's initial values and right-hand sides as a run does; the
  // number of parser reports.
  int compileTexts(int context = 1) {
    ModelContext = context;
    EXPECT_TRUE(WriteModelTextTempFiles());
    const ModelEvaluator model;
    model.compileInitialValuesOf(context);
    // Error and syntax-error counts are taken after each stage and added together.
    int reports = ParserErrorCount() + ParserSyntaxErrorCount();
    model.compileRightHandSides();
    reports += ParserErrorCount() + ParserSyntaxErrorCount();
    model.keepCompiled();
    if (reports) ADD_FAILURE() << ParserErrorText();
    return reports;
  }
};
