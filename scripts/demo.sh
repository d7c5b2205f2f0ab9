#!/usr/bin/env bash
# The main job, end to end on this machine: installs what is missing (scripts/setup.sh),
# builds velk2zot-batch (optimised, that target only) and runs the synchronisation on the
# demo databases, which it creates in ./velk2zot-demo the first time:
#   bash scripts/demo.sh                 # run (again) on ./velk2zot-demo
#   bash scripts/demo.sh --report r.csv  # any velk2zot-batch option goes along
# A second run creates nothing and finds every record already up to date.
set -euo pipefail
CALLER=$(pwd)
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}

bash scripts/setup.sh

echo "== build velk2zot-batch (release)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$JOBS" --target velk2zot-batch

echo "== velk2zot-batch --demo velk2zot-demo"
cd "$CALLER"
# The demo's lookup files and error log stay beside its databases.
export VELK2ZOT_APPDIR="${VELK2ZOT_APPDIR:-$ROOT/velk2zot-demo}"
exec "$ROOT/build/release/cli/velk2zot-batch" --demo "$ROOT/velk2zot-demo" "$@"
