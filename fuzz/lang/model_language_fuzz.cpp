// Fuzz target: compiles arbitrary text as a model text of any pass, runs the program (a loop that
// does not end is stopped at its second stop check, as Stop would end it), and feeds the same text
// to the scanner alone, the right-hand-side analyser and the old-syntax conversion. The first byte
// selects the pass.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/lang/model_language.h"
#include "core/lang/model_language_internal.h"
#include "core/lang/model_source.h"
#include "core/lang/rhs_parser.h"

#include "core/store/model_settings.h"

namespace {

int loopChecks = 0;

void StopLongLoops() {
  if (++loopChecks >= 2) BoundStopRequests().solver = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    BasicModelSource& source = DefaultLanguageSource();
    source.designerVariableCount = 4;
    source.reactionCount = 3;
    source.compoundNames = {"A", "Glc", "exp", "A"};
    source.systemDimension = 2;
    SetLoopEventsHook(StopLongLoops);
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
  loopChecks = 0;
  BoundStopRequests().solver = 0;
  if (pass == 3) {
    EvalFitConditions();
  } else {
    ParsePass = pass;
    RunModelPass();
  }
  double f[kModelTableSize];
  GetFValues(f);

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
