#!/usr/bin/env bash
# Builds the tests of loads and exports on several threads with
# ThreadSanitizer (a build directory of its own) and runs them: any data race
# between concurrent loads and exports fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_TSAN_BUILD_DIR:-build-tsan}
flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -DEBOM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j"$(nproc)" --target concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/concurrency/concurrency_tests"
