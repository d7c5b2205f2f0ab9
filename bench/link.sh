#!/usr/bin/env bash
# The synchronisation over a link with latency, in one command: velk2zot-batch row by row
# and in batches of 100, 500 and 2,000 rows against a set-based load of the same rows, on
# SQLite files and on a PostgreSQL test server reached directly (0 ms) and through the
# delaying proxy (1 and 10 ms round trips); then the peak memory of both paths at 10,000
# and 100,000 rows per pass (on SQLite, where the row path runs every row).
# Usage: bash bench/link.sh [BUILD_DIR]   (default build/release, configured with
# -DVZ_BUILD_BENCH=ON, the default). Uses the server of VZ_PG_* when set, else starts a
# throw-away one (scripts/pg-test-server.sh) and stops it at the end. Takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}

cmake --build "$BUILD" --target vz_bench_link velk2zot-batch >/dev/null
if [ -z "${VZ_PG_PORT:-}" ] || [ -z "${VZ_PG_PASSWORD:-}" ]; then
  eval "$(bash scripts/pg-test-server.sh start)"
  trap 'bash scripts/pg-test-server.sh stop >/dev/null 2>&1 || true' EXIT
fi

# --rows N means N clients and N suppliers: 2N rows per pass.
"$BUILD/bench/vz_bench_link" --rows 5000 --rtt-ms 0,1,10 --batch-sizes 100,500,2000
echo

peak() { sed -n 's/^peak memory (largest velk2zot-batch run): row path \([0-9]*\) KB, batched \([0-9]*\) KB$/\1 \2/p'; }
small=$("$BUILD/bench/vz_bench_link" --rows 5000 --sqlite-only --batch-sizes 500 | peak)
large=$("$BUILD/bench/vz_bench_link" --rows 50000 --sqlite-only --batch-sizes 500 | peak)
read -r rowSmall batchSmall <<<"$small"
read -r rowLarge batchLarge <<<"$large"
awk -v rs="$rowSmall" -v rl="$rowLarge" -v bs="$batchSmall" -v bl="$batchLarge" 'BEGIN {
  printf "peak memory, 10,000 -> 100,000 rows per pass: row path %d -> %d KB (%.2fx), batched (500) %d -> %d KB (%.2fx)\n",
         rs, rl, rl / rs, bs, bl, bl / bs }'
