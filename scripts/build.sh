#!/usr/bin/env bash
# Configures and builds with Ninja. Usage: scripts/build.sh BUILD_DIR [cmake options...]
set -euo pipefail
dir=${1:-build}; shift || true
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
