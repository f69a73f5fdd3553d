#!/usr/bin/env bash
# Builds and runs every test: all tests under one Xvfb server, then the headless tests again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
jobs=${JOBS:-$(nproc)}

echo "== source checks (GUI headers in headless libraries, layering, format of changed lines, the model language's door, app include cycles, the run session's task code, windows in process-wide pointers)"
scripts/check-sources.sh
# Line tables only: the tests' builds need stack traces, not a debugger's view, and build faster so.
echo "== build"
scripts/build.sh build -DVELMORA_LINE_TABLES_ONLY=ON
echo "== tests (Xvfb)"
# -noreset: the server would start over each time its last client leaves, and a test connecting
# while it does is refused ("could not connect to display").
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900

echo "== sanitizer build"
BUILD_TYPE=Debug scripts/build.sh build-asan -DVELMORA_SANITIZE=ON -DVELMORA_HEADLESS_ONLY=ON -DVELMORA_LINE_TABLES_ONLY=ON
echo "== headless tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan -L headless --output-on-failure -j "$jobs" --timeout 1800
