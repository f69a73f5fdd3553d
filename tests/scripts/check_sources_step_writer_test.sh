#!/usr/bin/env bash
# scripts/check-sources.sh keeps the run's task code and model variant behind the run session in
# app/: a scratch tree of real files passes, reads, comparisons, comments, other names and writes the
# rule allows (the session itself, the model core) pass, and every write planted in another app/ file
# fails the check with the planted file's name. The script checks the tree it lies in, so each case
# copies it along.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The session, the controllers that go through it, the form code that reads the two values, and a
# model core file that owns ModelContext.
files="README.md scripts/check-sources.sh app/form/run_session.h app/form/run_session.cpp
       app/form/main_form.cpp app/designer_controller.cpp app/text_window_controller.cpp
       app/run_commands_controller.cpp app/network_windows_controller.cpp core/store/model_store.cpp"

# Planted lines, "file|line".
allowed=(
  "app/form/run_session.cpp|void planted() { RunFlags.VelmoraStep = 1; ModelContext = 2; }"
  "app/designer_controller.cpp|bool planted() { return ModelContext == 5 || RunFlags.VelmoraStep != 501; }"
  "app/text_window_controller.cpp|bool planted() { return ModelContext <= 1 && RunFlags.VelmoraStep >= 500; }"
  "app/run_commands_controller.cpp|int planted() { return 0; }  // ModelContext = 1 as the page did"
  "app/network_windows_controller.cpp|int plantedModelContextCount = kModelContextCount;"
  "app/form/main_form.cpp|struct Planted { int ModelContext; }; void planted(Planted& p) { p.ModelContext = 1; }"
  "core/store/model_store.cpp|void planted() { ModelContext = 0; RunFlags.VelmoraStep = 0; }"
)
forbidden=(
  "app/network_windows_controller.cpp|void planted() { RunFlags.VelmoraStep = 501; }"
  "app/designer_controller.cpp|void planted(int a) { RunFlags.VelmoraStep = a == 3 ? 503 : 501; }"
  "app/text_window_controller.cpp|void planted(int c) { ModelContext = c; }"
  "app/form/main_form.cpp|void planted() { ++ModelContext; }"
  "app/run_commands_controller.cpp|void planted() { ModelContext += 1; }"
  "app/form/run_session.h|inline void planted() { RunFlags . VelmoraStep=0; }"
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
  grep -q "^check-sources: $2:[0-9]* writes the task code or model variant past RunSession" "$scratch/$1.err"
}

check clean
[ $checkStatus -eq 0 ] || fail "the tree as it is: status $checkStatus; $(cat "$scratch/clean.err")"

check allowed "${allowed[@]}"
[ $checkStatus -eq 0 ] || fail "uses the rule allows: status $checkStatus; $(cat "$scratch/allowed.err")"

check forbidden "${forbidden[@]}"
[ $checkStatus -ne 0 ] || fail "the planted writes passed the check"
for plant in "${forbidden[@]}"; do
  reported forbidden "${plant%%|*}" || fail "${plant%%|*}: the planted write was not reported"
done
# One report per planted write: the session's own writes and the real files add none.
[ "$(grep -c "writes the task code" "$scratch/forbidden.err")" -eq ${#forbidden[@]} ] ||
  fail "reports other than the planted writes: $(cat "$scratch/forbidden.err")"

[ $failures -eq 0 ] && echo "check_sources_step_writer_test: the check holds the rule"
exit $failures
