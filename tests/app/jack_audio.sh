#!/usr/bin/env bash
# A normal run plays through JACK (its ports appear on the server), SIGINT ends it with exit code 0,
# and the settings file in the user's configuration folder keeps the state and the window position.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack

"$program" >"$home/program.log" 2>&1 &
pid=$!

wait_for 30 has_window "$pid" || fail "no window"
wait_for 30 sh -c 'jack_lsp | grep -q "^Vortisane:out_1$"' || fail "the program's ports never appeared: $(jack_lsp)"
jack_lsp -c | grep -A1 '^Vortisane:out_1$' | grep -q 'system:playback_1' || fail "output not connected: $(jack_lsp -c)"

# A second start in a normal run only brings the running window forward.
"$program" >"$home/second.log" 2>&1 &
second=$!
wait_exit "$second" 30
[ "$exit_code" -eq 0 ] || fail "the second start exited with $exit_code"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the running program ended after a second start"
[ "$(window_count_of "$pid")" -eq 1 ] || fail "the running program has $(window_count_of "$pid") windows"

kill -INT "$pid"
wait_exit "$pid" 30
[ "$exit_code" -eq 0 ] || fail "SIGINT ended the program with $exit_code"

settings="$home/.config/Vortisane/Vortisane.settings"
for key in filterState windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings lack $key"
done
[ ! -e "$home/Vortisane" ] || fail "settings were written into the home folder itself"

echo "The program played through JACK and saved its settings."
