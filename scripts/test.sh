#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every check, stopping at the first
# failure:
#   1. every test suite in the Release build (build/), with NDEBUG: JUCE's assertions and leak
#      detector compiled out, as shipped;
#   2. every test suite again in a clang build with AddressSanitizer and
#      UndefinedBehaviorSanitizer, in JUCE's Debug configuration at -O1, so that JUCE's
#      assertions and leak detector are live, then each libFuzzer target for a bounded time from
#      its seed corpus (build-asan/);
#   3. the concurrency stress test in a ThreadSanitizer build with NDEBUG (build-tsan/).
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

# Sanitized builds: optimised lightly, with debug information for readable reports. The
# arguments are the build directory, the build type, flags added to the compiler's, then
# options for cmake.
configure_sanitized () {
    local build_dir=$1 build_type=$2 flags=$3
    shift 3
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE="$build_type" \
        "-DCMAKE_C_FLAGS_${build_type^^}=-O1 -g $flags" \
        "-DCMAKE_CXX_FLAGS_${build_type^^}=-O1 -g $flags" \
        -DTAVOLIN_BUILD_BENCHMARKS=OFF \
        "$@"
}

echo "== Release: all test suites"
run_tests "$root/build"

# JUCE's Debug configuration (DEBUG=1, no NDEBUG), kept at -O1 in place of JUCE's -O0: JUCE's
# jassert checks and leak detector are compiled in, and each assertion is logged, which
# fails the test program or fuzz target unless it expressly allows it.
echo "== AddressSanitizer and UndefinedBehaviorSanitizer, JUCE Debug configuration: all test suites, then the fuzz targets"
configure_sanitized "$root/build-asan" Debug "" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTAVOLIN_DEBUG_OPTIMISATION=-O1 \
    -DTAVOLIN_SANITIZERS=address,undefined -DTAVOLIN_BUILD_FUZZERS=ON \
    -DTAVOLIN_LOG_JUCE_ASSERTIONS=ON
cmake --build "$root/build-asan" --parallel
run_tests "$root/build-asan" -LE fuzz
run_tests "$root/build-asan" -L fuzz --parallel "$(nproc)"

echo "== ThreadSanitizer: concurrency stress test"
configure_sanitized "$root/build-tsan" RelWithDebInfo -DNDEBUG -DTAVOLIN_SANITIZERS=thread
cmake --build "$root/build-tsan" --parallel --target TavolinHostTests
run_tests "$root/build-tsan" -R TavolinConcurrencyStress
