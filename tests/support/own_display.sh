#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1920 x 1080) and stops the server afterwards.
#
# The window tests give their windows the keyboard focus and rely on it: on a display shared with
# other test processes, a window opened elsewhere takes the X focus at any moment, JUCE then counts
# the process as in the background (no tooltips, menus close, keys go nowhere), and a test fails
# for a reason that has nothing to do with what it checks. The server picks a free display number
# itself (-displayfd), so any number of these run side by side.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 command [arguments...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed." >&2; exit 1; }

workdir="$(mktemp -d "${TMPDIR:-/tmp}/vortisane-display.XXXXXX")"
server=""

cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

mkfifo "$workdir/number"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$workdir/number" \
    >"$workdir/server.log" 2>&1 &
server=$!

number=""
if ! read -r -t 30 number <"$workdir/number" || [ -z "$number" ]; then
    echo "The X server did not start:" >&2
    cat "$workdir/server.log" >&2
    exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY
set +e
"$@"
status=$?
set -e
exit "$status"
