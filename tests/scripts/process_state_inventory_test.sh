#!/usr/bin/env bash
# Every writable variable with static storage in the headless libraries is classified in
# services/process_state_inventory.txt: the built archives pass; an archive with a planted variable
# (a namespace-scope one, one in an anonymous namespace and a function-local static) fails with each
# one's name, and so do an entry that names no variable any more and an entry of no known class.
# Usage: process_state_inventory_test.sh SOURCE_DIR CXX ARCHIVE...
set -euo pipefail
src=$1 cxx=$2
shift 2
script="$src/scripts/process_state_symbols.py"
list="$src/services/process_state_inventory.txt"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

python3 "$script" --check "$list" "$@" || fail "the built archives do not match the inventory"

# A copy of the first archive with a planted object in it.
first=$1
shift
cat > "$scratch/planted.cpp" <<'CPP'
int PlantedCount = 0;
namespace { int plantedMark = 1; }
int* PlantedMark() { return &plantedMark; }
int PlantedCalls() { static int calls = 0; return ++calls; }
const int kPlantedConstant = 3;
CPP
"$cxx" -c "$scratch/planted.cpp" -o "$scratch/planted.cpp.o"
cp "$first" "$scratch/$(basename "$first")"
ar q "$scratch/$(basename "$first")" "$scratch/planted.cpp.o"
if python3 "$script" --check "$list" "$scratch/$(basename "$first")" "$@" 2> "$scratch/out"; then
  fail "a planted variable passed"
fi
for name in PlantedCount "(anonymous namespace)::plantedMark" "PlantedCalls()::calls"; do
  grep -qF "'$name' is not classified" "$scratch/out" || fail "no failure names $name: $(cat "$scratch/out")"
done
if grep -q kPlantedConstant "$scratch/out"; then fail "a constant was taken for a variable"; fi

# An entry that names no variable, and one of no known class.
# The listing is kept whole first: a reader that stops after one line would break the writer's pipe.
python3 "$script" "$first" > "$scratch/listing"
library=$(head -1 "$scratch/listing" | cut -d'|' -f1 | xargs)
cp "$list" "$scratch/stale.txt"
echo "$library | gone.cpp | RemovedCount | reset | ResetNothing" >> "$scratch/stale.txt"
if python3 "$script" --check "$scratch/stale.txt" "$first" "$@" 2> "$scratch/out"; then fail "a stale entry passed"; fi
grep -qF "'RemovedCount' of gone.cpp is in no archive any more" "$scratch/out" || fail "stale entry: $(cat "$scratch/out")"
sed '0,/ | reset | /s// | cleared | /' "$list" > "$scratch/unknown.txt"
if python3 "$script" --check "$scratch/unknown.txt" "$first" "$@" 2> "$scratch/out"; then fail "an unknown class passed"; fi
grep -qF "class 'cleared' is none of" "$scratch/out" || fail "unknown class: $(cat "$scratch/out")"
echo "ok"
