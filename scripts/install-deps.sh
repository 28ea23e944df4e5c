#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail

packages=(cmake g++ make libxerces-c-dev libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev locales python3-dev pybind11-dev python3-pytest pkgconf
          libpugixml-dev libxml2-utils libsimdjson-dev libexpat1-dev python3-dask python3-distributed zlib1g-dev
          python3-setuptools python3-wheel python3-build python3-venv mypy python3-lxml
          # Open CASCADE for the STEP and glTF bridge (exchange/): XDE documents,
          # STEP/IGES/glTF data exchange, the shape algorithms and the meshing;
          # its CMake targets name the TBB libraries of libtbb-dev
          libocct-data-exchange-dev libocct-ocaf-dev libocct-modeling-algorithms-dev
          libocct-visualization-dev libtbb-dev)
# Extra packages for the sanitizer and fuzzing jobs: EBOM_EXTRA_PACKAGES="clang ..."
read -r -a extra <<< "${EBOM_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
