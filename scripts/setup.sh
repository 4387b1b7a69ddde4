#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and configures and
# builds one build directory.
# Usage: scripts/setup.sh BUILD_DIR [--target TARGET] [cmake options...]
# The cmake options are applied on every call, also to an existing build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang, its sanitizer and libFuzzer run-time and llvm-symbolizer build and report the fuzz
# targets. pybind11 and Python's headers build the Python package; pytest, pandas, venv and
# setuptools run its tests and its pip install; Dask and dask.distributed its k-means on a cluster.
PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libqt6opengl6-dev qt6-svg-dev libgl-dev fonts-dejavu-core xvfb xauth
          clang libclang-rt-14-dev llvm xdotool
          pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest python3-pandas
          python3-venv python3-setuptools python3-dask python3-distributed)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir="$1"; shift
target=()
if [ "${1:-}" = "--target" ]; then target=(--target "$2"); shift 2; fi
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build_dir" "${generator[@]}" "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${target[@]}"
