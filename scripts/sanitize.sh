#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build directory of its own and runs the whole test suite under them, leak
# checking on. Any finding fails the run (-fno-sanitize-recover=all).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_ASAN_BUILD_DIR:-build-asan}
jobs=${EBOM_JOBS:-$(nproc)}
cmake -S . -B "$build" -DEBOM_SANITIZE=ON -DEBOM_WERROR=ON ${EBOM_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
