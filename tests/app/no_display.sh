#!/usr/bin/env bash
# Started without a screen (DISPLAY naming an X server that is not there), the
# program ends at once with exit code 1 and one sentence on stderr, and leaves nothing behind in the
# profile: no settings, no session marker, no instance pipe.
set -u
source "$(dirname "$0")/app_test_support.sh"

# A display number with no X server behind it.
missing=""
for n in $(seq 900 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        missing=":$n"
        break
    fi
done
[ -n "$missing" ] || fail "no free display number"

check_refused() {
    local label=$1 expected=$2
    shift 2
    "$@" >"$home/stdout-$label.log" 2>"$home/stderr-$label.log" &
    local pid=$!
    wait_exit "$pid" 60
    [ "$exit_code" -eq 1 ] || fail "$label: exit code $exit_code instead of 1"
    [ "$(cat "$home/stderr-$label.log")" = "$expected" ] || fail "$label: stderr was: $(cat "$home/stderr-$label.log")"
    left=$(find "$home/.config" -mindepth 1 2>/dev/null)
    [ -z "$left" ] || fail "$label: files left in the profile: $left"
}

# DISPLAY unset or empty is not tried here: JUCE then falls back to ":0", which another test's own
# X server may hold at that moment. The sentences for those cases are checked by DisplayCheckTests.
check_refused missing \
    "Vortisane: no display could be opened (DISPLAY is \"$missing\"); the program needs a graphical desktop session." \
    env DISPLAY="$missing" "$program"
# A self-check asked for without a screen fails the same way, writing no report.
check_refused smoke \
    "Vortisane: no display could be opened (DISPLAY is \"$missing\"); the program needs a graphical desktop session." \
    env DISPLAY="$missing" "$program" "--release-smoke-report=$home/smoke.json"
[ ! -e "$home/smoke.json" ] || fail "a smoke report was written without a screen"
