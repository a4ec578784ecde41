#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Vortisane with its tests and runs them (on a virtual
# display, so that the window tests work on a headless machine).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORTISANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"
