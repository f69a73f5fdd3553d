# Shared by the self-tests of scripts/check-sources.sh: a scratch copy of chosen files of the tree
# with lines planted into it, and the check run on that copy (the script checks the tree it lies in,
# so each copy takes it along). The sourcing test sets `files` (files or folders below the source
# root, scripts/check-sources.sh among them) and may set `folders` (empty folders the copy needs).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# check NAME [FILE|TEXT ...]: copies the files into $scratch/NAME, appends each TEXT (\n for a line
# break) to its FILE, runs the check; leaves its status in checkStatus and its errors in
# $scratch/NAME.err.
check() {
  local tree="$scratch/$1" folder plant
  shift
  mkdir -p "$tree"
  for folder in ${folders:-}; do mkdir -p "$tree/$folder"; done
  # shellcheck disable=SC2086 # files is a list of paths
  (cd "$root" && find $files -type f -print0 | tar -cf - --null -T -) | tar -xf - -C "$tree"
  for plant in "$@"; do
    mkdir -p "$tree/$(dirname "${plant%%|*}")"
    printf '%b\n' "${plant#*|}" >>"$tree/${plant%%|*}"
  done
  checkStatus=0
  CHECK_FORMAT=0 bash "$tree/scripts/check-sources.sh" >/dev/null 2>"$tree.err" || checkStatus=$?
}

# expect_pass NAME WHAT: the last check, on NAME, passed.
expect_pass() {
  [ "$checkStatus" -eq 0 ] || fail "$2: status $checkStatus; $(cat "$scratch/$1.err")"
}

# expect_reported NAME TEXT FILE|TEXT...: the last check, on NAME, failed and said
# "check-sources: FILE:LINE TEXT" for the file of each plant.
expect_reported() {
  local name=$1 text=$2 plant
  shift 2
  [ "$checkStatus" -ne 0 ] || fail "$name: the planted lines passed the check"
  for plant in "$@"; do
    grep -q "^check-sources: ${plant%%|*}:[0-9]* $text" "$scratch/$name.err" ||
      fail "${plant%%|*}: the planted line was not reported"
  done
}

# expect_count NAME TEXT N: the last check, on NAME, said TEXT N times (the planted lines only).
expect_count() {
  [ "$(grep -c "$2" "$scratch/$1.err")" -eq "$3" ] || fail "reports other than the planted lines: $(cat "$scratch/$1.err")"
}
