#!/usr/bin/env bash
# Cross-builds both programs for 64-bit Windows with MinGW-w64, runs their tests under Wine
# and makes the zip that goes to a Windows workstation:
#   bash scripts/windows-build.sh            # build, test under Wine, zip, run from the zip
#   bash scripts/windows-build.sh --no-tests # build and zip only
# What it makes, in build/windows/:
#   gui/velk2zot.exe                         the window (Windows' own controls; no console)
#   cli/velk2zot-batch.exe                   the unattended command
#                                            (C and C++ runtimes linked in; both need only
#                                            Windows' own DLLs, ODBC32 among them)
#   velk2zot-VERSION-windows-x64.zip         both programs, README.md, summary.schema.json
#                                            (the --summary-json file's schema), demo/*.sql
# The tests that run are those of the core and of the batch command (tests/*) and the
# window's view tests (gui/win32/tests: real windows worked through Windows messages, on a
# virtual X server, Xvfb with openbox); the ODBC driver tests and the Qt window's stay with
# the Linux build (they say so when skipped).
# The zip is then unpacked into a fresh folder: `velk2zot-batch.exe --demo` runs there
# under Wine (with VZ_COMPARE_DEMO=PATH, a Linux velk2zot-batch, its summary must match
# that program's on the same demo, row counts for row counts), and
# scripts/windows-screenshots.sh starts its velk2zot.exe, synchronises the demo from the
# window's button, checks the summary it shows and captures every window into
# build/windows/screenshots (VZ_WINDOWS_SHOTS names another folder).
#
# Wine keeps its own Windows folder tree in WINEPREFIX (default build/wine-prefix), made
# on the first run; the build runs the icon painter (write_ico) under Wine too. Needs the
# packages of scripts/setup.sh and npm for the SQLite amalgamation
# (scripts/sqlite-amalgamation.sh).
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

# Wine: no dialogs, no Mono or Gecko installers, no debug chatter; the server stays up
# between the tests' processes and goes when the script ends.
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
S=$(mktemp -d /tmp/velk2zot-winbuild.XXXXXX)
PIDS=()
cleanup() {
  local pid
  "$WINESERVER" -k >/dev/null 2>&1 || true
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$S"
}
trap cleanup EXIT
fail() {
  echo "windows-build: $*" >&2
  exit 1
}

SQLITE_DIR=$(bash scripts/sqlite-amalgamation.sh)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== build (Windows, MinGW-w64)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVZ_BUILD_GUI=ON -DVZ_BUILD_BENCH=OFF -DVZ_BUILD_TESTS=$([ $RUN_TESTS = 1 ] && echo ON || echo OFF) \
  -DVZ_SQLITE_AMALGAMATION="$SQLITE_DIR" "${launcher[@]}" >/dev/null
DISPLAY= cmake --build "$BUILD" -j "$JOBS"

echo "== zip"
version=$(sed -n 's/^project(velk2zot VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="velk2zot-$version-windows-x64.zip"
stage="$BUILD/zip/velk2zot-$version"
rm -rf "$BUILD/zip" && mkdir -p "$stage/demo"
cp "$BUILD/gui/velk2zot.exe" "$BUILD/cli/velk2zot-batch.exe" README.md docs/summary.schema.json "$stage/"
cp demo/*.sql "$stage/demo/"
(cd "$BUILD/zip" && cmake -E tar cf "../$zip" --format=zip "velk2zot-$version")
echo "windows-build: $BUILD/$zip"

[ $RUN_TESTS = 1 ] || exit 0

# One Wine session for every test program, on a virtual screen for the windows' tests
# (large enough for the main window at 144 dpi).
# shellcheck source=scripts/x-screen.sh
source scripts/x-screen.sh
start_screen 1600x1200
"$WINESERVER" -k >/dev/null 2>&1 || true  # a server left by the build has no screen
"$WINESERVER" -w >/dev/null 2>&1 || true
"$WINESERVER" -p 60 >/dev/null 2>&1 || true
"$WINE" wineboot --init >/dev/null 2>&1 || true
# A test program that crashes ends at once with the exception's code (no debugger left
# waiting on the crash), and none may run for more than ten minutes.
"$WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true

echo "== tests (Windows, under Wine)"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600

echo "== velk2zot-batch.exe --demo from the unpacked zip (Wine)"
unpacked="$S/unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$ROOT/$BUILD/$zip")
[ -f "$unpacked/velk2zot-$version/velk2zot.exe" ] || fail "the zip holds no velk2zot.exe"
demo_run=$(mktemp -d "$S/demo.XXXXXX")
cp -r "$unpacked/velk2zot-$version/." "$demo_run/"
win_summary=$(cd "$demo_run" && "$WINE" velk2zot-batch.exe --demo --quiet)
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

# The window from the unpacked zip, on its own screen and Wine session.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
echo "== velk2zot.exe from the unpacked zip: the demo synchronised from the window, every window captured (Wine)"
VZ_WINDOW_TEXT="$ROOT/$BUILD/gui/win32/window_text.exe" \
  bash scripts/windows-screenshots.sh "$unpacked/velk2zot-$version" "${VZ_WINDOWS_SHOTS:-$BUILD/screenshots}"
