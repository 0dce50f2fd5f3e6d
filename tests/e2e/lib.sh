# Helpers for the end-to-end checks; sourced by each check_*.sh.

# Copies quilto into the check's folder, so that its settings file lands there.
install_quilto() {
  cp "$BUILD/app/quilto" "$WORK/quilto"
}

# Waits for a window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 id
  for _ in $(seq 100); do
    for id in $(xdotool search --name "Quilto" 2>/dev/null); do
      if [[ "$(xdotool getwindowname "$id")" == "$title" ]]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no window titled '$title'; windows: $(xdotool search --name Quilto getwindowname %@ 2>/dev/null)" >&2
  return 1
}

fail() {
  echo "  $*" >&2
  exit 1
}

# The absolute position of a window's client area: "X Y".
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Starts ./quilto (from the check's folder) in the background with the
# arguments given, its output in quilto.log. Sets QPID; ending it is the
# caller's.
launch_quilto() {
  # With the signals' default handling, as a desktop starts it, also where
  # the checks run under nohup (whose ignored SIGHUP quilto keeps, as it should).
  env --default-signal=HUP ./quilto "$@" >"$WORK/quilto.log" 2>&1 &
  QPID=$!
}

# Launches quilto with the arguments after $1 and ends it when the check ends
# (the EXIT trap); waits for its window titled exactly $1. Sets QPID and id.
open_quilto() {
  local caption=$1
  shift
  launch_quilto "$@"
  trap 'kill $QPID 2>/dev/null || true' EXIT
  id=$(wait_window "$caption")
}

# As open_quilto, then activates the window and, half a second later, reads
# its client area's origin. Sets QPID, id and X Y.
start_quilto() {
  open_quilto "$@" || return
  xdotool windowactivate --sync "$id"
  sleep 0.5
  read -r X Y < <(client_origin "$id")
}

# Waits for a window whose title is exactly $1, of any program; prints its id.
wait_titled() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window titled '$1'" >&2
  return 1
}

# The number of popups shown (menus, lists, completions): the windows of
# quilto that are mapped straight on the root, outside any frame.
shown_popups() {
  local n=0 w
  for w in $(xwininfo -root -children 2>/dev/null | awk '/"quilto": \("quilto"/ {print $1}'); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
  done
  echo "$n"
}

# The client rectangle on screen: "X Y WIDTH HEIGHT".
client_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# The window manager's frame, "LEFT RIGHT TOP BOTTOM"; empty while it has
# published none.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g'
}

# Checks on screenshot $1 that picture $2 (a BMP of pictures.py) fills the
# scroll box of the client rectangle $3 $4 $5 $6 exactly: shown whole below
# the 25-pixel tool bar, the client just large enough for it and the scroll
# box's border, and no scroll-box grey beside it. Sets FIT_BORDER to the
# scroll box's border found.
expect_exact_fit() {
  local shot=$1 bmp=$2 x=$3 y=$4 w=$5 h=$6 border pw ph
  border=$(python3 "$HERE/pictures.py" find "$shot" "$bmp" "$x" "$((y + 25))" |
    sed -n 's/.*border of \([0-9]*\) px/\1/p')
  [[ -n "$border" ]] || fail "the picture is not shown whole at the scroll box's origin"
  read -r pw ph < <(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pictures
print(*pictures.read_bmp_size(sys.argv[2]))' "$HERE" "$bmp")
  FIT_BORDER=$border
  [[ $w -eq $((pw + 2 * border)) && $h -eq $((25 + ph + 2 * border)) ]] ||
    fail "client ${w}x${h} does not hold exactly the ${pw}x${ph} viewport and a ${border} px border"
  python3 - "$HERE" "$shot" "$x" "$((y + 25))" "$w" "$((h - 25))" <<'PY' || fail "scroll-box grey shows beside the picture"
import sys
sys.path.insert(0, sys.argv[1])
from pictures import screen_pixels
x0, y0, w, h = map(int, sys.argv[3:7])
sw, _, raw = screen_pixels(sys.argv[2])
grey = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
        if tuple(raw[(y * sw + x) * 3:(y * sw + x) * 3 + 3]) == (123, 123, 123)]
sys.exit(1 if grey else 0)
PY
}

# save NAME: Ctrl+S in the window $id, the name typed into the real Save
# dialog as $WORK/out/NAME, Enter; prints the file written.
save() {
  xdotool windowactivate --sync "$id" key ctrl+s
  local dialog
  dialog=$(wait_titled "Save As") || fail "Ctrl+S did not open the Save dialog"
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$WORK/out/$1"
  sleep 0.2
  # The name field's completion list, which may come up late as the folder
  # is read, takes a Return for itself: the key waits until none is shown.
  for _ in $(seq 30); do (($(shown_popups) == 0)) && break; sleep 0.1; done
  xdotool key Return
  local saved=""
  for _ in $(seq 50); do
    saved=$(cd "$WORK/out" && ls -d "$1".* 2>/dev/null || true)
    [[ -n $saved ]] && break
    sleep 0.1
  done
  [[ -n $saved ]] || { import -window root "$WORK/failed-save.png"; fail "the save of $1 wrote nothing"; }
  sleep 0.3
  echo "$saved"
}
