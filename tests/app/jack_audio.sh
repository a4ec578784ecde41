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

kill -INT "$pid"
wait_exit "$pid" 30
[ "$exit_code" -eq 0 ] || fail "SIGINT ended the program with $exit_code"

settings="$home/.config/Vortisane/Vortisane.settings"
for key in filterState windowX windowY; do
    grep -q "name=\"$key\"" "$settings" || fail "the settings lack $key"
done
[ ! -e "$home/Vortisane" ] || fail "settings were written into the home folder itself"

echo "The program played through JACK and saved its settings."
