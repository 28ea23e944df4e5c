#!/usr/bin/env bash
# Builds the fuzz targets with clang as libFuzzer programs under
# AddressSanitizer and UndefinedBehaviorSanitizer (a build directory of its
# own) and runs each for a bounded time, seeded with the test fixtures and the
# examples. A crash, leak, hang or sanitizer finding fails the run and leaves
# the input in the build directory's artifacts/; keep it as a regression
# fixture in fuzz/regressions/<target>/ once fixed.
#   EBOM_FUZZ_SECONDS  seconds per target (60)
set -euo pipefail
cd "$(dirname "$0")/.."
EBOM_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev ${EBOM_EXTRA_PACKAGES:-}" scripts/install-deps.sh
build=${EBOM_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${EBOM_FUZZ_SECONDS:-60}
jobs=${EBOM_JOBS:-$(nproc)}
targets=(fuzz_load_file fuzz_load_xml_file fuzz_open_tech_object_document fuzz_load_document fuzz_input_scanner
         fuzz_validate fuzz_export_product fuzz_export_operations fuzz_data_file_operations fuzz_to_product)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DEBOM_FUZZ=ON -DEBOM_SANITIZE=ON \
  -DEBOM_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -g" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

seeds=()
for d in */tests/data */*/tests/data tests/*/data examples fuzz/seeds; do
  [ -d "$d" ] && seeds+=("$d")
done
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts"
  mkdir -p "$corpus" "$artifacts"
  regressions=()
  [ -d "fuzz/regressions/$t" ] && regressions=("fuzz/regressions/$t")
  echo "== $t: ${seconds}s" >&2
  # The files the target writes (its inputs for the readers, the exports'
  # outputs) go to a directory of this run, removed whatever the outcome.
  scratch=$(mktemp -d "$(if [ -w /dev/shm ]; then echo /dev/shm; else echo "${TMPDIR:-/tmp}"; fi)/ebom-fuzz-XXXXXX")
  # -timeout: one input running longer than this counts as a hang.
  # -rss_limit_mb: a bound on memory per input well above any honest file here.
  if ! EBOM_FUZZ_TMPDIR="$scratch" "$build/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -max_len=131072 -dict=fuzz/ebom.dict -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
        "$corpus" "${seeds[@]}" "${regressions[@]}" 2> "$build/$t.log"; then
    echo "== $t found a failure:" >&2
    tail -n 60 "$build/$t.log" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" >&2 || true
  fi
  rm -rf "$scratch"
done
exit $status
