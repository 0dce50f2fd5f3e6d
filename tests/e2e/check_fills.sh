# The fills through the real window: a right click on the tool bar opens the
# fill menu; Down, Down and Return there pick the secure mosaic without
# stepping through the folder behind it; the outline under the pointer turns
# green; a stroke paints cells that each keep within 32 of the mean of their
# block of 4 x 4 cells. Ctrl+3 paints black, a save of one solid dab holds
# the bytes that quilto-cli --fill solid writes, and Ctrl+Q keeps the fill.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics" "$WORK/out"
python3 "$HERE/pictures.py" bmp "$WORK/pics/a.bmp" 200 120
python3 "$HERE/pictures.py" bmp "$WORK/pics/b.bmp" 30 20
cd "$WORK"
caption="Quilto v2.0 - a.bmp  [200×120]"
start_quilto "$caption" "$WORK/pics/a.bmp"
import -window root "$WORK/screen.png"
border=$(python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pics/a.bmp" "$X" "$((Y + 25))" |
  sed -n 's/.*border of \([0-9]*\) px/\1/p')
[[ -n "$border" ]] || fail "picture not on screen"
px=$((X + border)) py=$((Y + 25 + border))
rest() { xdotool mousemove $((X + 600)) $((Y + 400)); sleep 0.3; }
shot() { import -window root "$WORK/screen.png"; cp "$WORK/screen.png" "$WORK/$1.png"; }

# check KIND LEFT TOP COLUMNS ROWS: the cells of 8 pixels from picture
# pixel (LEFT, TOP) on, COLUMNS x ROWS of them, on the screen as the fill
# KIND paints them.
check() {
  python3 - "$HERE" "$WORK/screen.png" "$px" "$py" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pictures import pattern, screen_pixels
px, py = map(int, sys.argv[3:5])
kind = sys.argv[5]
left, top, columns, rows = map(int, sys.argv[6:10])
src = pattern(200, 120)
sw, _, raw = screen_pixels(sys.argv[2])
def at(x, y):
    i = ((py + y) * sw + px + x) * 3
    return tuple(raw[i:i + 3])
def mean(x0, y0, side):
    pixels = [src[y][x] for y in range(y0, min(120, y0 + side)) for x in range(x0, min(200, x0 + side))]
    return [sum(p[k] for p in pixels) // len(pixels) for k in range(3)]
own = 0
for r in range(rows):
    for c in range(columns):
        x0, y0 = left + 8 * c, top + 8 * r
        colours = {at(x0 + i, y0 + j) for j in range(8) for i in range(8)}
        if len(colours) != 1:
            sys.exit(f"cell at {x0}, {y0} is not one colour: {len(colours)} colours")
        colour = colours.pop()
        if kind == "solid" and colour != (0, 0, 0):
            sys.exit(f"cell at {x0}, {y0} is {colour}, not black")
        if kind == "secure":
            block = mean(x0 // 32 * 32, y0 // 32 * 32, 32)
            if any(abs(colour[k] - block[k]) > 32 and colour[k] not in (0, 255) for k in range(3)):
                sys.exit(f"cell at {x0}, {y0} is {colour}, more than 32 from its block's mean {block}")
            own += list(colour) == mean(x0, y0, 8)
if kind == "secure" and own > columns * rows // 4:
    sys.exit(f"{own} cells hold their own average")
PY
}

# The right click, on the tool bar beside its controls.
xdotool mousemove $((X + 420)) $((Y + 12)) click 3
sleep 0.5
(($(shown_popups) == 1)) || fail "the right click on the tool bar opened no menu"
shot menu
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
sleep 0.5
(($(shown_popups) == 0)) || fail "the menu stayed open"
[[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "a key in the menu stepped the folder"

# The outline of the cells under picture point 60, 45 (x 48-71, y 32-55)
# in the secure fill's green.
xdotool mousemove $((px + 60)) $((py + 45))
sleep 0.5
shot outline
python3 - "$HERE" "$WORK/screen.png" "$((px + 48))" "$((py + 40))" <<'PY' || fail "the outline is not green"
import sys
sys.path.insert(0, sys.argv[1])
from pictures import screen_pixels
x, y = map(int, sys.argv[3:5])
sw, _, raw = screen_pixels(sys.argv[2])
at = lambda x, y: tuple(raw[(y * sw + x) * 3:(y * sw + x) * 3 + 3])
sys.exit(at(x, y) != (0, 96, 0) or at(x + 1, y) != (144, 255, 144))
PY

# A secure stroke: dabs at x 40 to 100, y 20, cover columns 4-13, rows 1-3.
xdotool mousemove $((px + 20)) $((py + 20)) mousedown 1
sleep 0.2
for x in 40 60 80 100; do
  xdotool mousemove $((px + x)) $((py + 20))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.2
rest
shot secure
check secure 32 8 10 3 || fail "the secure stroke is not what the secure fill paints"

# Ctrl+3, and a dab at 60, 80 paints columns 6-8, rows 9-11 black.
xdotool windowactivate --sync "$id" key ctrl+3
sleep 0.3
xdotool mousemove $((px + 20)) $((py + 80)) mousedown 1
sleep 0.2
xdotool mousemove $((px + 60)) $((py + 80))
sleep 0.1
xdotool mouseup 1
rest
shot solid
check solid 48 72 3 3 || fail "the solid dab is not black"

# A right press on the picture brings it back as loaded; one solid dab at
# 21, 17 then, saved: the bytes of quilto-cli's.
xdotool mousemove $((px + 10)) $((py + 10)) click 3
sleep 0.3
xdotool mousemove $((px + 20)) $((py + 17)) mousedown 1 mousemove $((px + 21)) $((py + 17)) mouseup 1
sleep 0.3
xdotool windowactivate --sync "$id" key ctrl+s
dialog=$(wait_titled "Save As") || fail "Ctrl+S did not open the Save dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$WORK/out/solid"
sleep 0.2
xdotool key Return
for _ in $(seq 50); do [[ -n "$(ls "$WORK/out")" ]] && break; sleep 0.1; done
saved=$(ls "$WORK/out")
[[ -n "$saved" ]] || fail "the save wrote nothing"
sleep 0.3
"$BUILD/cli/quilto-cli" mosaic "$WORK/pics/a.bmp" --cell 8 --brush 3 --dab 21,17 --fill solid --quiet \
  -o "$WORK/ref.${saved##*.}"
cmp -s "$WORK/out/$saved" "$WORK/ref.${saved##*.}" || fail "the saved $saved differs from quilto-cli --fill solid"

rm -f "$WORK/quilto.ini"
xdotool windowactivate --sync "$id" key ctrl+q
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
grep -qx "Fill=2" "$WORK/quilto.ini" || fail "the close did not keep the fill: $(cat "$WORK/quilto.ini")"
xdotool mousemove 0 0
