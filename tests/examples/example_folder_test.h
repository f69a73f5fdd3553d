#pragma once
// A test that runs the program folder's examples through vlmrun's entry point from a folder of its
// own, with the window's form code as vlmrun installs it and the dialogs scripted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/form/control_settings.h"
#include "app/form/main_form.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class ExampleFolderTest : public ::testing::Test {
 protected:
  explicit ExampleFolderTest(const char* name) : folder(testenv::MakeTempDir(name)) {}

  std::string folder;
  std::string previousFolder = CurrentFolder();
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  const VlmrunForm form{ApplyControlSettings, ControlSettingsHelp};

  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(SetCurrentFolder(folder));
    SetVlmrunForm(&form);
  }

  // The examples (with their data files) into the test's folder.
  void copyExamples() {
    for (const auto& entry : std::filesystem::directory_iterator(testenv::ProgramHome() + "/Examples"))
      if (entry.is_regular_file())
        testenv::WriteFile(folder + "/" + entry.path().filename().string(),
                           testenv::ReadFile(entry.path().string()));
  }
};
