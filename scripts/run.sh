#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velmora on a shipped example model.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/bin/velmora "${1:-build/bin/Examples/enzyme.vmr}"
