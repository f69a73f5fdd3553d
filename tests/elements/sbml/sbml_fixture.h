#pragma once
// A model fresh from the blank template with the model elements installed as the program has
// them, the designers installed, and helpers to import SBML text and compile the result.

#include <gtest/gtest.h>

#include <string>

#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_import.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "network/model_designers.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class SbmlTest : public ::testing::Test {
 protected:
  // The test's run control: the runners it calls and the host's Stop share it.
  RunControl control;
  RunControlScope controlScope{control};
  HeadlessHost host{control};
  ScriptedDialogService dialogs;
  ScopedEngineHost hostScope{&host};
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("sbml");
  ElementsModelData modelData{folder + "/", DefaultTaskFolders()};

  void SetUp() override {
    ResetProcessState();
    SetModelDataHooks(&modelData);
    InstallNetworkDesigners();
  }
  void TearDown() override {
    ModelOpen = 0;
    IndependentCount = 0;
    FreeModelProgram();
    FreeModelStore();
    SetModelDataHooks(nullptr);
  }
  ElementLists& lists() { return modelData.Lists(); }

  std::string writeSbml(const std::string& name, const std::string& xml) {
    const std::string path = folder + "/" + name;
    testenv::WriteFile(path, xml);
    return path;
  }
  // Imports the file as File/Import SBML does into folder/name.vmr; the command's result.
  bool importFile(const std::string& path, std::string* error = nullptr) {
    std::string e;
    const bool ok = ImportSbmlIntoNewModel(path, path + ".vmr", lists(), &e);
    if (error) *error = e;
    return ok;
  }
  std::string text(int slot) { return Store().text(slot); }

  // Compiles the initial values and right-hand sides of context 1; the number of parser reports.
  int compileTexts() {
    ModelContext = 1;
    EXPECT_TRUE(WriteModelTextTempFiles());
    const ModelEvaluator model;
    model.compileInitialValuesOf(1);
    int reports = ParserErrorCount() + ParserSyntaxErrorCount();
    model.compileRightHandSides();
    reports += ParserErrorCount() + ParserSyntaxErrorCount();
    model.keepCompiled();
    if (reports) ADD_FAILURE() << ParserErrorText();
    return reports;
  }
};

// An SBML Level 2 Version 4 document around the given model content.
inline std::string SbmlL2(const std::string& content, const std::string& id = "m") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\">\n"
         "<model id=\"" +
         id + "\">\n" + content + "</model>\n</sbml>\n";
}
