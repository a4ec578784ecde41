#!/usr/bin/env bash
# The release self-check of the installed program, run as a user would start it: on a display, with
# an empty HOME, the report in a folder whose name holds a space, and Debian's ffmpeg on PATH.
#   release_workflow.sh <program> <screenshot folder> audio      its own JACK server on the dummy driver
#   release_workflow.sh <program> <screenshot folder> no-audio   no audio device can be opened
set -u
source "$(dirname "$0")/app_test_support.sh"
# The program starts from another working folder below.
program=$(realpath "$program")
screenshots="$2"
mode="$3"
python=/usr/bin/python3

command -v ffmpeg >/dev/null || fail "ffmpeg is not installed: the run must show that it is not found even when present"

if [ "$mode" = audio ]; then
    start_jack
else
    # The saved setup names JACK, whose server is not running: the program starts without audio.
    save_jack_audio_setup
    export JACK_DEFAULT_SERVER="vortisane-absent-$$"
    export JACK_NO_START_SERVER=1
fi

# The profile of the user who runs the self-check is a populated one: recovery generations left by
# a crash, recent projects, a saved state beside the audio setup, editor and company settings, a
# user preset. Every run, passed, failed or quit, must leave each byte of it as it was.
profile_files="$home/profile-files"
config="$home/.config"
mkdir -p "$config/Zemk/Vortisane/Recovery" "$home/Documents/Zemk/Vortisane/Presets"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<VORTISANE_SESSION clean="0" startedMilliseconds="1700000000000"/>\r\n' \
    >"$config/Zemk/Vortisane/Recovery/Session.xml"
echo "the user's newest autosave" >"$config/Zemk/Vortisane/Recovery/Autosave.vortisaneproject"
echo "the user's previous autosave" >"$config/Zemk/Vortisane/Recovery/Autosave.previous.vortisaneproject"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<RECENT_PROJECTS>\r\n  <PROJECT path="%s"/>\r\n</RECENT_PROJECTS>\r\n' \
    "$home/Documents/Song.vortisaneproject" >"$config/Zemk/Vortisane/RecentProjects.xml"
echo "the user's song" >"$home/Documents/Song.vortisaneproject"
echo "the user's preset" >"$home/Documents/Zemk/Vortisane/Presets/Mine.vortisane"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PROPERTIES>\r\n  <VALUE name="projectDirectory" val="%s"/>\r\n</PROPERTIES>\r\n' \
    "$home/Documents" >"$config/Zemk/Vortisane.settings"
"$python" - "$config/Vortisane/Vortisane.settings" <<'PY'
import sys
path = sys.argv[1]
text = open(path).read().replace("</PROPERTIES>", '  <VALUE name="filterState" val="the user\'s saved state"/>\n  <VALUE name="windowX" val="17"/>\n</PROPERTIES>')
open(path, "w").write(text)
PY

# Every file and folder of the home folder with its bytes, leaving out this script's own files.
profile_listing() {
    "$python" - "$home" <<'PY'
import hashlib, os, sys
home = sys.argv[1]
own = {"release checks", "working folder", "working-folder-ffmpeg-ran", "profile-files"}
for root, dirs, files in os.walk(home):
    rel = os.path.relpath(root, home)
    if rel == ".":
        dirs[:] = [d for d in dirs if d not in own]
        files = [f for f in files if f not in own and not f.endswith(".log")]
    dirs.sort()
    print("dir", rel)
    for name in sorted(files):
        path = os.path.join(root, name)
        digest = hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else "not a file"
        print(digest, os.path.join(rel, name))
PY
}
profile_listing >"$profile_files"

# assert_profile_unchanged <what>
assert_profile_unchanged() {
    diff "$profile_files" <(profile_listing) >&2 || fail "$1 changed the user's profile"
}

reports="$home/release checks"
report="$reports/report.json"
artifacts="$reports/standalone-workflow-artifacts"

# An ffmpeg in the working folder: an empty PATH would make glibc find it there.
workdir="$home/working folder"
mkdir -p "$workdir"
printf '#!/bin/sh\n: > "%s"\nexit 0\n' "$home/working-folder-ffmpeg-ran" >"$workdir/ffmpeg"
chmod +x "$workdir/ffmpeg"

# Leftovers of an earlier run are removed first.
mkdir -p "$artifacts/old"
echo stale >"$artifacts/old/VortisaneWorkflow.wav.tmp"

started=$(date +%s)
(cd "$workdir" && exec "$program" "--release-workflow-report=$report") >"$home/program.log" 2>&1 &
pid=$!
wait_exit "$pid" 150
echo "The run took $(($(date +%s) - started)) s and exited with $exit_code."

[ -f "$report" ] || fail "no report was written"
[ "$(wc -l <"$report")" -eq 0 ] || fail "the report is not one line"
assert_no_line_end "$report"
[ ! -e "$home/working-folder-ffmpeg-ran" ] || fail "the ffmpeg in the working folder was started"
cat "$report"; echo
assert_profile_unchanged "the $mode run"

if [ "$mode" = no-audio ]; then
    [ "$exit_code" -eq 1 ] || fail "a run without audio exited with $exit_code"
    "$python" - "$report" <<'PY' || fail "the report of a run without audio is not as expected"
import json, sys
r = json.load(open(sys.argv[1]))
assert r["failure"] == "processed capture exceeded its bounded deadline.", r["failure"]
assert r["pass"] is False and r["noPartialOutput"] is False, r
for key in ("projectSaveReopenRelink", "dependencyFailureFallback", "waveDragRetry"):
    assert r[key] is False, key
# The certification and the steps before the capture still ran.
for key in ("presetSearchAndFavourite", "macroLockUndo", "audioAndVisualQuality", "namedScreenshotRetained", "sourceRangeAndTransport"):
    assert r[key] is True, key
PY
    echo "Without audio the run failed at the capture, as it must."

    # Quitting while the run waits for the capture ends the program without a report for that run.
    rm -f "$report"
    (cd "$workdir" && exec "$program" "--release-workflow-report=$report") >"$home/quit.log" 2>&1 &
    pid=$!
    wait_for 30 has_window "$pid" || fail "no window for the run that is quit"
    wait_for 30 test -f "$artifacts/workflow-source.wav" || fail "the run never reached its timed steps"
    sleep 1
    [ ! -e "$report" ] || fail "a report was written before the run ended: $(cat "$report")"
    kill -INT "$pid"
    wait_exit "$pid" 30
    [ ! -e "$report" ] || fail "quitting mid-run wrote a report: $(cat "$report")"
    assert_profile_unchanged "quitting mid-run"
    echo "Quitting mid-run wrote no report and left the user's profile as it was."
    exit 0
fi

[ "$exit_code" -eq 0 ] || fail "the run exited with $exit_code"

"$python" - "$report" "$artifacts" <<'PY' || fail "the report or the artifacts are not as expected"
import json, os, struct, sys, wave
report_path, artifacts = sys.argv[1], sys.argv[2]
text = open(report_path, encoding="utf-8").read()
r = json.loads(text, object_pairs_hook=lambda pairs: pairs)
keys = [k for k, _ in r]
expected = ["schemaVersion", "product", "version", "presetSearchAndFavourite", "macroLockUndo", "audioAndVisualQuality",
            "sourceRangeAndTransport", "captureCancelAndRetry", "projectSaveReopenRelink", "dependencyFailureFallback",
            "waveDragRetry", "keyboardOnlyPath", "namedScreenshotRetained", "noPartialOutput", "sourceRequestMilliseconds",
            "maximumMessageTaskMilliseconds", "fallbackMessage", "artifactDirectory", "failure", "normalQuitRequested", "pass"]
assert keys == expected, keys
r = dict(r)
for key in expected[3:14]:
    assert r[key] is True, key
assert r["schemaVersion"] == 1 and r["product"] == "Vortisane" and r["version"] == "2.13.3"
assert r["sourceRequestMilliseconds"] < 50, r["sourceRequestMilliseconds"]
assert r["maximumMessageTaskMilliseconds"] < 100, r["maximumMessageTaskMilliseconds"]
assert "ffmpeg" in r["fallbackMessage"].lower(), r["fallbackMessage"]
assert r["failure"] == "" and r["pass"] is True and r["normalQuitRequested"] is True
assert os.path.realpath(r["artifactDirectory"]) == os.path.realpath(artifacts), r["artifactDirectory"]
print("timing: sourceRequestMilliseconds %.3f, maximumMessageTaskMilliseconds %.3f"
      % (r["sourceRequestMilliseconds"], r["maximumMessageTaskMilliseconds"]))

entries = sorted(os.listdir(artifacts))
assert entries == sorted(["workflow-source-relinked.wav", "VortisaneWorkflow.vortisaneproject", "VortisaneWorkflow.wav",
                          "VortisaneWorkflow-Drag.wav", "installed-standalone-1180x720-100pct.png",
                          "VortisaneWorkflow-Social"]), entries
social = sorted(os.listdir(os.path.join(artifacts, "VortisaneWorkflow-Social")))
assert social == sorted(["vortisane-teaser.wav", "vortisane-cover.png", "preview.html", "vortisane-result.json"]), social

def info_comment(path):
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"LIST" and data[pos + 8:pos + 12] == b"INFO":
            sub = pos + 12
            while sub + 8 <= pos + 8 + size:
                sid, ssize = data[sub:sub + 4], struct.unpack("<I", data[sub + 4:sub + 8])[0]
                if sid == b"ICMT" or sid == b"CMNT":
                    return data[sub + 8:sub + 8 + ssize].rstrip(b"\0").decode()
                sub += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)
    return None

def samples(path, count):
    with wave.open(path) as w:
        raw = w.readframes(count)
        values = []
        for i in range(count):
            b = raw[i * 3 * w.getnchannels():i * 3 * w.getnchannels() + 3]
            values.append(int.from_bytes(b, "little", signed=True) / 8388608.0)
        return values

for name in ("VortisaneWorkflow.wav", "VortisaneWorkflow-Drag.wav"):
    path = os.path.join(artifacts, name)
    with wave.open(path) as w:
        assert w.getsampwidth() == 3 and w.getframerate() == 48000, name
        assert w.getnframes() == 96000, (name, w.getnframes())
    assert info_comment(path) == "Vortisane installed standalone workflow", (name, info_comment(path))

fixture = os.path.join(artifacts, "workflow-source-relinked.wav")
with wave.open(fixture) as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (1, 3, 48000, 144000)
first = samples(fixture, 4)
for got, want in zip(first, [0.0, 0.005644, 0.011284, 0.016916]):
    assert abs(got - want) < 2e-6, first
assert info_comment(fixture) == "Vortisane installed workflow fixture", info_comment(fixture)

png = open(os.path.join(artifacts, "installed-standalone-1180x720-100pct.png"), "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
assert struct.unpack(">II", png[16:24]) == (1180, 720), struct.unpack(">II", png[16:24])

project = open(os.path.join(artifacts, "VortisaneWorkflow.vortisaneproject"), encoding="utf-8", errors="replace").read()
assert "VORTISANE_PROJECT" in project
PY

mkdir -p "$screenshots"
cp "$artifacts/installed-standalone-1180x720-100pct.png" "$screenshots/release-workflow-installed-standalone-1180x720-100pct.png"
echo "The release self-check passed and left the user's profile as it was."
