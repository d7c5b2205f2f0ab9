#!/usr/bin/env bash
# Cross-builds the unattended command for 64-bit Windows with MinGW-w64, runs its tests
# under Wine and makes the zip that goes to a Windows workstation:
#   bash scripts/windows-build.sh            # build, test under Wine, zip, demo from the zip
#   bash scripts/windows-build.sh --no-tests # build and zip only
# What it makes, in build/windows/:
#   cli/velk2zot-batch.exe                   the program (C and C++ runtimes linked in;
#                                            it needs only Windows' own DLLs, ODBC32 among them)
#   velk2zot-batch-VERSION-windows-x64.zip   velk2zot-batch.exe, README.md, summary.schema.json
#                                            (the --summary-json file's schema), demo/*.sql
# The tests that run are those of the core and of the batch command (tests/*); the ODBC
# driver tests and the Qt window's stay with the Linux build (they say so when skipped).
# The zip is then unpacked into a fresh folder and `velk2zot-batch.exe --demo` runs there
# under Wine; with VZ_COMPARE_DEMO=PATH (a Linux velk2zot-batch) its summary must match
# that program's on the same demo, row counts for row counts.
#
# Wine keeps its own Windows folder tree in WINEPREFIX (default build/wine-prefix), made
# on the first run. Needs the packages of scripts/setup.sh and npm for the SQLite
# amalgamation (scripts/sqlite-amalgamation.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
BUILD=build/windows
RUN_TESTS=1
for arg in "$@"; do
  case "$arg" in
    --no-tests) RUN_TESTS=0 ;;
    *) echo "windows-build: unknown option $arg" >&2; exit 2 ;;
  esac
done

SQLITE_DIR=$(bash scripts/sqlite-amalgamation.sh)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== build (Windows, MinGW-w64)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVZ_BUILD_GUI=OFF -DVZ_BUILD_BENCH=OFF -DVZ_BUILD_TESTS=$([ $RUN_TESTS = 1 ] && echo ON || echo OFF) \
  -DVZ_SQLITE_AMALGAMATION="$SQLITE_DIR" "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

echo "== zip"
version=$(sed -n 's/^project(velk2zot VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="velk2zot-batch-$version-windows-x64.zip"
stage="$BUILD/zip/velk2zot-batch-$version"
rm -rf "$BUILD/zip" && mkdir -p "$stage/demo"
cp "$BUILD/cli/velk2zot-batch.exe" README.md docs/summary.schema.json "$stage/"
cp demo/*.sql "$stage/demo/"
(cd "$BUILD/zip" && cmake -E tar cf "../$zip" --format=zip "velk2zot-batch-$version")
echo "windows-build: $BUILD/$zip"

[ $RUN_TESTS = 1 ] || exit 0

# Wine: no dialogs, no Mono or Gecko installers, no debug chatter; the server stays up
# between the tests' processes and goes when the script ends.
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
# (-p fails when a server already runs for this prefix: that one is used.)
"$WINESERVER" -p 60 >/dev/null 2>&1 || true
"$WINE" wineboot --init >/dev/null 2>&1 || true

echo "== tests (Windows, under Wine)"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"

echo "== velk2zot-batch.exe --demo from the unpacked zip (Wine)"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; "$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
(cd "$unpacked" && cmake -E tar xf "$ROOT/$BUILD/$zip")
win_summary=$(cd "$unpacked/velk2zot-batch-$version" && "$WINE" velk2zot-batch.exe --demo --quiet)
echo "$win_summary"
if [ -n "${VZ_COMPARE_DEMO:-}" ]; then
  linux_dir=$(mktemp -d)
  linux_summary=$(cd "$linux_dir" && "$VZ_COMPARE_DEMO" --demo --quiet)
  rm -rf "$linux_dir"
  # The lines agree but for the elapsed time at their end ("; 0,81 s").
  strip_times() { sed -e 's/\r$//' -e 's/; [0-9][0-9.,]* s$//'; }
  if [ "$(strip_times <<<"$win_summary")" != "$(strip_times <<<"$linux_summary")" ]; then
    echo "windows-build: the Windows demo's summary differs from Linux's:" >&2
    echo "$linux_summary" >&2
    exit 1
  fi
  echo "windows-build: same summary as $VZ_COMPARE_DEMO"
fi
