#!/usr/bin/env bash
# Runs the synchronisation benchmark once per row count, each in its own process (peak
# memory is per process), then compares the peak memory of the largest count with the
# smallest. Usage: bench/run.sh [BUILD_DIR] [N ...]   (default: build/release 10000 100000)
# The build folder must have been configured with -DVZ_BUILD_BENCH=ON (the default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(10000 100000)

cmake --build "$BUILD" --target vz_bench_sync >/dev/null
peaks=()
for n in "${COUNTS[@]}"; do
  out=$("$BUILD/bench/vz_bench_sync" --rows "$n")
  echo "$out"
  echo
  peaks+=("$(echo "$out" | sed -n 's/^peak memory: \([0-9]*\) KB after the faithful passes.*/\1/p')")
done
if [ ${#peaks[@]} -ge 2 ]; then
  awk -v a="${peaks[0]}" -v b="${peaks[${#peaks[@]}-1]}" -v na="${COUNTS[0]}" -v nb="${COUNTS[${#COUNTS[@]}-1]}" \
    'BEGIN { printf "peak memory of the faithful run: N=%s %d KB, N=%s %d KB, ratio %.2f\n", na, a, nb, b, b / a }'
fi
