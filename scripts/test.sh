#!/usr/bin/env bash
# Builds and runs every test: all tests under one Xvfb server, then the headless tests again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

runtime=$(mktemp -d)
chmod 700 "$runtime"
# What this script starts ends with it, however it ends: on exit, on INT and TERM (their traps run
# at once, since the long commands are waited for in the background), and the X server also by the
# kernel when the script is killed outright.
x_server=
tests=
end_children() {
  # ctest leaves its running tests behind when it is killed: the whole group of them is ended.
  if [[ -n "$tests" ]]; then kill -TERM -- -"$tests" 2>/dev/null || true; wait "$tests" 2>/dev/null || true; fi
  if [[ -n "$x_server" ]]; then kill "$x_server" 2>/dev/null || true; wait "$x_server" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap end_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export XDG_RUNTIME_DIR=$runtime
jobs=${JOBS:-$(nproc)}

echo "== source checks (GUI headers in headless libraries, layering, format of changed lines, the model language's door, app include cycles, the run session's task code, windows in process-wide pointers)"
scripts/check-sources.sh
# Line tables only: the tests' builds need stack traces, not a debugger's view, and build faster so.
echo "== build"
scripts/build.sh build -DVELMORA_LINE_TABLES_ONLY=ON
echo "== tests (Xvfb)"
# The server picks a free display and writes its number when it accepts connections.
# -noreset: the server would start over each time its last client leaves, and a test connecting
# while it does is refused ("could not connect to display").
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$runtime/display" 2>"$runtime/xvfb.log" &
x_server=$!
for _ in $(seq 300); do
  [[ $(cat "$runtime/display") == *[0-9] ]] && break
  kill -0 "$x_server" 2>/dev/null || { cat "$runtime/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ $(cat "$runtime/display") == *[0-9] ]] || { echo "Xvfb named no display" >&2; exit 1; }
# In a process group of its own (setsid runs it in place, as a background job leads no group).
DISPLAY=":$(cat "$runtime/display")" setsid ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900 &
tests=$!
wait "$tests"
tests=

echo "== sanitizer build"
BUILD_TYPE=Debug scripts/build.sh build-asan -DVELMORA_SANITIZE=ON -DVELMORA_HEADLESS_ONLY=ON -DVELMORA_LINE_TABLES_ONLY=ON
echo "== headless tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan -L headless --output-on-failure -j "$jobs" --timeout 1800
