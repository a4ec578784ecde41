#!/usr/bin/env bash
# Configures and builds Vortisane (Release) into ./build, or into $VORTISANE_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORTISANE_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VORTISANE_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" --parallel "$jobs"
