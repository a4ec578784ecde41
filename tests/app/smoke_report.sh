#!/usr/bin/env bash
# The smoke self-check writes its one-line report into a folder with a space that does not exist yet,
# and ends by itself with exit code 0; a repeated option replaces the earlier one.
set -u
source "$(dirname "$0")/app_test_support.sh"
start_jack

report="$home/reports with space/deeper/r.json"
"$program" "--release-smoke-report=$home/first.json" "--release-smoke-report=$report" >"$home/program.log" 2>&1 &
pid=$!
wait_exit "$pid" 60
[ "$exit_code" -eq 0 ] || fail "smoke run exited with $exit_code"

assert_no_line_end "$report"
expected='^\{"schemaVersion": 1, "product": "Vortisane", "version": "2\.13\.3", "windowVisible": true, "processorReady": true, "topLevelWindowCount": [0-9]+, "normalQuitRequested": true, "pass": true\}$'
grep -Eq "$expected" "$report" || fail "unexpected report: $(cat "$report")"
[ "$(wc -l <"$report")" -eq 0 ] || fail "the report holds a line break"
[ ! -e "$home/first.json" ] || fail "the earlier smoke option was written too"

# A relative path is taken from the working folder; a whole option in quotes is no option.
mkdir -p "$home/work dir"
(cd "$home/work dir" && "$program" "--release-smoke-report='rel/r.json'" >"$home/relative.log" 2>&1) &
pid=$!
wait_exit "$pid" 60
[ "$exit_code" -eq 0 ] || fail "relative smoke run exited with $exit_code"
grep -q '"pass": true' "$home/work dir/rel/r.json" || fail "relative report missing"

# The release self-check takes precedence over the smoke check: its report is written, the smoke
# report never is, and the exit code is the self-check's.
"$program" "--release-smoke-report=$home/not-written.json" "--release-workflow-report=$home/w/w.json" >"$home/workflow.log" 2>&1 &
pid=$!
wait_exit "$pid" 120
[ -e "$home/w/w.json" ] || fail "the release self-check wrote no report (exit $exit_code)"
if grep -q '"pass": true' "$home/w/w.json"; then expected_exit=0; else expected_exit=1; fi
[ "$exit_code" -eq "$expected_exit" ] || fail "the release self-check exited with $exit_code, its report: $(cat "$home/w/w.json")"
[ ! -e "$home/not-written.json" ] || fail "the smoke report was written beside the release self-check"
# A release self-check run acknowledges the setup advisor before anything else, so that the advisor's
# first-run offer cannot interrupt it (its report above was written), but it does so in its own
# private profile: the user's profile holds no acknowledgement afterwards.
[ ! -e "$home/.config/Zemk/Vortisane/SetupAdvisorAcknowledged.xml" ] || fail "the release self-check acknowledged the advisor in the user's profile"

echo "Smoke reports written as expected."
