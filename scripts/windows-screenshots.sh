#!/usr/bin/env bash
# Runs velk2zot.exe as an operator would, from an unpacked Windows zip, under Wine on a
# virtual X server (Xvfb) with a window manager (openbox): every window it shows is driven
# with xdotool, checked and captured with xwd into a PNG file:
#   form1-inicio.png       the start-up message (Windows' own message box)
#   form1-antes.png        the main window before the run
#   form1-ejecucion.png    the main window during the run, with its progress
#   form1-finalizado.png   the "finalizado" box at the end of the run
#   form1-resumen.png      the main window after the run, with its summary
#   frm-acceso.png         the login dialog "Control de Acceso"
#   mensaje-error.png      a data-access error (Abort, Retry, Ignore; the critical icon)
#   consulta-lista.png     the list lookup window (clients)
#   consulta-arbol.png     the tree lookup window (cost centres)
# The demo databases are made by the zip's velk2zot-batch.exe (--demo --dry-run: made, not
# synchronised); the main window's button then synchronises them, and the summary the
# window shows must be the figures the batch command foresaw (every client and supplier
# new, none failed), and the run's report and change file must hold every row. Every
# capture must show a painted window, in its own image and on the server's screen
# (scripts/x-screen.sh).
# Wine shows its own texts (the message boxes' buttons) in Spanish, as a Spanish Windows
# does.
#
#   bash scripts/windows-screenshots.sh FOLDER [OUT_DIR]        (OUT_DIR: docs/windows)
# FOLDER is the unpacked zip's folder (velk2zot.exe, velk2zot-batch.exe). The windows'
# texts are read from outside by window_text.exe of the Windows build with its tests
# (VZ_WINDOW_TEXT, by default build/windows/gui/win32/window_text.exe). Wine keeps its
# Windows folder tree in WINEPREFIX (default build/wine-prefix).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
[ $# -ge 1 ] || { echo "usage: windows-screenshots.sh FOLDER [OUT_DIR]" >&2; exit 2; }
FOLDER=$(cd "$1" && pwd)
OUT=${2:-docs/windows}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
GUI="$FOLDER/velk2zot.exe"
BATCH="$FOLDER/velk2zot-batch.exe"
PROBE=${VZ_WINDOW_TEXT:-$ROOT/build/windows/gui/win32/window_text.exe}
for f in "$GUI" "$BATCH" "$PROBE"; do
  [ -f "$f" ] || { echo "windows-screenshots: $f is missing" >&2; exit 1; }
done

S=$(mktemp -d /tmp/velk2zot-winshots.XXXXXX)
PIDS=()
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64)
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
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
  echo "windows-screenshots: $*" >&2
  exit 1
}
# shellcheck source=scripts/x-screen.sh
source scripts/x-screen.sh

# A Windows path for a path of this machine (Wine's drive Z: is the root).
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
# Runs a Windows program in Spanish, as a Spanish Windows would ("${WINE_ES[@]}" PROGRAM
# ARGS...; started in the background, $! is the program's process).
WINE_ES=(env LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8 "$WINE")
# What the window captioned TITLE shows: "class<TAB>text" per control.
window_text() { "${WINE_ES[@]}" "$PROBE" "$1" | tr -d '\r'; }
# Presses KEY in WINDOW, made the active window first (the keys go where the focus is).
press() {  # WINDOW KEY
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key "$2"
}
# Waits for process PID to end; its exit code must be CODE.
ended_with() {  # PID CODE WHAT
  local code=0
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "$3: the program did not end"
  wait "$1" || code=$?
  [ "$code" = "$2" ] || fail "$3: the program ended with $code, not $2"
}

# --- The screen, the window manager and Wine (one session for every program below).
mkdir -p "$S/home"
export HOME="$S/home"
unset VELK2ZOT_APPDIR VELK2ZOT_PARAMETROS VELK2ZOT_PASSWORD
start_screen
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
"$WINESERVER" -p 60 >/dev/null 2>&1 || true
"$WINE" wineboot --init >/dev/null 2>&1 || true

# --- The demo databases: made by the batch command, which foresees the run (--dry-run
# writes nothing).
APP="$S/app"
DEMO="$S/demo"
mkdir -p "$APP"
cd "$FOLDER"
foreseen=$("${WINE_ES[@]}" "$BATCH" --quiet --dry-run --app-dir "$(winpath "$APP")" --demo "$(winpath "$DEMO")" |
  tr -d '\r' | grep -E '^(clientes|proveedores|total): ')
[ -f "$DEMO/velk.db" ] && [ -f "$DEMO/zot.db" ] || fail "velk2zot-batch.exe --demo did not make the demo databases"
PARAMS="@Server=(sqlite); @DbName=$(winpath "$DEMO")\\velk.db; @Usuario=admin;"

# --- The main window: the start-up message, the window, a run, "finalizado", the summary.
echo "-- main window"
"${WINE_ES[@]}" "$GUI" --app-dir "$(winpath "$APP")" "$PARAMS" >"$S/gui.log" 2>&1 &
GUI_PID=$!
PIDS+=($GUI_PID)
box=$(window_of $GUI_PID '^velk2zot$' 120)
window_text velk2zot | grep -q "automaticamente al ZOT" || fail "the start-up message says: $(window_text velk2zot)"
shot "$box" form1-inicio exact
press "$box" Return
gone "$box"
form=$(window_of $GUI_PID '^Form1$')
sleep 0.5
shot "$form" form1-antes exact
click "$form" 150 18  # Command1
# The window during the run: taken once the clients' bar has moved.
during=""
for _ in $(seq 100); do
  during=$(window_text Form1)
  grep -qP '^msctls_progress32\t[1-9][0-9]* de 2000$' <<<"$during" && break
  sleep 0.2
done
if early=$(xdotool search --all --onlyvisible --pid $GUI_PID --name '^velk2zot$' 2>/dev/null | head -1) && [ -n "$early" ]; then
  shot "$early" early-box
  fail "a box came up before the run's progress was seen (see $OUT/early-box.png): $(window_text velk2zot)"
fi
grep -qP '^msctls_progress32\t[1-9][0-9]* de 2000$' <<<"$during" || fail "no progress in the run: $during"
grep -qxP 'Static\tLabel1' <<<"$during" && fail "the label was not changed during the run"
shot "$form" form1-ejecucion
box=$(window_of $GUI_PID '^velk2zot$' 300)
[ "$(window_text velk2zot | cut -f2 | grep -c '^finalizado$')" = 1 ] || fail "the box at the end says: $(window_text velk2zot)"
shot "$box" form1-finalizado exact
press "$box" Return
gone "$box"
after=$(window_text Form1)
# The summary box's lines, without the run's times ("; 7,78 s"), as the batch foresaw them.
strip_times() { sed -e 's/; [0-9][0-9.,]* s$//'; }
shown=$(grep -P '^Edit\t' <<<"$after" | cut -f2- | sed 's/\\n/\n/g' | strip_times)
if [ "$shown" != "$(strip_times <<<"$foreseen")" ]; then
  fail "the window's summary differs from what velk2zot-batch.exe --dry-run foresaw:
$shown
--- foreseen:
$foreseen"
fi
grep -q "^total: leídos 2500, nuevos 2500, .* fallidos 0$" <<<"$shown" || fail "the run did not write every row: $shown"
rows=$(grep -c ',nuevo,' "$APP/ultima-ejecucion.csv" || true)
[ "$rows" = 2500 ] || fail "the report ultima-ejecucion.csv holds $rows new rows, not 2500"
records=$(grep -c ',CODIGO,,' "$APP/ultimos-cambios.csv" || true)
[ "$records" = 2500 ] || fail "the change file ultimos-cambios.csv holds $records new records, not 2500"
echo "   the window synchronised the demo: $(tail -1 <<<"$shown")"
shot "$form" form1-resumen
press "$form" alt+F4
ended_with $GUI_PID 0 "closing the main window"

# --- The login dialog, filled in, then cancelled (the program ends).
echo "-- login dialog"
"${WINE_ES[@]}" "$GUI" --app-dir "$(winpath "$APP")" >"$S/login.log" 2>&1 &
GUI_PID=$!
PIDS+=($GUI_PID)
box=$(window_of $GUI_PID '^velk2zot$' 60)
press "$box" Return
gone "$box"
dialog=$(window_of $GUI_PID '^Control de Acceso$')
sleep 0.5
xdotool type --delay 30 "admin"
xdotool key Tab
xdotool type --delay 30 "secreto"
xdotool key Tab
xdotool type --delay 30 'velk2zot-demo\velk.db'
xdotool key Tab
xdotool type --delay 30 "(sqlite)"
login=$(window_text "Control de Acceso")
grep -qxP 'Edit\tadmin' <<<"$login" && grep -qxP 'Edit\t\(sqlite\)' <<<"$login" || fail "the login dialog shows: $login"
shot "$dialog" frm-acceso
xdotool key Escape
ended_with $GUI_PID 2 "cancelling the login dialog"

# --- A data-access error, as the operator is told of it: a lookup on a table that is not
# there. Abort leaves the list empty; Esc closes it.
echo "-- message box of an error"
"${WINE_ES[@]}" "$GUI" --app-dir "$(winpath "$APP")" --consulta "SELECT * FROM NO_EXISTE" "$PARAMS" >"$S/error.log" 2>&1 &
GUI_PID=$!
PIDS+=($GUI_PID)
box=$(window_of $GUI_PID 'AbrirRecordset Aviso al operador' 60)
shot "$box" mensaje-error exact
press "$box" Return
gone "$box"
w=$(window_of $GUI_PID '^Consulta\.\.\.$')
press "$w" Escape
ended_with $GUI_PID 0 "Esc on the list after the error"

# --- The lookup windows, then closed with Esc.
lookup() {  # NAME ARGS...
  local name=$1 pid w
  shift
  "${WINE_ES[@]}" "$GUI" --app-dir "$(winpath "$APP")" --consulta "$@" "$PARAMS" >"$S/$name.log" 2>&1 &
  pid=$!
  PIDS+=($pid)
  w=$(window_of $pid '^Consulta\.\.\.$' 60)
  sleep 1
  shot "$w" "$name"
  press "$w" Escape
  ended_with $pid 0 "Esc on the lookup window $name"
  grep -q '^ValorDevuelto: ' "$S/$name.log" || fail "$name printed no choice: $(cat "$S/$name.log")"
}
echo "-- lookup windows"
lookup consulta-lista VT_CLIENTES
lookup consulta-arbol "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO" --arbol
echo "windows-screenshots: every window painted, the demo synchronised from the window; PNG files in $OUT"
