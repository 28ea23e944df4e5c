#!/usr/bin/env bash
# Builds the Python package's wheel offline (python3 -m build --no-isolation,
# on Debian's setuptools; pyproject.toml and setup.py), installs it into a
# fresh virtual environment and runs the Python tests against what was
# installed there. The environment sees Debian's pytest, mypy and dask, and
# the module ebom only from the wheel.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
scripts/install-deps.sh
python=${EBOM_PYTHON:-/usr/bin/python3}
work=$source/${EBOM_WHEEL_WORK_DIR:-build-wheel}
jobs=${EBOM_JOBS:-$(nproc)}
rm -rf "$work/dist" "$work/venv" "$work/run" "$work/prefix"
EBOM_WHEEL_BUILD_DIR="$work/cmake" EBOM_WHEEL_JOBS=$jobs \
  "$python" -m build --no-isolation --wheel --outdir "$work/dist" "$source"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-deps "$work"/dist/ebom-*.whl
# The tests that compare with the tool run the one built beside the binding,
# installed (that build gives each program the run path of an install).
cmake --build "$work/cmake" -j"$jobs"
cmake --install "$work/cmake" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/run"
cd "$work/run"  # outside the sources, so that only the installed package can be imported
installed=$("$work/venv/bin/python" -c 'import ebom; print(ebom.__file__)')
case $installed in
  "$work/venv/"*) ;;
  *) echo "ebom was imported from $installed, not from the wheel" >&2; exit 1 ;;
esac
EBOM_TOOL="$work/prefix/bin/ebom" EBOM_SOURCE_DIR="$source" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/python/tests"
