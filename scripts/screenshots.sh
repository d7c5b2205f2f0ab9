#!/usr/bin/env bash
# Renders velk2zot's windows on the demo databases under a virtual X server (Xvfb) with a
# plain window manager (openbox), drives them with xdotool, captures each window with xwd
# and converts it to PNG:
#   form1-inicio.png       the start-up message
#   form1-ejecucion.png    the main window during a run
#   form1-finalizado.png   the "finalizado" box at the end of the run
#   form1-resumen.png      the main window after the run
#   frm-acceso.png         the login dialog "Control de Acceso"
#   consulta-lista.png     the list lookup window (clients)
#   consulta-arbol.png     the tree lookup window (cost centres)
# Every capture must show a painted window: a client area that is mostly black (a window
# that stopped painting) fails the script, in the window's own image and on the server's
# screen. The two message boxes must be on the screen exactly as they drew themselves.
#
# A message box over the main window once looked black "until it was moved", while the box
# before the main window opened looked fine. That was the capture, not the box: an image of
# the whole screen taken with xwd -root reads the box black (every pixel) while the server's
# screen (Xvfb -fbdir) holds it painted, pixel for pixel the box's own image; moved off the
# main window, xwd -root reads it painted. The reason is below; the script prints what
# xwd -root reads of the "finalizado" box next to the screen's figures.
#
# Each shot is one window: xwd -id of the window itself, pasted into xwd -id of the window
# manager's frame around it. Neither the whole screen nor the frame alone will do: when the
# area holds windows of several visuals or colormaps, xwd composes it window by window and
# reads every window that shares a visual and a colormap with the first such window it
# meets through that first window. Qt gives all its windows one colormap of its own, so a
# box lying over the main window is read through the main window, where it is hidden, and
# comes out black although the screen shows it painted (an image of the root read in one
# piece, or Xvfb's own dump of its screen, holds the box). A single window is read directly.
#
# The screen, the window manager and the capture are scripts/x-screen.sh's, which the
# Windows window's screenshots (scripts/windows-screenshots.sh) share.
#
#   bash scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]      (build/release, docs)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build/release}" && pwd)
OUT=${2:-docs}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
GUI="$BUILD/gui/velk2zot"
BATCH="$BUILD/cli/velk2zot-batch"
[ -x "$GUI" ] && [ -x "$BATCH" ] || { echo "screenshots: build $GUI and $BATCH first" >&2; exit 1; }

S=$(mktemp -d /tmp/velk2zot-screens.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$S"
}
trap cleanup EXIT
fail() {
  echo "screenshots: $*" >&2
  exit 1
}
# shellcheck source=scripts/x-screen.sh
source scripts/x-screen.sh

# --- The virtual screen and the window manager.
mkdir -p "$S/home" "$S/runtime"
chmod 0700 "$S/runtime"
export HOME="$S/home" XDG_RUNTIME_DIR="$S/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset VELK2ZOT_APPDIR VELK2ZOT_PARAMETROS VELK2ZOT_PASSWORD
start_screen

# --- The demo databases, synchronised once; then more clients and a few changed names, so
# that the window's run creates, rewrites and leaves rows alone, long enough to be seen.
APP="$S/app"
mkdir -p "$APP"
"$BATCH" --quiet --app-dir "$APP" --demo "$S/demo" >/dev/null
sqlite3 "$S/demo/velk.db" <<'SQL'
INSERT INTO ma_clientes
SELECT printf('%06d', CAST(CODIGO AS INTEGER) + k * 10000), razon_social, Nombre_Fantasia, Dada_De_Baja, CodigoOpcional, Calle,
       Numero, Piso, Departamento, Localidad, CPostal, IDProvincia, Telefono, Email, NUMERO_DOCUMENTO, IVA,
       Documento_Tipo, Limite_Credito, Contacto, IDCond_Cpra_Vta, Descuento, Observaciones, Zona, Fecha_Alta
FROM ma_clientes, (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4) SELECT k FROM n);
UPDATE ma_clientes SET Telefono = '0351-4' || substr(CODIGO, 3) WHERE CODIGO LIKE '0000%';
UPDATE ma_proveedores SET Contacto = 'Compras' WHERE CODIGO LIKE 'P000%';
SQL
PARAMS="@Server=(sqlite); @DbName=$S/demo/velk.db; @Usuario=admin;"

# --- The main window: the start-up message, a run, "finalizado", the window after it.
echo "-- main window"
"$GUI" --app-dir "$APP" $PARAMS >"$S/gui.log" 2>&1 &
GUI_PID=$!
PIDS+=($GUI_PID)
box=$(window_of $GUI_PID '^velk2zot$')
shot "$box" form1-inicio exact
xdotool key Return
gone "$box"
form=$(window_of $GUI_PID '^Form1$')
click "$form" 150 18  # Command1
sleep 1.5
if early=$(xdotool search --all --onlyvisible --pid $GUI_PID --name '^velk2zot$' 2>/dev/null | head -1) && [ -n "$early" ]; then
  shot "$early" early-box
  fail "a box came up less than 1.5 s into the run (see $OUT/early-box.png)"
fi
shot "$form" form1-ejecucion
box=$(window_of $GUI_PID '^velk2zot$' 300)
shot "$box" form1-finalizado exact
geometry=$(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
  /Width:/ {w = $2} /Height:/ {h = $2} END {print "-left " x " -top " y " -width " w " -height " h}')
xwd -silent -root | xwdtopnm 2>/dev/null | pnmdepth 255 | pnmcut $geometry >"$S/root-box.ppm"
echo "   (\"finalizado\" over the main window: $(blacks "$S/form1-finalizado.screen.ppm") black pixels on the screen," \
  "$(blacks "$S/root-box.ppm") of $(pnmfile "$S/root-box.ppm" | awk '{print $4 * $6}') in xwd -root's image of the screen)"
xdotool key Return
gone "$box"
shot "$form" form1-resumen
kill $GUI_PID
wait $GUI_PID 2>/dev/null || true

# --- The login dialog, filled in, then cancelled (the program ends).
echo "-- login dialog"
"$GUI" --app-dir "$APP" >"$S/login.log" 2>&1 &
GUI_PID=$!
PIDS+=($GUI_PID)
box=$(window_of $GUI_PID '^velk2zot$')
xdotool key Return
gone "$box"
dialog=$(window_of $GUI_PID '^Control de Acceso$')
xdotool type --delay 20 "admin"
xdotool key Tab
xdotool type --delay 20 "secreto"
xdotool key Tab
xdotool type --delay 20 "velk2zot-demo/velk.db"
xdotool key Tab
xdotool type --delay 20 "(sqlite)"
shot "$dialog" frm-acceso
xdotool key Escape
for _ in $(seq 100); do kill -0 $GUI_PID 2>/dev/null || break; sleep 0.1; done
kill -0 $GUI_PID 2>/dev/null && fail "cancelling the login dialog did not end the program"

# --- The lookup windows, then closed with Esc.
lookup() {  # NAME ARGS...
  local name=$1 pid w
  shift
  "$GUI" --app-dir "$APP" --consulta "$@" $PARAMS >"$S/$name.log" 2>&1 &
  pid=$!
  PIDS+=($pid)
  w=$(window_of $pid '.')
  sleep 1
  shot "$w" "$name"
  xdotool key Escape
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "Esc did not close the lookup window $name"
  true
}
echo "-- lookup windows"
lookup consulta-lista VT_CLIENTES
lookup consulta-arbol "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO" --arbol
echo "screenshots: every window painted; PNG files in $OUT"
