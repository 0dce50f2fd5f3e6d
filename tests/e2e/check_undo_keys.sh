# The editor's keys pressed on the real window: a stroke, Ctrl+Z, and the
# screen shows the picture as before the stroke; Ctrl+Shift+Z paints it again
# and Ctrl+Y after a second Ctrl+Z too. Ctrl+S opens the Save dialog, and
# Escape there closes only the dialog, also with a folder list behind it;
# Ctrl+Q closes the window and the settings are written.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics"
python3 "$HERE/pictures.py" bmp "$WORK/pics/a.bmp" 300 200
python3 "$HERE/pictures.py" bmp "$WORK/pics/b.bmp" 30 20
cd "$WORK"
caption="Quilto v2.0 - a.bmp  [300×200]"
open_quilto "$caption" "$WORK/pics/a.bmp"
sleep 0.5
read -r X Y < <(client_origin "$id")

# True when the screen shows the picture as loaded at the scroll box's origin
# (inside its border of 0 to 4 pixels). The pointer rests on the grey beside
# the picture, where no outline of the cells under it shows.
shows_loaded() {
  xdotool mousemove $((X + 600)) $((Y + 400))
  sleep 0.3
  import -window root "$WORK/screen.png"
  python3 - "$HERE" "$WORK/screen.png" "$X" "$((Y + 25))" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pictures import pattern, screen_pixels
x0, y0 = map(int, sys.argv[3:5])
want = pattern(300, 200)
sw, _, raw = screen_pixels(sys.argv[2])
def at(x, y):
    i = (y * sw + x) * 3
    return tuple(raw[i:i + 3])
for border in range(5):
    if all(at(x0 + border + i, y0 + border + j) == want[j][i] for j in range(0, 200, 2) for i in range(0, 300, 3)):
        sys.exit(0)
sys.exit(1)
PY
}
key() {
  xdotool windowactivate --sync "$id" key "$1"
  sleep 0.4
}

shows_loaded || fail "the picture is not shown as loaded"
xdotool mousemove $((X + 40)) $((Y + 60)) mousedown 1 mousemove $((X + 90)) $((Y + 80)) \
  mousemove $((X + 150)) $((Y + 110)) mouseup 1
sleep 0.5
shows_loaded && fail "the stroke painted nothing"
cp "$WORK/screen.png" "$WORK/stroke.png"
key ctrl+z
shows_loaded || fail "Ctrl+Z did not take the stroke back"
key ctrl+shift+z
shows_loaded && fail "Ctrl+Shift+Z did not put the stroke back"
key ctrl+z
shows_loaded || fail "the second Ctrl+Z did not take the stroke back"
key ctrl+y
shows_loaded && fail "Ctrl+Y did not put the stroke back"
[[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "a key stepped the folder: $(xdotool getwindowname "$id")"

key ctrl+s
dialog=$(wait_titled "Save As") || fail "Ctrl+S did not open the Save dialog"
xdotool windowactivate --sync "$dialog" key Escape
for _ in $(seq 30); do xdotool search --name '^Save As$' >/dev/null || break; sleep 0.1; done
xdotool search --name '^Save As$' >/dev/null && fail "Escape did not close the Save dialog"
sleep 0.3
kill -0 $QPID 2>/dev/null || fail "Escape in the Save dialog closed the window"
[[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "Escape in the Save dialog stepped the folder"

rm -f "$WORK/quilto.ini"
key ctrl+q
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Ctrl+Q did not close the window"
[[ -f "$WORK/quilto.ini" ]] || fail "Ctrl+Q did not write the settings"
true
