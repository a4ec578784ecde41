#!/usr/bin/env bash
# A quit while the JACK server has stopped answering: closing the audio device waits on a server
# that never replies. The program must still end by itself, with its state saved and the session
# marked as closed cleanly, so that nothing is lost and the next start offers no recovery.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack
# A server left stopped would never take the clean-up's request to end.
trap 'kill -CONT "$jack_pid" 2>/dev/null; cleanup' EXIT

settings="$home/.config/Vortisane/Vortisane.settings"
marker="$home/.config/Zemk/Vortisane/Recovery/Session.xml"
grep -q 'filterState' "$settings" && fail "the seeded settings already hold a plug-in state"

"$program" >"$home/program.log" 2>&1 &
pid=$!
wait_for 60 has_window "$pid" || fail "no window"
wait_for 30 sh -c 'jack_lsp | grep -q "^Vortisane:out_1$"' || fail "the program's ports never appeared"
wait_for 30 grep -qs 'clean="0"' "$marker" || fail "the session was not marked open"

kill -STOP "$jack_pid"
kill -TERM "$pid"
wait_exit "$pid" 90
kill -CONT "$jack_pid"

[ "$exit_code" -eq 0 ] || fail "the quit beside a stalled server ended with $exit_code: $(cat "$home/program.log")"
grep -q 'clean="1"' "$marker" || fail "the session is not marked as closed cleanly: $(cat "$marker")"
grep -q 'filterState' "$settings" || fail "the settings hold no plug-in state"
echo "The program ended by itself beside a stalled server, with its state saved."
