#!/usr/bin/env bash
# scripts/check-sources.sh keeps the model language's pass selectors behind ModelEvaluator: a scratch
# tree of real files from both sides of the rule passes, uses planted where the rule allows them
# pass, and every use planted elsewhere fails the check with the planted file's name. The script
# checks the tree it lies in, so each case copies it along.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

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

failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# Copies the files into a scratch tree named $1, appends the plants that follow, runs the check;
# leaves its status in checkStatus and its errors in $scratch/$1.err.
check() {
  local tree="$scratch/$1" plant
  shift
  for d in platform core engine elements network services diagram player app tests bench fuzz; do
    mkdir -p "$tree/$d"
  done
  for f in $files; do
    mkdir -p "$tree/$(dirname "$f")"
    cp "$root/$f" "$tree/$f"
  done
  for plant in "$@"; do
    mkdir -p "$tree/$(dirname "${plant%%|*}")"
    printf '%s\n' "${plant#*|}" >>"$tree/${plant%%|*}"
  done
  checkStatus=0
  CHECK_FORMAT=0 "$tree/scripts/check-sources.sh" >/dev/null 2>"$tree.err" || checkStatus=$?
}

reported() {
  grep -q "^check-sources: $2:[0-9]* reaches the model language's pass selectors" "$scratch/$1.err"
}

check clean
[ $checkStatus -eq 0 ] || fail "the tree as it is: status $checkStatus; $(cat "$scratch/clean.err")"

check allowed "${allowed[@]}"
[ $checkStatus -eq 0 ] || fail "uses where the rule allows them: status $checkStatus; $(cat "$scratch/allowed.err")"

check one "${forbidden[0]}"
[ $checkStatus -ne 0 ] || fail "a lone direct use in a solver passed the check"
reported one "${forbidden[0]%%|*}" || fail "a lone direct use in a solver was not reported"

check forbidden "${forbidden[@]}"
[ $checkStatus -ne 0 ] || fail "the planted uses passed the check"
for plant in "${forbidden[@]}"; do
  reported forbidden "${plant%%|*}" || fail "${plant%%|*}: the planted use was not reported"
done

[ $failures -eq 0 ] && echo "check_sources_language_test: the check holds the rule"
exit $failures
