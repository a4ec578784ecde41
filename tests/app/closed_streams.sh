#!/usr/bin/env bash
# Started without standard input, output and error, as a desktop launcher or `<&- >&- 2>&-` may do,
# the program gives none of the three numbers to a socket or a file of its own: each leads to the
# null device. A line it writes to stderr (here: a damaged settings file set aside) then goes nowhere
# instead of into the message queue's socket. It runs and keeps the work as usual.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack

settings="$home/.config/Vortisane/Vortisane.settings"
marker="$home/.config/Zemk/Vortisane/Recovery/Session.xml"

# The editor's settings file, damaged deeply enough to be set aside with a line on stderr.
mkdir -p "$home/.config/Zemk"
{ printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
  yes '<VALUE name="x">' | head -n 200000 | tr -d '\n'
  printf '</PROPERTIES>\n'; } >"$home/.config/Zemk/Vortisane.settings"

"$program" <&- >&- 2>&- &
pid=$!
wait_for 60 has_window "$pid" || fail "the window did not appear"
wait_for 30 grep -q 'clean="0"' "$marker" || fail "the session was not marked open"
[ -f "$home/.config/Zemk/Vortisane.settings.damaged" ] || fail "the damaged settings file was not set aside"

for stream in 0 1 2; do
    target=$(readlink "/proc/$pid/fd/$stream") || fail "stream $stream is closed"
    [ "$target" = "/dev/null" ] || fail "stream $stream leads to $target instead of /dev/null"
done

kill -TERM "$pid"
wait_exit "$pid" 60
[ "$exit_code" -eq 0 ] || fail "the program ended with $exit_code"
grep -q 'clean="1"' "$marker" || fail "the session is not marked as closed cleanly: $(cat "$marker")"
grep -q 'filterState' "$settings" || fail "the settings hold no plug-in state"
