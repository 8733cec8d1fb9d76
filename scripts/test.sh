#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every check, stopping at the first
# failure:
#   1. every test suite in the Release build (build/);
#   2. every test suite again in a clang build with AddressSanitizer,
#      UndefinedBehaviorSanitizer and JUCE's assertions and leak detector live, then each
#      libFuzzer target for a bounded time from its seed corpus (build-asan/);
#   3. the concurrency stress test in a ThreadSanitizer build (build-tsan/).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

# The editor tests need an X display; without one, a private Xvfb serves for this run.
if [ -z "${DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

# Any sanitizer report ends the run that made it, and so fails its test.
export ASAN_OPTIONS="check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_tests () {
    local build_dir=$1
    shift
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 "$@"
}

# Sanitized builds: optimised lightly, with debug information for readable reports. The first
# argument is added to the compiler flags.
configure_sanitized () {
    local build_dir=$1 flags=$2
    shift 2
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g $flags" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g $flags" \
        -DTAVOLIN_BUILD_BENCHMARKS=OFF \
        "$@"
}

echo "== Release: all test suites"
run_tests "$root/build"

# This build keeps JUCE's debug checks (no NDEBUG): its assertions and leak detector are live,
# and the test programs and fuzz targets fail on any they do not expressly allow.
echo "== AddressSanitizer and UndefinedBehaviorSanitizer, JUCE's assertions live: all test suites, then the fuzz targets"
configure_sanitized "$root/build-asan" "" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTAVOLIN_SANITIZERS=address,undefined -DTAVOLIN_BUILD_FUZZERS=ON \
    -DTAVOLIN_LOG_JUCE_ASSERTIONS=ON
cmake --build "$root/build-asan" --parallel
run_tests "$root/build-asan" -LE fuzz
run_tests "$root/build-asan" -L fuzz --parallel "$(nproc)"

echo "== ThreadSanitizer: concurrency stress test"
configure_sanitized "$root/build-tsan" -DNDEBUG -DTAVOLIN_SANITIZERS=thread
cmake --build "$root/build-tsan" --parallel --target TavolinHostTests
run_tests "$root/build-tsan" -R TavolinConcurrencyStress
