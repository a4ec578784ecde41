#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each over its seed corpus and then over a fixed number of inputs made from it
# with a fixed seed, so that a run is repeatable. A reader of outside text that crashes, hangs, leaks
# or breaks its fuzzer's own checks fails the run, and so does a fuzzer that no longer builds.
# Expects the dependencies to be installed (scripts/install-dependencies.sh).
#
# For a longer search of one reader, run its fuzzer by hand, e.g.:
#   build-fuzz/fuzz/preset_library_fuzzer -max_total_time=600 /tmp/corpus fuzz/corpus/library
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTISANE_BUILD_FUZZERS=ON \
    -DVORTISANE_BUILD_TESTS=OFF -DVORTISANE_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target vortisane_fuzzers --parallel "$jobs"

# name, seed corpus under fuzz/corpus ("-" for none), inputs to make: each about ten seconds here.
fuzzers=(
    "dna_decode dna 20000"
    "session_tree session 30000"
    "preset_reader preset 100000"
    "preset_library library 1500"
    "note_entry note 200000"
    "project_reader - 100000"
    "recovery_files - 20000"
    "source_file source 5000"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# What the fuzzers write into the temporary folder goes with it.
export TMPDIR="$work"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for entry in "${fuzzers[@]}"; do
    read -r name corpus runs <<<"$entry"
    seeds=()
    [ "$corpus" != "-" ] && seeds=("$root/fuzz/corpus/$corpus")
    # New inputs go into the first folder, a scratch one; the seed corpus is only read.
    mkdir -p "$work/$name"
    echo "== $name: $runs inputs"
    if ! (cd "$work" && "$build/fuzz/${name}_fuzzer" -seed=1 -runs="$runs" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$name-" "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1); then
        cat "$work/$name.log"
        echo "$name failed (its input is printed above as Base64 where it is small enough)" >&2
        exit 1
    fi
    grep -E '^Done|^#[0-9]+ +DONE' "$work/$name.log" || tail -n 3 "$work/$name.log"
done
