#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# the whole test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# The report page is tested in headless Chromium through chromedriver: the
# test command installs them too, so that it runs what CI runs.
EBOM_EXTRA_PACKAGES="chromium chromium-driver fonts-dejavu-core ${EBOM_EXTRA_PACKAGES:-}" scripts/install-deps.sh
build=${EBOM_BUILD_DIR:-build}
cmake -S . -B "$build" -DEBOM_WERROR=ON ${EBOM_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
