#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the shipped example:
# a host program creates an export component through the host layer, exports a
# small product through the five interfaces and saves an E-BOM file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target save_example
mkdir -p out
"$build"/examples/save_example out/example.xml
cat out/example.xml
