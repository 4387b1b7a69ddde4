#!/usr/bin/env bash
# Builds (Release) and starts the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DCMAKE_BUILD_TYPE=Release
if [ -x build/example/vornexample ] && [ -f build/example/.window ]; then
  exec build/example/vornexample "$@"
fi
# Until the example window exists, the main job is the batch front-end on the built-in iris data.
if [ -x build/cli/vorncluster ]; then
  build/cli/vorncluster --iris 0 --png iris-clusters.png "$@"
  echo "Chart written to iris-clusters.png"
else
  build/example/vornexample "$@"
fi
