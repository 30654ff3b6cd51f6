#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, and runs
# every test. Tests that need a display get a private Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${VESKA_TEST_BUILD_DIR:-build-test}
JOBS=${VESKA_JOBS:-$(nproc)}
# The processor's ThreadSanitizer build adds about a third to the build's processor time:
# on fewer than four cores it is left out unless asked for.
if [ -z "${VESKA_PROCESSOR_THREAD_TESTS:-}" ]; then
    if [ "$(nproc)" -ge 4 ]; then VESKA_PROCESSOR_THREAD_TESTS=ON; else VESKA_PROCESSOR_THREAD_TESTS=OFF; fi
fi
[ "$VESKA_PROCESSOR_THREAD_TESTS" = ON ] ||
    echo "Leaving out ThreadSanitizer.ProcessorThreads on $(nproc) cores (VESKA_PROCESSOR_THREAD_TESTS=ON builds it)"

cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
    -DVESKA_SANITIZE=ON \
    -DVESKA_TESTS=ON \
    -DVESKA_BENCH=ON \
    -DVESKA_PROCESSOR_THREAD_TESTS="$VESKA_PROCESSOR_THREAD_TESTS"
cmake --build "$BUILD_DIR" -j "$JOBS"

XVFB_PID=""
cleanup() { [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            # -noreset: the server keeps running as it is when the last test program
            # disconnects, so that one connecting in that moment does not meet a server
            # starting over (a broken connection, SIGPIPE).
            Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":$n"
            break
        fi
    done
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
        sleep 0.1
    done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1:abort_on_error=1:suppressions=$(pwd)/tests/asan.supp"}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"print_stacktrace=1:halt_on_error=1"}

status=0
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure 2>&1 | tee "$BUILD_DIR/ctest-output.txt" || status=$?

# Skipped tests say why only in their own output: list each with its reason from the log.
bash scripts/skipped-tests.sh "$BUILD_DIR/ctest-output.txt" "$BUILD_DIR/Testing/Temporary/LastTest.log"
exit "$status"
