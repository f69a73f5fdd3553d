#!/usr/bin/env bash
# Installs what is missing, builds, runs a shipped example model's time course through the headless
# driver (log and final state), then starts Velmora on it when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
model=${1:-build/bin/Examples/enzyme.vmr}
build/bin/vlmrun "$model" --task ode
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/bin/velmora "$model"
fi
echo "No display: not starting the window (set DISPLAY, or run under xvfb-run)."
