#!/usr/bin/env bash
# Source checks run before the build:
#  1. The headless libraries (platform/, core/, engine/, elements/, network/, services/, without
#     their gui/ folders) include no GUI header: no Qt GUI module, no OpenGL, no GUI folder of ours.
#  2. Changed lines follow .clang-format (git clang-format against FORMAT_BASE, by default the merge
#     base with main, or the previous commit on main itself). Older code is reformatted as it is
#     touched, so the check looks at changed lines only. CHECK_FORMAT=0 skips it; it is skipped with
#     a note when git or git-clang-format is missing.
#  3. One door into the model language: a source file (.h, .cpp, .y) outside core/lang/ that names
#     ParsePass or RecompileFlag as a word, or includes core/lang/model_language_internal.h, fails,
#     unless it is engine/tasks/model_evaluator.h or .cpp or lies in the language's own tests,
#     benches or fuzz targets (tests/core/lang/, bench/lang/, fuzz/lang/). Everything else drives
#     the language's passes through ModelEvaluator.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# ---- 1. GUI headers in headless libraries
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)
[ -d "$qt_headers" ] || qt_headers=/usr/include/x86_64-linux-gnu/qt6
gui_modules="QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtCharts QtPrintSupport QtQuick QtQml Qsci"
headless_files=$(find platform core engine elements network services -type f \( -name '*.h' -o -name '*.cpp' \) \
                   -not -path '*/gui/*' 2>/dev/null | sort)
for file in $headless_files; do
  while IFS= read -r line; do
    header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1/' <<<"$line")
    bad=""
    case "$header" in
      app/*|player/*|diagram/*|*/gui/*) bad="a GUI folder" ;;
      GL/*|FTGL/*|gl2ps.h|Qsci/*) bad="a GUI library" ;;
      Qt*/*) module=${header%%/*}; [[ " $gui_modules " == *" $module "* ]] && bad="$module" ;;
      Q*)
        for module in $gui_modules; do
          if [ -e "$qt_headers/$module/$header" ] && [ ! -e "$qt_headers/QtCore/$header" ]; then bad="$module"; break; fi
        done ;;
    esac
    if [ -n "$bad" ]; then
      echo "check-sources: $file includes <$header> ($bad) in a headless library" >&2
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

# ---- 2. Format of changed lines
if [ "${CHECK_FORMAT:-1}" = 0 ]; then
  echo "check-sources: format check skipped (CHECK_FORMAT=0)" >&2
elif command -v git >/dev/null && command -v git-clang-format >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
  base=${FORMAT_BASE:-$(git merge-base HEAD main 2>/dev/null || true)}
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse --verify -q HEAD~1 || true)
  fi
  if [ -n "$base" ]; then
    diff=$(git clang-format --diff --extensions h,cpp "$base" -- platform core engine elements network \
             services diagram player app tests bench fuzz 2>/dev/null || true)
    if [ -n "$diff" ] && ! grep -qE '^(no modified files to format|clang-format did not modify any files)' <<<"$diff"; then
      echo "check-sources: changed lines differ from .clang-format (run git clang-format $base):" >&2
      echo "$diff" >&2
      status=1
    fi
  fi
else
  echo "check-sources: git-clang-format not found; format check skipped" >&2
fi

# ---- 3. The model language's pass selectors outside the language and ModelEvaluator
door_allowed='^(core/lang/|engine/tasks/model_evaluator\.(h|cpp):|tests/core/lang/|bench/lang/|fuzz/lang/)'
door_pattern='(^|[^[:alnum:]_])(ParsePass|RecompileFlag)([^[:alnum:]_]|$)'
door_pattern+='|^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]core/lang/model_language_internal\.h[">]'
door_folders=()
for d in platform core engine elements network services diagram player app tests bench fuzz; do
  if [ -d "$d" ]; then door_folders+=("$d"); fi
done
while IFS= read -r hit; do
  if [[ $hit =~ $door_allowed ]]; then continue; fi
  file=${hit%%:*}
  rest=${hit#*:}
  echo "check-sources: $file:${rest%%:*} reaches the model language's pass selectors past ModelEvaluator" >&2
  status=1
done < <(if [ ${#door_folders[@]} -gt 0 ]; then
           grep -rnE --include='*.h' --include='*.cpp' --include='*.y' "$door_pattern" "${door_folders[@]}" || true
         fi)

[ $status -eq 0 ] && echo "check-sources: ok"
exit $status
