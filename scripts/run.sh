#!/usr/bin/env bash
# Installs what is missing, builds, runs a shipped example model's time course through the headless
# driver (log and final state), then starts Velmora on it when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
# The example is opened from the user's work folder (seeded with the examples as the program seeds
# it), so saving it never changes the shipped file.
documents=$HOME/Documents
if command -v xdg-user-dir >/dev/null && [[ "$(xdg-user-dir DOCUMENTS)" != "$HOME" ]]; then
  documents=$(xdg-user-dir DOCUMENTS)
fi
work=$documents/Velmora
if [[ ! -d "$work" ]]; then
  mkdir -p "$work"
  cp -r build/bin/Examples "$work/"
fi
if [[ ! -f "$work/Examples/enzyme.vmr" ]]; then
  mkdir -p "$work/Examples"
  cp build/bin/Examples/enzyme.vmr "$work/Examples/"
fi
model=${1:-$work/Examples/enzyme.vmr}
build/bin/vlmrun "$model" --task ode
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/bin/velmora "$model"
fi
echo "No display: not starting the window (set DISPLAY, or run under xvfb-run)."
