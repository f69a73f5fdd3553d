#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 600) from the repository
# root. Usage: fuzz/run.sh [SECONDS] [TARGET...]; targets: model_file experimental_data model_language.
# New inputs collect in fuzz-build/corpus/<target>; findings (crash-*, leak-*, timeout-*) land in
# fuzz-build/scratch/<target>, and the script exits non-zero when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(model_file experimental_data model_language)

cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build fuzz-build -j "${JOBS:-$(nproc)}"

root=$PWD
seed_of() {
  case $1 in
    model_file) echo "$root/tests/core/store/data $root/examples/Examples" ;;
    experimental_data) echo "$root/fuzz/store/corpus/experimental_data" ;;
    model_language) echo "$root/fuzz/lang/corpus" ;;
  esac
}
binary_of() {
  case $1 in
    model_language) echo "$root/fuzz-build/lang/fuzz_model_language" ;;
    *) echo "$root/fuzz-build/store/fuzz_$1" ;;
  esac
}
# Model files up to 4 MB, so inputs reach the model elements' XML sections at the end of the file.
maxlen_of() {
  case $1 in
    model_language) echo 4096 ;;
    model_file) echo 4194304 ;;
    *) echo 65536 ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "fuzz-build/corpus/$t" "fuzz-build/scratch/$t"
  (cd "fuzz-build/scratch/$t" &&
   "$(binary_of "$t")" "$root/fuzz-build/corpus/$t" $(seed_of "$t") -max_total_time="$seconds" \
     -max_len="$(maxlen_of "$t")" -timeout=10 -rss_limit_mb=4096 >log.txt 2>&1) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: no finding ($(grep -c . "fuzz-build/scratch/${targets[$i]}/log.txt") log lines)"
  else
    echo "${targets[$i]}: FINDING, see fuzz-build/scratch/${targets[$i]}/log.txt"
    status=1
  fi
done
exit $status
