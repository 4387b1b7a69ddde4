#!/usr/bin/env bash
# Builds (Release) and starts the program's main job: the clustering window. Without a display,
# says so and runs the batch front-end on the built-in iris data instead, writing the chart as a
# PNG into the directory the script was called from.
set -euo pipefail
caller_dir="$(pwd)"
cd "$(dirname "$0")/.."
scripts/setup.sh build -DCMAKE_BUILD_TYPE=Release
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/example/vornexample "$@"
fi
png="$caller_dir/iris-clusters.png"
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the batch front-end on the iris data instead."
build/cli/vorncluster --iris 0 --png "$png" "$@"
echo "Chart written to $png"
