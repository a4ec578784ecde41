#!/usr/bin/env bash
# One instance per user profile: a second start hands over to the running program and exits 0 without
# a window; the instance-owner self-check sees it and passes. Without a second start it fails after
# its wait, and an unwritable report path ends the program with 1 and writes nothing.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack

report="$home/io/owner.json"
"$program" "--release-instance-owner-report=$report" >"$home/owner.log" 2>&1 &
owner=$!

wait_for 30 test -s "$report" || fail "no preliminary report"
for pair in '"final": false' '"anotherInstanceObserved": false' '"existingWindowFocused": false' '"pass": false' '"ownerReady": true'; do
    grep -q "$pair" "$report" || fail "preliminary report lacks $pair: $(cat "$report")"
done
wait_for 30 has_window "$owner" || fail "the owner's window did not appear"

kill -0 "$owner" 2>/dev/null || fail "the owner ended before the second start"

# The second start's own options must have no effect.
"$program" "--release-smoke-report=$home/second.json" >"$home/second.log" 2>&1 &
second=$!
most=0
while kill -0 "$second" 2>/dev/null; do
    count=$(window_count_of "$second")
    [ "$count" -gt "$most" ] && most=$count
    sleep 0.05
done
wait "$second"
second_code=$?
[ "$second_code" -eq 0 ] || fail "the second start exited with $second_code"
[ "$most" -eq 0 ] || fail "the second start opened a window"
[ ! -e "$home/second.json" ] || fail "the second start wrote its report"

wait_exit "$owner" 30
[ "$exit_code" -eq 0 ] || fail "the owner exited with $exit_code"
assert_no_line_end "$report"
expected='^\{"schemaVersion": 1, "product": "Vortisane", "version": "2\.13\.3", "policy": "single-instance-focus-existing", "ownerReady": true, "anotherInstanceObserved": true, "existingWindowFocused": true, "final": true, "pass": true\}$'
grep -Eq "$expected" "$report" || fail "unexpected final report: $(cat "$report")"

# No second start: the check gives up after its wait and fails.
rm -f "$report"
started=$(date +%s)
"$program" "--release-instance-owner-report=$report" >"$home/alone.log" 2>&1 &
alone=$!
wait_for 30 test -s "$report" || fail "no preliminary report from the lonely owner"

# Another profile (another user, or another HOME) is another instance, with a report of its own.
mkdir -p "$home/other"
HOME="$home/other" "$program" "--release-smoke-report=$home/other/r.json" >"$home/other.log" 2>&1 &
other=$!
wait_exit "$other" 60
[ "$exit_code" -eq 0 ] || fail "a start under another profile exited with $exit_code"
grep -q '"pass": true' "$home/other/r.json" || fail "a start under another profile did not run its check"

wait_exit "$alone" 40
elapsed=$(($(date +%s) - started))
[ "$exit_code" -eq 1 ] || fail "a lonely owner exited with $exit_code"
[ "$elapsed" -ge 9 ] || fail "a lonely owner gave up after only $elapsed s"
grep -q '"anotherInstanceObserved": false, "existingWindowFocused": false, "final": true, "pass": false' "$report" \
    || fail "unexpected lonely report: $(cat "$report")"

# A report path below a regular file: the window opens, the program exits 1, nothing is written.
printf 'keep' >"$home/blocker"
"$program" "--release-instance-owner-report=$home/blocker/owner.json" >"$home/blocked.log" 2>&1 &
blocked=$!
wait_exit "$blocked" 30
[ "$exit_code" -eq 1 ] || fail "an unwritable owner report exited with $exit_code"
[ "$(cat "$home/blocker")" = "keep" ] || fail "the blocking file changed"

# Three starts at once: one becomes the instance and runs its check, the others hand over; all end with 0.
mkdir -p "$home/race"
pids=()
for name in a b c; do
    "$program" "--release-smoke-report=$home/race/$name.json" >"$home/race-$name.log" 2>&1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait_exit "$pid" 60
    [ "$exit_code" -eq 0 ] || fail "a concurrent start exited with $exit_code"
done
[ "$(ls "$home/race" | wc -l)" -eq 1 ] || fail "concurrent starts wrote $(ls "$home/race" | wc -l) reports"

echo "Single instance and the instance-owner check behave as expected."
