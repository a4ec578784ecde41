#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Vortisane and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

program="${VORTISANE_BUILD_DIR:-$root/build}/Vortisane_artefacts/Release/Standalone/Vortisane"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display found: starting Vortisane on a virtual display (xvfb-run)." >&2
    exec xvfb-run -a "$program"
fi

exec "$program"
