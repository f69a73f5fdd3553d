#!/usr/bin/env bash
# scripts/check-sources.sh keeps the model language's pass selectors behind ModelEvaluator: a scratch
# tree of real files from both sides of the rule passes, uses planted where the rule allows them
# pass, and every use planted elsewhere fails the check with the planted file's name. The script
# checks the tree it lies in, so each case copies it along.
source "$(dirname "$0")/check_sources_scratch.sh"
folders="platform core engine elements network services diagram player app tests bench fuzz"

# The language, the evaluator, the language's own tests, bench and fuzz target, and users of the
# language that go through the evaluator.
files="README.md scripts/check-sources.sh core/lang/model_symbols.cpp core/lang/model_language_internal.h
       engine/tasks/model_evaluator.cpp tests/core/lang/lang_fixture.h bench/lang/rhs_evaluation_bench.cpp
       fuzz/lang/model_language_fuzz.cpp app/form/find_commands.cpp elements/sbml/sbml_export.cpp
       network/rct_import.cpp tests/network/network_fixture.h"

# Planted lines, "file|line".
allowed=(
  "tests/core/lang/lang_fixture.h|inline void planted() { ParsePass = 1; }"
  "bench/lang/rhs_evaluation_bench.cpp|void planted() { RecompileFlag = 1; }"
  "fuzz/lang/model_language_fuzz.cpp|void planted() { RecompileFlag = 0; }"
  "engine/tasks/model_evaluator.cpp|void planted() { ParsePass = 1; }"
  "core/lang/planted.cpp|#include \"core/lang/model_language_internal.h\""
  "engine/ode/planted.cpp|int planted() { return kParsePasses; }"
)
forbidden=(
  "engine/ode/planted.cpp|void planted() { ParsePass = 1; }"
  "elements/sbml/sbml_export.cpp|void planted() { RecompileFlag = 1; }"
  "network/gui/planted.cpp|int planted() { return ParsePass; }"
  "network/rct_import.cpp|#include \"core/lang/model_language_internal.h\""
  "tests/network/network_fixture.h|inline void planted() { RecompileFlag = 0; }"
  "app/form/find_commands.cpp|void planted() { ParsePass = 0; }"
)

selectors="reaches the model language's pass selectors"
check clean
expect_pass clean "the tree as it is"

check allowed "${allowed[@]}"
expect_pass allowed "uses where the rule allows them"

# A lone use in a solver, then all of them at once.
check one "${forbidden[0]}"
expect_reported one "$selectors" "${forbidden[0]}"

check forbidden "${forbidden[@]}"
expect_reported forbidden "$selectors" "${forbidden[@]}"

[ $failures -eq 0 ] && echo "check_sources_language_test: the check holds the rule"
exit $failures
