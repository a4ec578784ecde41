#!/usr/bin/env bash
# The system's request to end the program (SIGTERM at shutdown or logout, SIGHUP when its terminal
# goes away) ends it as its close button does: exit code 0, the plug-in state saved into the settings
# and the session marked as closed cleanly, so the next start offers no recovery.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack

settings="$home/.config/Vortisane/Vortisane.settings"
marker="$home/.config/Zemk/Vortisane/Recovery/Session.xml"

for signal in TERM HUP; do
    save_jack_audio_setup
    rm -f "$marker"
    grep -q 'filterState' "$settings" && fail "the seeded settings already hold a plug-in state"

    "$program" >"$home/program-$signal.log" 2>&1 &
    pid=$!
    wait_for 60 has_window "$pid" || fail "the window did not appear before SIG$signal"
    # The editor marks the session as open once it is up.
    wait_for 30 grep -q 'clean="0"' "$marker" || fail "the session was not marked open before SIG$signal"

    kill -s "$signal" "$pid"
    wait_exit "$pid" 60
    [ "$exit_code" -eq 0 ] || fail "SIG$signal ended the program with $exit_code"
    grep -q 'clean="1"' "$marker" || fail "after SIG$signal the session is not marked as closed cleanly: $(cat "$marker")"
    grep -q 'filterState' "$settings" || fail "after SIG$signal the settings hold no plug-in state"
done
