#!/usr/bin/env bash
# Builds the tests (with the plug-in and the program they load, without the benchmarks) under a
# sanitizer into a build folder of their own and runs the whole suite there:
#   scripts/run-sanitizer-tests.sh address   AddressSanitizer + UndefinedBehaviorSanitizer, build-asan/
#   scripts/run-sanitizer-tests.sh thread    ThreadSanitizer, build-tsan/
# Expects the dependencies to be installed (scripts/install-dependencies.sh). The heap and lock
# counting tests skip in these builds: the sanitizers own the allocator.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

case "${1:-}" in
    address) option=VORTISANE_SANITIZE_ADDRESS; folder=build-asan ;;
    thread) option=VORTISANE_SANITIZE_THREAD; folder=build-tsan ;;
    *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac

build="$root/$folder"
jobs="$(nproc 2>/dev/null || echo 2)"
suppressions="$root/scripts/sanitizers"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -D"$option"=ON -DVORTISANE_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$jobs"

# Every report fails the test that caused it; JUCE's own known false positives are suppressed
# (each with its reason) in scripts/sanitizers.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0"

# ThreadSanitizer only sees what threads do to each other. The effect engine's own tests
# (tests/processor/engine) drive the engine alone on the calling thread and start no thread, so they
# run in the Release and AddressSanitizer suites only; every other test runs here too.
skip='^$'
if [ "$1" = thread ]; then
    skip='^([A-Za-z]+/)?(EffectEngine[A-Za-z]*|EngineMaths|AutoLevelLimits|EchoTiming|EngineSizes|FastAgainstLibraryMaths|FractureGrid|FrequencyMeters|QuietChain|ReferenceOutput|ReferenceOutputFingerprint|ResultLevel|SyncedDelayTable|TotalEffectZero)\.'
fi

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$jobs" -E "$skip"
