#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test:
#   1. the Debian packages (scripts/setup.sh, idempotent);
#   2. an optimised build of the programs, tests and benchmarks, and its tests;
#   2b. the Debian packages of that build, checked and run unpacked (scripts/package-check.sh);
#   2c. the windows on a virtual X server, captured and checked (scripts/screenshots.sh);
#   2d. the Windows build of both programs (velk2zot.exe, velk2zot-batch.exe), their tests
#       under Wine (the window's on a virtual X server), its zip, and both programs run from
#       the unpacked zip: the demo, and the window driven and captured
#       (scripts/windows-build.sh, scripts/windows-screenshots.sh);
#   3. a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) of the tests, and
#      its tests.
# A PostgreSQL server for the ODBC tests is started in a temporary folder and stopped at the
# end. GUI tests run with the offscreen Qt platform.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}

bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen

PG_STARTED=0
cleanup() {
  if [ "$PG_STARTED" = 1 ] && [ -x scripts/pg-test-server.sh ]; then bash scripts/pg-test-server.sh stop >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
if [ -f scripts/pg-test-server.sh ]; then
  if eval "$(bash scripts/pg-test-server.sh start)"; then
    PG_STARTED=1
  elif [ "${CI:-}" = true ]; then
    echo "test: the PostgreSQL test server did not start; CI needs it for the ODBC tests" >&2
    exit 1
  else
    echo "test: PostgreSQL test server did not start; its tests will be skipped" >&2
  fi
fi

echo "== build (release)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$JOBS"
echo "== tests (release)"
ctest --test-dir build/release --output-on-failure -j "$JOBS"

# --- Packages: the Debian packages of the release build, checked by lintian, unpacked into
# a scratch folder and run from there (velk2zot-batch --demo, read-only program folder).
echo "== packages"
bash scripts/package-check.sh build/release

# --- Screenshots: the windows under a real X server (Xvfb) with a window manager (openbox),
# driven by xdotool; a window that is not painted fails here. Pictures in build/screenshots.
echo "== screenshots (Xvfb + openbox)"
bash scripts/screenshots.sh build/release build/screenshots

# --- Windows: velk2zot.exe, velk2zot-batch.exe and the tests of the core, of the batch
# command and of the window's views, cross-built with MinGW-w64 and run under Wine; the zip
# made and unpacked, its velk2zot-batch.exe --demo run (its summary must match the Linux
# program's) and its velk2zot.exe driven on the demo, every window captured into
# build/windows/screenshots (scripts/windows-build.sh). VZ_SKIP_WINDOWS=1 leaves it out.
if [ "${VZ_SKIP_WINDOWS:-0}" != 1 ]; then
  VZ_COMPARE_DEMO="$ROOT/build/release/cli/velk2zot-batch" bash scripts/windows-build.sh
fi

if [ "${VZ_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== build (address and undefined-behaviour sanitizers)"
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON -DVZ_BUILD_GUI=OFF -DVZ_BUILD_BENCH=OFF >/dev/null
  cmake --build build/sanitize -j "$JOBS"
  echo "== tests (sanitizers)"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$ROOT/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"
fi
echo "== all tests passed"
