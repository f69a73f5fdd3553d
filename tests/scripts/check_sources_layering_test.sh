#!/usr/bin/env bash
# Self-test of scripts/check-sources.sh, checks 1 and 1b: the script passes on a copy of the tree and
# fails, naming the file, the header and the rule, on each violation planted into a fresh copy.
# Usage: check_sources_layering_test.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: check_sources_layering_test.sh SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# A copy of the library folders' sources (the check reads nothing else).
copy_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  (cd "$source_dir" && find platform core engine elements network services diagram app player -type f \
     \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.y' \) -print0 |
     tar -cf - --null -T -) | tar -xf - -C "$scratch/tree"
}

run_check() {
  CHECK_SOURCES_ROOT="$scratch/tree" CHECK_FORMAT=0 bash "$source_dir/scripts/check-sources.sh" 2>&1
}

copy_tree
if ! output=$(run_check); then
  echo "FAIL: the check fails on the clean tree:"
  echo "$output"
  failures=$((failures + 1))
fi

# Each case: the file that gets the line, the include line, and a text the check must print.
cases=(
  'core/util/version.h|#include "engine/tasks/run_state.h"|core/util/version.h includes "engine/tasks/run_state.h": core/util/ may include platform'
  'engine/lsode/lsode.h|#include "core/util/version.h"|engine/lsode/ may include nothing of ours'
  'elements/model_data.h|#include "engine/tasks/run_state.h"|elements/ may include platform core/util core/store'
  'network/reports.h|#include "app/form/preferences.h"|network/reports.h includes "app/form/preferences.h"'
  'player/data/avi_maker.h|#include "app/main_window.h"|player/data/avi_maker.h includes "app/main_window.h"'
  'services/engine_services.h|#include <QWidget>|services/engine_services.h includes <QWidget> (QtWidgets) in a headless library'
  'diagram/canvas.h|#include <QtGui/QColor>|diagram/canvas.h includes <QtGui/QColor> (QtGui) in a headless library'
  'player/data/avi_maker.h|#include "diagram/gl/arrow.h"|player/data/avi_maker.h includes <diagram/gl/arrow.h> (a GUI folder)'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  copy_tree
  if [ ! -f "$scratch/tree/$file" ]; then
    echo "FAIL: $file is not in the tree; update this test's cases"
    failures=$((failures + 1))
    continue
  fi
  echo "$line" >>"$scratch/tree/$file"
  if output=$(run_check); then
    echo "FAIL: the check passes with $file: $line"
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" <<<"$output"; then
    echo "FAIL: $file: $line: the check did not say \"$expected\":"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $file: $line"
    grep -F -- "$expected" <<<"$output" | sed 's/^/    /'
  fi
done
[ $failures -eq 0 ] && echo "check_sources_layering_test: all passed"
exit $((failures > 0))
