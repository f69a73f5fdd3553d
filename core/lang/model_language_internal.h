#pragma once
// Internal to the model language: the selectors that say which pass the next compilation and run
// are of. Only core/lang's own sources and ModelEvaluator (engine/tasks/model_evaluator.cpp), the
// one door the rest of the program goes through, include this header; the language's own tests,
// benches and fuzz targets may too. scripts/check-sources.sh holds everything else to it.

extern int ParsePass;      // 0 IV, 1 RHS, 2 pools, 3 fit conditions
extern int RecompileFlag;  // 1: compile before running
