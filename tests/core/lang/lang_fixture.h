#pragma once
// A model language fixture: a private folder for the text files and "parser_error.out", a plain
// model source, and a helper that writes a pass's text and compiles and runs it once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/lang/model_language.h"
#include "core/lang/model_language_internal.h"
#include "core/lang/model_source.h"
#include "services/process_state.h"
#include "support/test_environment.h"

class LangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    folder = testenv::MakeTempDir("lang") + "/";
    source.tempFolder = folder;
    SetModelLanguageSource(&source);
    ModelContext = 1;
    RegisterModelVariables();
    ResetParserErrors();
  }
  void TearDown() override {
    FreeModelProgram();
    SetModelLanguageSource(nullptr);
  }

  void WriteText(int pass, const std::string& text) {
    testenv::WriteFile(source.ModelTextFile(ModelContext, pass), text);
  }
  // Compiles and runs a pass once; returns the report count of the compilation.
  int Compile(int pass, const std::string& text) {
    WriteText(pass, text);
    ParsePass = pass;
    RecompileFlag = 1;
    OpenModelInput();
    RunModelPass();
    CloseModelInput();
    RecompileFlag = 0;
    return ParserErrorCount();
  }
  std::string ErrorFile() const {
    const std::string path = source.ParserErrorFile();
    return std::filesystem::exists(path) ? testenv::ReadFile(path) : std::string();
  }

  BasicModelSource source;
  std::string folder;
};
