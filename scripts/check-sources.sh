#!/usr/bin/env bash
# Source checks run before the build:
#  1. The headless libraries (platform/, core/, engine/, elements/, network/, services/, without
#     their gui/ folders, and the headless parts of the other folders: the diagram document
#     (diagram/ itself), player/data and app/form) include no GUI header: no Qt GUI module, no
#     OpenGL, no GUI folder of ours.
#  1b. Each folder includes only the folders the README's layering table allows it (README,
#     "Architecture", "Libraries and what each may include").
#  2. Changed lines follow .clang-format (git clang-format against FORMAT_BASE, by default the merge
#     base with main, or the previous commit on main itself). Older code is reformatted as it is
#     touched, so the check looks at changed lines only. CHECK_FORMAT=0 skips it; it is skipped with
#     a note when git or git-clang-format is missing.
#  3. One door into the model language: a source file (.h, .cpp, .y) outside core/lang/ that names
#     ParsePass or RecompileFlag as a word, or includes core/lang/model_language_internal.h, fails,
#     unless it is engine/tasks/model_evaluator.h or .cpp or lies in the language's own tests,
#     benches or fuzz targets (tests/core/lang/, bench/lang/, fuzz/lang/). Everything else drives
#     the language's passes through ModelEvaluator.
#  4. The app/ folder's components (a header with the sources that implement it) include one another
#     without a cycle (scripts/app_include_cycles.py), so no feature reaches into another's
#     implementation and back. Skipped with a note when python3 is missing.
#  5. One writer of the run's task code: a source file (.h, .cpp) in any folder other than
#     engine/tasks/task_code.cpp that assigns RunFlags.VelmoraStep (=, a compound assignment, ++ or
#     --) fails; everything enters its task through EnterTaskCode. In app/ the model variant has one
#     writer too: a file there other than app/form/run_session.cpp that assigns ModelContext fails.
#     The controllers go through RunSession::EnterTask and SelectModelContext; reads and comparisons
#     pass, and so does text after // on a line.
#  6. No window in a process-wide pointer: in the GUI folders (app/, diagram/, network/gui/,
#     elements/gui/, player/) a pointer or QPointer to a window class at namespace scope, or a static
#     or extern one anywhere, fails (scripts/window_globals.py). A window belongs to the object that
#     made it, which hands it to the code that needs it. Skipped with a note when python3 is missing.
set -euo pipefail
# CHECK_SOURCES_ROOT: the tree to check (the self-test points it at a scratch copy).
cd "${CHECK_SOURCES_ROOT:-$(dirname "$0")/..}"
status=0

# ---- 1. GUI headers in headless libraries
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)
[ -d "$qt_headers" ] || qt_headers=/usr/include/x86_64-linux-gnu/qt6
gui_modules="QtGui QtWidgets QtOpenGL QtOpenGLWidgets QtCharts QtPrintSupport QtQuick QtQml Qsci"
headless_files=$( ( (find platform core engine elements network services -type f \( -name '*.h' -o -name '*.cpp' \) \
                      -not -path '*/gui/*'
                    # The diagram document (diagram/ without gl/ and editor/), the player's data and the
                    # main window's settings code are headless parts of GUI folders.
                    find diagram -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \)
                    find player/data app/form -type f \( -name '*.h' -o -name '*.cpp' \)) 2>/dev/null || true) |
                  sort)
# One pass: the GUI modules' header names first (a header of QtCore too is not a GUI one), then
# "file:header" lines of every include.
if ! awk -v gui_modules="$gui_modules" '
  BEGIN { split(gui_modules, list, " "); for (i in list) gui[list[i]] = 1 }
  FNR == NR { split($0, part, "/"); if (part[1] == "QtCore") core[part[2]] = 1; else module[part[2]] = part[1]; next }
  {
    file = $0; sub(/:.*/, "", file)
    header = substr($0, length(file) + 2)
    bad = ""
    if (header ~ /^(app\/form|player\/data)\//) bad = ""
    else if (header ~ /^(app|player|diagram\/gl|diagram\/editor)\// || header ~ /\/gui\//) bad = "a GUI folder"
    else if (header ~ /^(GL|FTGL|Qsci)\// || header == "gl2ps.h") bad = "a GUI library"
    else if (header ~ /^Qt[A-Za-z]*\//) { m = header; sub(/\/.*/, "", m); if (m in gui) bad = m }
    else if (header ~ /^Q/ && (header in module) && !(header in core)) bad = module[header]
    if (bad != "") {
      printf "check-sources: %s includes <%s> (%s) in a headless library\n", file, header, bad > "/dev/stderr"
      failed = 1
    }
  }
  END { exit failed }
' <(for module in QtCore $gui_modules; do
      [ -d "$qt_headers/$module" ] && (cd "$qt_headers" && ls -1 "$module" | sed "s|^|$module/|")
    done; echo) \
  <(grep -HE '^[[:space:]]*#[[:space:]]*include' $headless_files /dev/null |
      sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1:\2/'); then
  status=1
fi

# ---- 1b. Layering: which folder may include which
# The README's table "Libraries and what each may include", once. A file belongs to the longest
# folder below that contains it; an include of ours ("core/store/x.h") names its folder the same way.
# An entry allows its own folder and every folder at or below each one listed ("core" is core/util,
# core/store and core/lang); "*" allows everything. Where the table names a folder only as part of a
# larger row (the engine's areas, the gui/ folders), the entry follows the row and the folder's CMake
# dependencies.
headless_folders="platform core engine elements network services"
declare -A may_include=(
  [platform]=""
  [core/util]="platform"
  [core/store]="platform core/util"
  [core/lang]="platform core/util core/store"
  [engine/lsode]=""  # a stand-alone integrator: nothing of ours
  [engine/tasks]="platform core"
  [engine/ode]="platform core engine/tasks engine/lsode"
  [engine/efm]="platform core engine/tasks"
  [engine/fba]="platform core engine/tasks"
  [engine/network_solvers]="platform core engine/tasks engine/efm engine/fba"
  [engine/bifurcation]="platform core engine/tasks"
  [engine/continuation]="platform core engine/tasks engine/lsode engine/ode engine/bifurcation"
  [engine/fit]="platform core engine/tasks engine/lsode engine/ode engine/bifurcation engine/continuation"
  [engine/genetic]="platform core engine/tasks engine/lsode engine/ode engine/bifurcation engine/continuation engine/fit"
  [elements]="platform core/util core/store"
  # Exception kept from before the table: SBML import and export run the engine's model tasks (new,
  # open, pools) and read the model language's texts, so elements/sbml is a library of its own over
  # velmora_engine_tasks (elements/CMakeLists.txt) rather than a part of velmora_elements.
  [elements/sbml]="platform core elements elements/sbml_loader engine/tasks"
  # The programs' way to SBML: the loader of the SBML module (its table and the headless driver's
  # SBML commands), over libSBML-free headers of elements/sbml.
  [elements/sbml_loader]="platform core elements elements/sbml engine/tasks"
  [network]="platform core engine"
  [network/thesaurus]="platform core engine"
  [services]="$headless_folders"
  [platform/gui]="$headless_folders"
  [elements/gui]="$headless_folders platform/gui"
  [network/gui]="$headless_folders platform/gui elements/gui"
  [diagram]="$headless_folders"
  [diagram/gl]="$headless_folders platform/gui diagram"
  [diagram/editor]="$headless_folders platform/gui diagram"
  # The main window's settings code without widgets, shared with vlmrun (velmora_app_form); the
  # run session also installs the integrator's message reporter.
  [app/form]="platform core engine/tasks engine/lsode"
  [app]="*"
  [player]="$headless_folders platform/gui elements/gui network/gui diagram player"
  [player/data]="$headless_folders platform/gui elements/gui network/gui diagram player"
)
layer_files=$( (find platform core engine elements network services diagram app player -type f \
                  \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.y' \) 2>/dev/null || true) | sort)
# One pass over every include of ours: the table goes in first, then "file:header" lines.
if ! awk -v files="$layer_files" '
  # The longest folder of the table that holds a path (a file or a header), or "".
  function layer_of(path,   dir) {
    dir = path
    while (sub(/\/[^\/]*$/, "", dir)) if (dir in allowed) return dir
    return ""
  }
  BEGIN { FS = "\t" }
  FNR == NR { allowed[$1] = $2; next }
  {
    split($0, part, ":")
    file = part[1]; header = part[2]
    layer = layer_of(file)
    if (layer == "") {
      if (!(file in unplaced)) {
        unplaced[file] = 1
        printf "check-sources: %s lies in a folder the layering table does not name\n", file > "/dev/stderr"
        failed = 1
      }
      next
    }
    if (allowed[layer] == "*") next
    target = layer_of(header)
    # Not a folder of ours (a generated header, a neighbour in the same folder) or its own folder.
    if (target == "" || target == layer) next
    n = split(allowed[layer], entries, " ")
    for (i = 1; i <= n; ++i)
      if (target == entries[i] || index(target, entries[i] "/") == 1) next
    printf "check-sources: %s includes \"%s\": %s/ may include %s (README, Libraries and what each may include)\n",
           file, header, layer, (allowed[layer] == "" ? "nothing of ours" : allowed[layer]) > "/dev/stderr"
    failed = 1
  }
  END { exit failed }
' <(for layer in "${!may_include[@]}"; do printf '%s\t%s\n' "$layer" "${may_include[$layer]}"; done) \
  <(grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $layer_files /dev/null |
      sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/'); then
  status=1
fi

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

# ---- 4. Include cycles among the app folder's components
if [ -d app ] && [ -f scripts/app_include_cycles.py ]; then
  if command -v python3 >/dev/null; then
    if ! cycles=$(python3 scripts/app_include_cycles.py .); then
      echo "check-sources: $cycles" >&2
      status=1
    fi
  else
    echo "check-sources: python3 not found; the app include cycle check skipped" >&2
  fi
fi

# ---- 5. The run's task code and model variant written outside their one writer
# The task code: everywhere but engine/tasks/task_code.cpp (EnterTaskCode). The model variant: in
# app/ everywhere but the run session (the model core and the engine set it as they load and compile).
step_folders=()
for d in platform core engine elements network services diagram player app tests bench fuzz; do
  if [ -d "$d" ]; then step_folders+=("$d"); fi
done
code_writer='^engine/tasks/task_code\.cpp:'
context_writer='^app/form/run_session\.cpp:'
code_target='RunFlags[[:space:]]*\.[[:space:]]*VelmoraStep'
context_target='(^|[^[:alnum:]_.>])ModelContext'
assigned='[[:space:]]*(\+\+|--|([-+*/%&|^]|<<|>>)?=([^=]|$))'
code_pattern="${code_target}${assigned}|(\+\+|--)[[:space:]]*${code_target}([^[:alnum:]_]|$)"
context_pattern="${context_target}${assigned}|(\+\+|--)[[:space:]]*ModelContext([^[:alnum:]_]|$)"
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  code=${rest#*:}
  code=${code%%//*}
  if [[ $file == app/* ]]; then
    # The app goes through the run session for both.
    if { [[ $code =~ $code_pattern ]] && ! [[ $hit =~ $code_writer ]]; } ||
       { [[ $code =~ $context_pattern ]] && ! [[ $hit =~ $context_writer ]]; }; then
      echo "check-sources: $file:${rest%%:*} writes the task code or model variant past RunSession" \
           "(EnterTask, SelectModelContext)" >&2
      status=1
    fi
  elif [[ $code =~ $code_pattern ]] && ! [[ $hit =~ $code_writer ]]; then
    echo "check-sources: $file:${rest%%:*} writes the task code past EnterTaskCode (engine/tasks/task_code.h)" >&2
    status=1
  fi
done < <(if [ ${#step_folders[@]} -gt 0 ]; then
           grep -rnE --include='*.h' --include='*.cpp' 'VelmoraStep|ModelContext' "${step_folders[@]}" || true
         fi)

# ---- 6. Windows held in process-wide pointers
if [ -f scripts/window_globals.py ]; then
  if command -v python3 >/dev/null; then
    window_status=0
    window_hits=$(python3 scripts/window_globals.py .) || window_status=$?
    if [ $window_status -gt 1 ]; then
      echo "check-sources: scripts/window_globals.py failed (status $window_status)" >&2
      status=1
    fi
    while IFS=$'\t' read -r where declaration; do
      [ -n "$where" ] || continue
      echo "check-sources: $where holds a window in a process-wide pointer ($declaration); the window's" \
           "owner hands it to the code that needs it" >&2
      status=1
    done <<<"$window_hits"
  else
    echo "check-sources: python3 not found; the window pointer check skipped" >&2
  fi
fi

# ---- 7. Stored settings records named in the solvers
if [ -f scripts/stored_records.py ] && [ -f core/store/model_settings.h ]; then
  if command -v python3 >/dev/null; then
    records_status=0
    records_hits=$(python3 scripts/stored_records.py .) || records_status=$?
    if [ $records_status -gt 1 ]; then
      echo "check-sources: scripts/stored_records.py failed (status $records_status): $records_hits" >&2
      status=1
    elif [ $records_status -eq 1 ]; then
      while IFS=$'\t' read -r where what; do
        [ -n "$where" ] || continue
        echo "check-sources: $where $what; a solver takes its settings from the run's inputs (RunInputs)," \
             "or scripts/stored_records_allowed.txt allows the file and record with a reason" >&2
      done <<<"$records_hits"
      status=1
    fi
  else
    echo "check-sources: python3 not found; the stored settings record check skipped" >&2
  fi
fi

[ $status -eq 0 ] && echo "check-sources: ok"
exit $status
