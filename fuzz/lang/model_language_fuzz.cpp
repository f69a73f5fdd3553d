// Fuzz target: compiles arbitrary text as a model text of any pass, runs the programs that cannot
// loop, and feeds the same text to the scanner alone, the right-hand-side analyser and the
// old-syntax conversion. The first byte selects the pass.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/lang/model_language.h"
#include "core/lang/model_source.h"
#include "core/lang/rhs_parser.h"

namespace {

// A loop may run for ever on arbitrary input, so only programs without backward jumps are run.
bool HasBackwardJump(const ModelInstruction* code) {
  for (int row = 0; row < kParserCodeRows && code[row].opcode != 0; ++row) {
    const int op = code[row].opcode;
    if (op == model_token::GOTO && code[row].jump.first + 1 <= row) return true;
    if (op == model_token::JMP_TRUE && code[row].jump.second + 1 <= row) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    BasicModelSource& source = DefaultLanguageSource();
    source.designerVariableCount = 4;
    source.reactionCount = 3;
    source.compoundNames = {"A", "Glc", "exp", "A"};
    source.systemDimension = 2;
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const int pass = data[0] & 3;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  RegisterModelVariables();
  ParsePass = pass;
  RecompileFlag = 1;
  OpenModelInputText(text);
  CompileModelPass();
  CloseModelInput();
  RecompileFlag = 0;
  if (!HasBackwardJump(ParserCodeColumn(pass))) {
    if (pass == 3) {
      EvalFitConditions();
    } else {
      ParsePass = pass;
      RunModelPass();
    }
    double f[kModelTableSize];
    GetFValues(f);
  }

  OpenModelInputText(text);
  for (int tokens = 0; ModelLex() != 0 && tokens < 100000; ++tokens) {
  }
  CloseModelInput();

  RhsParser analyser;
  analyser.ParseText(text);
  analyser.CollectReferences();
  analyser.CheckPools();
  std::string right;
  for (int n = 1; n <= analyser.ReferenceCount(); ++n) {
    analyser.CheckRateNames(n);
    analyser.FindStatement(analyser.GetReference(n), right);
  }
  ConvertOldStatementSyntax(text);
  FreeModelProgram();
  return 0;
}
