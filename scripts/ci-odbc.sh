#!/usr/bin/env bash
# The ODBC engine on real drivers, for CI:
#   - its own tests (tests/odbc) and the ADO contract suite (tests/ado) on the SQLite ODBC
#     driver, through a private odbcinst.ini/odbc.ini the tests write;
#   - the same on a throw-away PostgreSQL server (scripts/pg-test-server.sh), unless the
#     environment already names one (VZ_PG_HOST, ...);
#   - FreeTDS with no server behind it: the open fails cleanly.
# A test that skips (driver or server missing) fails the run here, and the time the
# PostgreSQL tests took is printed.
# Settings: BUILD (build folder, build/odbc), JOBS (parallel build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/odbc}
JOBS=${JOBS:-$(nproc)}

bash scripts/setup.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_BUILD_GUI=OFF -DVZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target test_odbc test_ado

PG_STARTED=0
cleanup() {
  if [ "$PG_STARTED" = 1 ]; then bash scripts/pg-test-server.sh stop >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
if [ -z "${VZ_PG_HOST:-}" ]; then
  eval "$(bash scripts/pg-test-server.sh start)"
  PG_STARTED=1
fi

LOG=$(mktemp)
run() {
  echo "== $*"
  "$@" 2>&1 | tee -a "$LOG"
}

run "$BUILD/tests/test_odbc" --gtest_filter='-*Postgre*'
run "$BUILD/tests/test_ado" --gtest_filter='*/SQLiteOdbc'
start=$(date +%s.%N)
run "$BUILD/tests/test_odbc" --gtest_filter='*Postgre*'
run "$BUILD/tests/test_ado" --gtest_filter='*/PostgreSQL'
end=$(date +%s.%N)

if grep -q '^\[  SKIPPED \]' "$LOG"; then
  echo "ci-odbc: tests were skipped (driver or server missing):" >&2
  grep '^\[  SKIPPED \]' "$LOG" | sort -u >&2
  rm -f "$LOG"
  exit 1
fi
rm -f "$LOG"
awk -v s="$start" -v e="$end" 'BEGIN { printf "ci-odbc: PostgreSQL tests took %.1f s\n", e - s }'
echo "ci-odbc: all ODBC tests passed"
