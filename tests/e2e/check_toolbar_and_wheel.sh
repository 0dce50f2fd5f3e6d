# The tool bar and the wheel as a person uses them: each wheel notch over the
# picture scrolls it by 24 pixels; a stroke paints and the Undo button brings
# the picture back; the spinners' arrows change brush and cell size; the Exit
# button closes the window and the settings file keeps the new sizes.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bmp "$WORK/tall.bmp" 300 1000
cd "$WORK"
open_quilto "Quilto v2.0 - tall.bmp  [300×1000]" "$WORK/tall.bmp"
sleep 0.5
read -r X Y < <(client_origin "$id")

# True when the screen shows the picture's columns 0 to 299 and rows from DY
# on, over 200 rows, at the scroll box's origin (inside its border of 0 to 4).
# The pointer rests on the grey beside the picture, where no outline of the
# cells under it shows.
shows_from_row() {
  xdotool mousemove $((X + 600)) $((Y + 300))
  sleep 0.3
  import -window root "$WORK/screen.png"
  python3 - "$HERE" "$WORK/screen.png" "$X" "$((Y + 25))" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pictures import pattern, screen_pixels
x0, y0, dy = map(int, sys.argv[3:6])
want = pattern(300, 1000)
sw, _, raw = screen_pixels(sys.argv[2])
def at(x, y):
    i = (y * sw + x) * 3
    return tuple(raw[i:i + 3])
for border in range(5):
    if all(at(x0 + border + i, y0 + border + j) == want[j + dy][i] for j in range(0, 200, 3) for i in range(0, 300, 7)):
        sys.exit(0)
sys.exit(1)
PY
}

shows_from_row 0 || fail "the picture is not shown from its top"
xdotool mousemove $((X + 100)) $((Y + 200)) click 5
sleep 0.5
shows_from_row 24 || fail "one notch toward the user did not scroll down by 24 pixels"
xdotool click 5 click 5
sleep 0.5
shows_from_row 72 || fail "three notches did not scroll by 72 pixels"
xdotool click 4 click 4 click 4
sleep 0.5
shows_from_row 0 || fail "three notches away from the user did not scroll back to the top"

xdotool mousemove $((X + 40)) $((Y + 60)) mousedown 1 mousemove $((X + 90)) $((Y + 70)) \
  mousemove $((X + 150)) $((Y + 90)) mouseup 1
sleep 0.5
shows_from_row 0 && fail "the stroke painted nothing"
xdotool mousemove $((X + 130)) $((Y + 12)) click 1
sleep 0.5
shows_from_row 0 || fail "the Undo button did not bring the picture back"

xdotool mousemove $((X + 280)) $((Y + 7)) click 1 sleep 0.2 click 1 sleep 0.2
xdotool mousemove $((X + 352)) $((Y + 16)) click 1 sleep 0.2
xdotool mousemove $((X + 180)) $((Y + 12)) click 1
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "the Exit button did not close the window"
grep -qx 'Brush=5' "$WORK/quilto.ini" || fail "the brush spinner did not reach 5: $(cat "$WORK/quilto.ini")"
grep -qx 'Cell=7' "$WORK/quilto.ini" || fail "the cell spinner did not reach 7: $(cat "$WORK/quilto.ini")"
