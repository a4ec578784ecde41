# Shared set-up for the standalone program's script tests: a private HOME, a private JACK server on
# the dummy driver, and helpers to wait for windows and processes. Sourced, not run.

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: run the tests under xvfb-run." >&2
    exit 1
fi

program="$1"
home=$(mktemp -d)
jack_name="vortisane-test-$$-$RANDOM"
jack_pid=""
export HOME="$home"
unset XDG_CONFIG_HOME

fail() {
    echo "FAIL: $*" >&2
    for log in "$home"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

cleanup() {
    # Programs this script started, then the server.
    for pid in $(jobs -p); do
        [ "$pid" != "$jack_pid" ] && kill -KILL "$pid" 2>/dev/null
    done
    if [ -n "$jack_pid" ]; then
        kill -TERM "$jack_pid" 2>/dev/null
        wait "$jack_pid" 2>/dev/null
    fi
    rm -rf "$home"
}
trap cleanup EXIT

# Starts the private JACK server and seeds the program's saved audio setup with it.
start_jack() {
    if ! command -v jackd >/dev/null; then
        echo "jackd is not installed (scripts/install-dependencies.sh installs jackd2)." >&2
        exit 1
    fi
    # The server's client timeout (500 ms by default) is raised: a program slowed by a sanitizer on
    # a loaded two-core machine can take longer than that to answer while it opens, and the server
    # would then drop it before its ports appear.
    JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -t 5000 -n "$jack_name" -d dummy -r 48000 -p 512 >"$home/jackd.log" 2>&1 &
    jack_pid=$!
    export JACK_DEFAULT_SERVER="$jack_name"
    for _ in $(seq 1 100); do
        jack_lsp >/dev/null 2>&1 && break
        kill -0 "$jack_pid" 2>/dev/null || fail "the JACK server did not start"
        sleep 0.1
    done
    jack_lsp >/dev/null 2>&1 || fail "the JACK server did not answer"
    save_jack_audio_setup
}

# Seeds the program's saved audio setup with the JACK device.
save_jack_audio_setup() {
    mkdir -p "$home/.config/Vortisane"
    cat >"$home/.config/Vortisane/Vortisane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
}

# Windows named Vortisane that belong to one process (other tests may share the display).
window_count_of() {
    local count=0 id
    for id in $(xwininfo -root -tree 2>/dev/null | grep '"Vortisane"' | awk '{print $1}'); do
        xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && count=$((count + 1))
    done
    echo "$count"
}

# wait_for <seconds> <command...>: true once the command succeeds.
wait_for() {
    local limit=$(($1 * 10))
    shift
    for _ in $(seq 1 "$limit"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# wait_exit <pid> <seconds>: sets exit_code, fails when the process outlives the limit.
wait_exit() {
    local pid=$1 limit=$(($2 * 10))
    for _ in $(seq 1 "$limit"); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            exit_code=$?
            return 0
        fi
        sleep 0.1
    done
    fail "process $pid still running after $2 s"
}

# The exact one-line form of a report (no line end).
assert_no_line_end() {
    [ -s "$1" ] || fail "$1 is missing or empty"
    [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = "}" ] || fail "$1 does not end at its closing brace"
}

has_window() {
    [ "$(window_count_of "$1")" -ge 1 ]
}
