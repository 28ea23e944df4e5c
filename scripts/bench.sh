#!/usr/bin/env bash
# Builds the benchmarks in Release (a build directory of their own) and runs
# them: export through the five interfaces and Save, LoadFile, LoadXmlFile, the
# tool's reading commands (show, inspect, bom), its load of a file, its diff of
# two, validate's check and the report page (with its size beside the file's), the input checks alone, a bare Xerces-C SAX parse
# of the same file and pugixml's parse of it, at 10,000 and 100,000 instances
# (--million adds 1,000,000). Progress goes to standard error; standard output
# gets one table with time per instance, each case's ratio to the bare parse
# warm and cold (fresh processes) and peak memory, then the targets met or
# missed. Arguments go to ebom_bench (e.g. --sizes=1000,10000 --million
# --cold-runs=5 --benchmark_repetitions=5). A second table follows: the Python
# module's ebom.load beside LoadFile (python/bench/load_bench.py), and a third:
# a vault of files checked one process at a time, with -j and with Dask
# (python/bench/vault_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${EBOM_BENCH_BUILD_DIR:-build-bench}
jobs=${EBOM_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DEBOM_BUILD_TESTS=OFF >&2
cmake --build "$build" -j"$jobs" --target ebom_bench ebom_generate >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Three repetitions by default; the table takes each case's fastest.
[ $# -gt 0 ] || set -- --benchmark_repetitions=3
"$build/bench/ebom_bench" --dir="$work" "$@"
# The Python module's load beside LoadFile and the bare parse, where the
# module can be built (EBOM_PYTHON_BENCH_SIZES, default 10000,100000).
if cmake --build "$build" -j"$jobs" --target _ebom >&2 2>/dev/null; then
  python3_for_module=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
  "${python3_for_module:-python3}" python/bench/load_bench.py --build "$build" \
    --sizes "${EBOM_PYTHON_BENCH_SIZES:-10000,100000}"
fi
# A vault of 100 files of 10,000 instances: one process per file, validate
# -j on all cores, and the Dask example (EBOM_VAULT_BENCH=0 leaves it out).
if [ "${EBOM_VAULT_BENCH:-1}" != 0 ] && cmake --build "$build" -j"$jobs" --target ebom _ebom >&2 2>/dev/null &&
   "${python3_for_module:-python3}" -c "import dask.bag, distributed" 2>/dev/null; then
  "${python3_for_module:-python3}" python/bench/vault_bench.py --build "$build"
fi
