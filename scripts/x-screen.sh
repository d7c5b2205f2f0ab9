# Helpers of the screenshot scripts (scripts/screenshots.sh for the Qt window on Linux,
# scripts/windows-screenshots.sh for the Win32 window under Wine), sourced by them: a
# virtual screen with a window manager, and windows found, clicked and captured on it.
# The sourcing script defines S (its scratch folder), OUT (where the pictures go), PIDS
# (the processes it ends at its end) and fail MESSAGE (which ends it).

# The virtual screen (Xvfb, 1024 x 768 unless SIZE says) and the window manager (openbox);
# exports DISPLAY.
start_screen() {  # [SIZE]
  # -fbdir: the server keeps its screen in a file (XWD format), what a monitor would show.
  mkdir -p "$S/fb"
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -fbdir "$S/fb" 3>"$S/display" >"$S/xvfb.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$S/display" ] && break; sleep 0.1; done
  [ -s "$S/display" ] || fail "Xvfb did not start: $(cat "$S/xvfb.log")"
  export DISPLAY=":$(head -1 "$S/display")"
  openbox --sm-disable >"$S/openbox.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  ROOT_ID=$(xwininfo -root | awk '/Window id:/ {print $4}')
}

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
