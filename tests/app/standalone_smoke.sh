#!/usr/bin/env bash
# Starts the standalone program with an empty HOME, waits for its window to appear on the display
# and checks that the program is still running; then closes it. With a second argument, a screenshot
# of the window is saved into that folder for the developers to look at.
set -u
program="$1"
screenshots="${2:-}"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: run the tests under xvfb-run." >&2
    exit 1
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$program" >"$home/program.log" 2>&1 &
pid=$!

found=0
for _ in $(seq 1 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "The program exited during start-up:" >&2
        cat "$home/program.log" >&2
        exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"Vortisane"'; then
        found=1
        break
    fi
    sleep 0.2
done

if [ "$found" -ne 1 ]; then
    echo "No window named Vortisane appeared." >&2
    kill "$pid" 2>/dev/null
    exit 1
fi

sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    echo "The program quit after showing its window." >&2
    exit 1
fi

if [ -n "$screenshots" ] && command -v import >/dev/null 2>&1; then
    window=$(xwininfo -root -tree | grep '"Vortisane"' | head -n 1 | awk '{print $1}')
    mkdir -p "$screenshots"
    import -window "$window" "$screenshots/standalone-program.png" || echo "Could not capture the program window." >&2
fi

kill -TERM "$pid"
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL "$pid" 2>/dev/null
echo "The standalone program started and showed its window."
exit 0
