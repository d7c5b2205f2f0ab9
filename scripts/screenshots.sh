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

# --- The virtual screen and the window manager.
# -fbdir: the server keeps its screen in a file (XWD format), what a monitor would show.
mkdir -p "$S/fb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -fbdir "$S/fb" 3>"$S/display" >"$S/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$S/display" ] && break; sleep 0.1; done
[ -s "$S/display" ] || fail "Xvfb did not start: $(cat "$S/xvfb.log")"
export DISPLAY=":$(head -1 "$S/display")"
mkdir -p "$S/home" "$S/runtime"
chmod 0700 "$S/runtime"
export HOME="$S/home" XDG_RUNTIME_DIR="$S/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8
unset VELK2ZOT_APPDIR VELK2ZOT_PARAMETROS VELK2ZOT_PASSWORD
openbox --sm-disable >"$S/openbox.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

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

# --- Helpers.
# The visible top-level window of process PID whose name matches NAME (a regular
# expression), waited for up to SECONDS.
window_of() {  # PID NAME [SECONDS]
  local w
  for _ in $(seq $((${3:-20} * 10))); do
    w=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window \"$2\" of process $1"
}
gone() {  # WINDOW [SECONDS]
  for _ in $(seq $((${2:-20} * 10))); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  fail "window $1 is still up"
}
# Clicks at X,Y inside a window's client area.
click() {  # WINDOW X Y
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "WX=" $4} /Absolute upper-left Y/ {print "WY=" $4}')"
  xdotool mousemove $((WX + $2)) $((WY + $3)) click 1
}
# The window manager's frame around WINDOW: its ancestor that is a child of the root.
ROOT_ID=$(xwininfo -root | awk '/Window id:/ {print $4}')
frame_of() {  # WINDOW
  local w=$1 parent
  while parent=$(xwininfo -tree -id "$w" | awk '/Parent window id:/ {print $4}') && [ -n "$parent" ] &&
    [ "$((parent))" != "$((ROOT_ID))" ]; do
    w=$parent
  done
  echo "$w"
}
# Black pixels of the picture PPM.
blacks() {  # PPM
  local black
  black=$(ppmhist -noheader "$1" | awk '$1 == 0 && $2 == 0 && $3 == 0 {print $5}')
  echo "${black:-0}"
}
# Fails unless at most a third of the picture PPM is black (a window not painted).
painted() {  # PPM WHAT
  local total black
  total=$(pnmfile "$1" | awk '{print $4 * $6}')
  black=$(blacks "$1")
  if [ $((black * 3)) -gt "$total" ]; then
    pnmtopng "$1" >"$OUT/$(basename "$1" .ppm).unpainted.png" 2>/dev/null || true
    fail "$2: $black of $total pixels are black: the window was not painted (see $OUT/$(basename "$1" .ppm).unpainted.png)"
  fi
}
# Captures WINDOW with its frame into OUT/NAME.png, after checking that it is painted both
# in its own image and on the screen; with "exact", the screen must hold the window's own
# image pixel for pixel (a window that does not change: the pointer is moved off it first,
# Xvfb draws the pointer into its screen).
shot() {  # WINDOW NAME [exact]
  local w=$1 name=$2 exact=${3:-} geometry
  [ "$exact" = exact ] && xdotool mousemove 1023 767
  sleep 0.3
  xwd -silent -id "$w" | xwdtopnm 2>/dev/null | pnmdepth 255 >"$S/$name.client.ppm"
  painted "$S/$name.client.ppm" "$name (the window's image)"
  geometry=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print "-left " x " -top " y " -width " w " -height " h}')
  xwdtopnm "$S/fb/Xvfb_screen0" 2>/dev/null | pnmdepth 255 | pnmcut $geometry >"$S/$name.screen.ppm"
  painted "$S/$name.screen.ppm" "$name (the screen)"
  if [ "$exact" = exact ] && ! cmp -s "$S/$name.client.ppm" "$S/$name.screen.ppm"; then
    pnmtopng "$S/$name.screen.ppm" >"$OUT/$name.screen.png" 2>/dev/null || true
    fail "$name: the server's screen does not hold the window as it drew itself (see $OUT/$name.screen.png)"
  fi
  local frame fx fy cx cy
  frame=$(frame_of "$w")
  read -r fx fy < <(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {print x, $4}')
  read -r cx cy < <(xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {print x, $4}')
  xwd -silent -id "$frame" | xwdtopnm 2>/dev/null | pnmdepth 255 >"$S/$name.frame.ppm"
  pnmpaste "$S/$name.client.ppm" $((cx - fx)) $((cy - fy)) "$S/$name.frame.ppm" | pnmtopng -compression 9 >"$OUT/$name.png" 2>/dev/null
  echo "   $name.png ($(pnmfile "$S/$name.client.ppm" | awk '{print $4 "x" $6}'), painted${exact:+, on the screen as drawn})"
}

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
