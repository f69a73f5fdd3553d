#pragma once
// A fresh model store per test, a private folder, and a scripted user at the dialogs.

#include <gtest/gtest.h>

#include <string>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    folder = testenv::MakeTempDir("store");
    TempDir = folder + "/";
    ModelFilePath = folder + "/model.vmr";
    ASSERT_EQ(AllocateModelStore(), 1);
  }
  void TearDown() override { FreeModelStore(); }

  // A copy of a golden file in the test's folder.
  std::string copyGolden(const std::string& name) {
    std::string path = folder + "/" + name;
    testenv::WriteFile(path, golden(name));
    return path;
  }
  static std::string golden(const std::string& name) {
    return testenv::ReadFile(testenv::SourceDir() + "/tests/core/store/data/" + name);
  }
  // Reads a model file text (written to the test's folder) into a fresh store.
  int readModelText(const std::string& bytes, const std::string& name = "read.vmr") {
    ModelFilePath = folder + "/" + name;
    testenv::WriteFile(ModelFilePath, bytes);
    FreeModelStore();
    EXPECT_EQ(AllocateModelStore(), 1);
    return ReadModelFile();
  }
  std::string writeModelText(const std::string& name = "written.vmr") {
    ModelFilePath = folder + "/" + name;
    EXPECT_EQ(WriteModelFile(), 0);
    return testenv::ReadFile(ModelFilePath);
  }
  bool shown(const std::string& text) const {
    for (const auto& m : dialogs.messages)
      if (m.request.text.find(text) != std::string::npos) return true;
    return false;
  }

  ScriptedDialogService dialogs;
  ScopedDialogService scope{&dialogs};
  std::string folder;
};
