#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 600) from the repository
# root, side by side. Usage: fuzz/run.sh [SECONDS] [TARGET...]; targets: model_file
# experimental_data model_language diagram_file sbml_import rct_text enzyme_db visualization_data
# genetic_settings cofactors thesaurus_reply local_thesaurus task_file (default: all).
# JOBS bounds the build's parallel jobs (default: the number of cores).
# New inputs collect in fuzz-build/corpus/<target>; findings (crash-*, leak-*, timeout-*, oom-*)
# land in fuzz-build/scratch/<target>, and the script exits non-zero when any target found one.
# Each run's last line (executions, time) is printed per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
all=(model_file experimental_data model_language diagram_file sbml_import rct_text enzyme_db
     visualization_data genetic_settings cofactors thesaurus_reply local_thesaurus task_file)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake -S fuzz/diagram -B fuzz-build/diagram -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
binaries=()
for t in "${targets[@]}"; do [[ $t == diagram_file ]] || binaries+=("fuzz_$t"); done
[[ ${#binaries[@]} -eq 0 ]] || cmake --build fuzz-build -j "${JOBS:-$(nproc)}" --target "${binaries[@]}"
for t in "${targets[@]}"; do
  [[ $t != diagram_file ]] || cmake --build fuzz-build/diagram -j "${JOBS:-$(nproc)}"
done

root=$PWD
readers=$root/fuzz/readers/corpus
seed_of() {
  case $1 in
    model_file) echo "$root/tests/core/store/data $root/examples/Examples" ;;
    experimental_data) echo "$root/fuzz/store/corpus/experimental_data" ;;
    model_language) echo "$root/fuzz/lang/corpus" ;;
    diagram_file) echo "$root/fuzz/diagram/corpus $root/examples/Vistor" ;;
    visualization_data) echo "$readers/$1 $root/examples/Vistor" ;;
    task_file) echo "$root/examples/TASK" ;;
    *) echo "$readers/$1" ;;
  esac
}
binary_of() {
  case $1 in
    model_language) echo "$root/fuzz-build/lang/fuzz_model_language" ;;
    model_file | experimental_data) echo "$root/fuzz-build/store/fuzz_$1" ;;
    diagram_file) echo "$root/fuzz-build/diagram/fuzz_diagram_file" ;;
    *) echo "$root/fuzz-build/readers/fuzz_$1" ;;
  esac
}
# Model files up to 4 MB, so inputs reach the model elements' XML sections at the end of the file.
maxlen_of() {
  case $1 in
    model_language | genetic_settings | task_file | thesaurus_reply) echo 8192 ;;
    model_file) echo 4194304 ;;
    *) echo 65536 ;;
  esac
}
extra_of() {
  case $1 in
    diagram_file) echo "-dict=$root/fuzz/diagram/diagram.dict" ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "fuzz-build/corpus/$t" "fuzz-build/scratch/$t"
  # The diagram target paints through OpenGL, which needs an X server: Xvfb when there is none.
  runner=(env)
  if [[ $t == diagram_file ]]; then
    runner=(env "LSAN_OPTIONS=suppressions=$root/fuzz/diagram/lsan.supp")
    [[ -n ${DISPLAY:-} ]] || runner=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${runner[@]}")
  fi
  # shellcheck disable=SC2046
  (cd "fuzz-build/scratch/$t" &&
   "${runner[@]}" "$(binary_of "$t")" "$root/fuzz-build/corpus/$t" $(seed_of "$t") $(extra_of "$t") \
     -max_total_time="$seconds" -max_len="$(maxlen_of "$t")" -timeout=10 -rss_limit_mb=4096 \
     -print_final_stats=1 >log.txt 2>&1) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: no finding; $(grep -E '^stat::number_of_executed_units' "fuzz-build/scratch/$t/log.txt" || true)"
  else
    echo "$t: FINDING, see fuzz-build/scratch/$t/log.txt"
    status=1
  fi
done
exit $status
