#!/usr/bin/env bash
# The main job on the shipped example: installs what is missing, builds the
# module and the ebom tool, exports examples/gearbox.json by playing the CAD
# host, and shows the client tree of the exported file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target ebom
mkdir -p out
"$build"/tools/ebom/ebom export examples/gearbox.json -o out/gearbox.xml
"$build"/tools/ebom/ebom show out/gearbox.xml
