#!/usr/bin/env bash
# The program's three settings files, each damaged deeply enough to overflow JUCE's XML reader: the
# program sets each aside with a sentence, starts with default settings and passes its smoke check.
set -u
source "$(dirname "$0")/app_test_support.sh"

deep_settings() {
    { printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
      yes '<VALUE name="x">' | head -n 200000 | tr -d '\n'
      printf '</PROPERTIES>\n'; } >"$1"
}

mkdir -p "$home/.config/Vortisane" "$home/.config/Zemk" "$home/originals"
files="Vortisane/Vortisane.settings Zemk/Vortisane.settings Zemk/Vortisane-appearance.settings"
for f in $files; do
    deep_settings "$home/.config/$f"
    cp "$home/.config/$f" "$home/originals/$(echo "$f" | tr / _)"
done

report="$home/smoke.json"
"$program" "--release-smoke-report=$report" >"$home/program.log" 2>&1 &
pid=$!
wait_exit "$pid" 60
[ "$exit_code" -eq 0 ] || fail "the smoke run over damaged settings exited with $exit_code"
grep -q '"pass": true' "$report" || fail "unexpected report: $(cat "$report" 2>/dev/null)"

for f in $files; do
    name=$(basename "$f")
    aside="$home/.config/$f.damaged"
    [ -f "$aside" ] || fail "$f was not set aside"
    cmp -s "$aside" "$home/originals/$(echo "$f" | tr / _)" || fail "$f was changed while it was set aside"
    grep -qF "The settings file \"$name\" was damaged; it was set aside as \"$name.damaged\" and default settings are used." \
        "$home/program.log" || fail "no sentence for $f"
    # Whatever the program wrote in its place is an ordinary, shallow settings file.
    if [ -e "$home/.config/$f" ]; then
        [ "$(grep -o '<VALUE' "$home/.config/$f" | wc -l)" -lt 100 ] || fail "$f is still the damaged one"
    fi
done

# A second start finds sound files and says nothing about them.
"$program" "--release-smoke-report=$report" >"$home/second.log" 2>&1 &
pid=$!
wait_exit "$pid" 60
[ "$exit_code" -eq 0 ] || fail "the second smoke run exited with $exit_code"
! grep -q "The settings file" "$home/second.log" || fail "a sound settings file was reported: $(grep 'The settings file' "$home/second.log")"

echo "Damaged settings files were set aside and the program started."
