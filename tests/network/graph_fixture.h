#pragma once
// A fresh model store holding a small reaction network, a private folder for the report and
// matrix files, and a scripted user at the dialogs.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/store/message_log.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "network/enzyme_quick_list.h"
#include "network/graph_analysis.h"
#include "network/network_edit.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

struct TestReaction {
  std::string name;
  std::vector<std::pair<std::string, int>> terms;  // compound name, coefficient
};

class GraphNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    StoreOptions.MaxNetworkDim = kMaxDimension;
    ASSERT_EQ(AllocateModelStore(), 1);
    folder = testenv::MakeTempDir("network") + "/";
    GraphOptions = GraphAnalysisOptions{};
    GraphOptions.Window = 0;
    GraphFileNames("net.vmr", 0, folder, GraphOptions);
    CofactorList.clear();
    SetGraphHooks({});
    GraphProcessing = 1;
    EnzymeDBQuickFree();
    QuickEnzymeListLoaded = 1;  // no enzyme file unless a test reads one
  }
  void TearDown() override {
    SetGraphHooks({});
    EnzymeDBQuickFree();
    QuickEnzymeListLoaded = 0;
    EnzymeDBFilePathOverride.clear();
    FreeModelStore();
  }

  // Compounds are numbered in the order they are listed, then in order of first mention.
  void setNetwork(const std::vector<TestReaction>& reactions, std::vector<std::string> compounds = {}) {
    PathBlock& path = *Store().PATH;
    auto compound = [&](const std::string& name) {
      for (std::size_t i = 0; i < compounds.size(); ++i)
        if (compounds[i] == name) return static_cast<int>(i) + 1;
      compounds.push_back(name);
      return static_cast<int>(compounds.size());
    };
    short** S = Store().NetworkMatrices->Stoichiometric;
    for (std::size_t r = 0; r < reactions.size(); ++r) {
      CopyToField(path.ReactionNames[r + 1], reactions[r].name);
      for (const auto& [name, coefficient] : reactions[r].terms)
        S[r + 1][compound(name)] = static_cast<short>(coefficient);
    }
    for (std::size_t c = 0; c < compounds.size(); ++c) CopyToField(path.CompoundNames[c + 1], compounds[c]);
    path.N1 = static_cast<int>(reactions.size());
    path.N2 = static_cast<int>(compounds.size());
  }

  // Reads an enzyme database text into the quick list.
  void read(const std::string& bytes) {
    const std::string path = folder + "enzyme.db";
    testenv::WriteFile(path, bytes);
    EnzymeDBFilePathOverride = path;
    EnzymeDBQuickReset();
    EXPECT_EQ(EnzymeDBQuickParse(), 1);
    CloseEnzymeDBFile();
    QuickEnzymeListLoaded = 1;
  }
  std::string report() const { return testenv::ReadFile(GraphOptions.OutputFile); }
  bool shown(const std::string& text) const {
    for (const auto& m : dialogs.messages)
      if (m.request.text == text) return true;
    return false;
  }

  ScriptedDialogService dialogs;
  ScopedDialogService scope{&dialogs};
  std::string folder;
};

// "A -> B" style reaction with unit coefficients.
inline TestReaction Reaction(const std::string& name, std::vector<std::string> substrates,
                             std::vector<std::string> products) {
  TestReaction r{name, {}};
  for (auto& s : substrates) r.terms.emplace_back(s, -1);
  for (auto& p : products) r.terms.emplace_back(p, 1);
  return r;
}
