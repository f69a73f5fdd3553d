#pragma once
// Shared set-up of the engine tests: a copy of a shipped model opened through open_model with the
// headless host and a scripted dialog service, and helpers to replace its texts.

#include <gtest/gtest.h>

#include <string>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class EngineTest : public ::testing::Test {
 protected:
  // In the constructor, so that the many fixtures built on this one start from it whatever their
  // own SetUp does.
  EngineTest() { ResetProcessState(); }

  // The test's run control: the runners it calls and the host's Stop share it.
  RunControl control;
  RunControlScope controlScope{control};
  HeadlessHost host{control};
  ScriptedDialogService dialogs;
  ScopedEngineHost hostScope{&host};
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("engine");

  // Copies a file of the program folder ("Examples/enzyme.vmr", "bl.vmr") into the test's folder
  // and opens it; the test fails when it does not open.
  void openShipped(const std::string& relative) {
    const std::string name = relative.substr(relative.find_last_of('/') + 1);
    const std::string target = folder + "/" + name;
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/" + relative));
    ModelFilePath = target;
    ASSERT_EQ(open_model(), 0) << relative;
    dialogs.messages.clear();
  }

  // Replaces the metabolic context's initial values and right-hand sides and rewrites the files.
  void setTexts(const std::string& ini, const std::string& rhs) {
    CopyToField(Store().text(IniSlot(1)), kTextSlotSize, ini.c_str());
    CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, rhs.c_str());
    ASSERT_TRUE(WriteModelTextTempFiles());
  }

  std::string log() const { return MessageLogText(); }

  std::vector<std::string> captions() const {
    std::vector<std::string> result;
    for (const auto& shown : dialogs.messages) result.push_back(shown.request.caption);
    return result;
  }

  void TearDown() override {
    control.clearStops();
    FamilySettings.Enabled = 0;
    RunOptions = RunOptionsRecord();
    ModelOpen = 0;
    FreeModelStore();
  }
};
