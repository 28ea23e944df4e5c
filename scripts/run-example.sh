#!/usr/bin/env bash
# The main job on the shipped example: installs what is missing, builds the
# module and the ebom tool, exports examples/gearbox.json by playing the CAD
# host, and shows the client tree of the exported file. The build's output
# goes to a log that is printed only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_BUILD_DIR:-build}
mkdir -p "$build" out
log="$build/run-example-build.log"
if ! { cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)" --target ebom; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-example: the build failed; its output is above and in $log" >&2
  exit 1
fi
"$build"/tools/ebom/ebom export examples/gearbox.json -o out/gearbox.xml
"$build"/tools/ebom/ebom show out/gearbox.xml
echo "run-example: wrote out/gearbox.xml (the tool is $build/tools/ebom/ebom)"
