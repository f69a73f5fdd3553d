#!/usr/bin/env bash
# scripts/check-sources.sh keeps windows out of process-wide pointers: a copy of the GUI folders
# passes; member pointers, functions that return a window, pointers to other types and windows held
# by their owner pass; every window pointer planted at namespace scope, static or extern, fails the
# check with the planted file's name, a window class found through its bases included.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# Copies the checked folders into a scratch tree named $1, appends the plants that follow ("file|text",
# text with \n for line breaks), runs the check; leaves its status in checkStatus.
check() {
  local tree="$scratch/$1" plant
  shift
  mkdir -p "$tree/scripts"
  cp "$root/scripts/check-sources.sh" "$root/scripts/window_globals.py" "$tree/scripts/"
  (cd "$root" && find app diagram network/gui elements/gui player -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
     tar -cf - --null -T -) | tar -xf - -C "$tree"
  for plant in "$@"; do
    printf '%b\n' "${plant#*|}" >>"$tree/${plant%%|*}"
  done
  checkStatus=0
  CHECK_FORMAT=0 bash "$tree/scripts/check-sources.sh" >/dev/null 2>"$tree.err" || checkStatus=$?
}

allowed=(
  "app/tools_controller.h|struct PlantedHolder {\n  TfrmAbout* about = nullptr;\n  QPointer<TfrmTOfM> choice;\n};"
  "app/about_window.h|TfrmAbout* PlantedMakeAbout(QWidget* parent);"
  "app/program.cpp|int* plantedCount = nullptr;\nstatic ThesaurusWindows* plantedOwner = nullptr;"
  "diagram/editor/editor_window.cpp|void Planted(TfrmGLMain* editor) {\n  TfrmGLOptions* options = editor->Options();\n  (void)options;\n}"
)
forbidden=(
  "app/about_window.cpp|TfrmAbout* plantedAbout = nullptr;"
  "diagram/editor/editor_window.h|extern TfrmGLMain* plantedEditor;"
  "network/gui/graph_window.cpp|TGraphForm* PlantedGraph() {\n  static QPointer<TGraphForm> window;\n  return window;\n}"
  "player/gui/player_window.cpp|namespace {\nQPointer<TfrmGLPlayer> plantedPlayer;\n}"
  "app/tofm_window.h|class TPlantedChoice : public TfrmTOfM {};\nTPlantedChoice* plantedChoice;"
  "elements/gui/elements_info_window.cpp|QWidget* plantedInfo = nullptr;"
)

check clean
[ $checkStatus -eq 0 ] || fail "the tree as it is: status $checkStatus; $(cat "$scratch/clean.err")"

check allowed "${allowed[@]}"
[ $checkStatus -eq 0 ] || fail "uses the rule allows: status $checkStatus; $(cat "$scratch/allowed.err")"

check forbidden "${forbidden[@]}"
[ $checkStatus -ne 0 ] || fail "the planted window pointers passed the check"
for plant in "${forbidden[@]}"; do
  file=${plant%%|*}
  grep -q "^check-sources: $file:[0-9]* holds a window in a process-wide pointer" "$scratch/forbidden.err" ||
    fail "$file: the planted pointer was not reported"
done
[ "$(grep -c "holds a window" "$scratch/forbidden.err")" -eq ${#forbidden[@]} ] ||
  fail "reports other than the planted pointers: $(cat "$scratch/forbidden.err")"

[ $failures -eq 0 ] && echo "check_sources_window_pointers_test: the check holds the rule"
exit $failures
