# The cells under the pointer: hovering over the picture outlines, on the
# screen, the cells a dab there would paint (black on their border pixels,
# white just inside, cut at the picture's edge), and nothing else changes;
# the outline goes when the pointer leaves the picture.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 120 90
cd "$WORK"
start_quilto "Quilto v2.0 - pic.bmp  [120×90]" "$WORK/pic.bmp"
Y=$((Y + 25)) # the scroll box, with the picture at its origin
# A point of the picture on the screen (the scroll box's border of 2 px or
# less aside: the points are chosen so that each border gives the same cells).
on() { echo "$((X + 2 + $1)) $((Y + 2 + $2))"; }

# outline_at X Y LEFT TOP W H: the pointer at picture point (X, Y) outlines
# the rectangle of picture pixels (LEFT, TOP, W, H).
outline_at() {
  xdotool mousemove $(on "$1" "$2")
  sleep 0.5
  import -window root "$WORK/screen.png"
  cp "$WORK/screen.png" "$WORK/outline-$1-$2.png"
  python3 "$HERE/pictures.py" outline "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$Y" "$3" "$4" "$5" "$6" ||
    fail "pointer at $1, $2: the outline of $3, $4, $5 x $6 is not what the screen shows"
}

# Brush 3 of 8-pixel cells: the first column is (60 - 12 + 4) div 8 = 6.
outline_at 60 45 48 32 24 24
# Cut by the right and bottom edges: columns 13-15, rows 9-11.
outline_at 117 85 104 72 16 18

xdotool mousemove $(on 300 45)
sleep 0.5
import -window root "$WORK/screen.png"
n=$(python3 "$HERE/pictures.py" changed "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$Y")
((n == 0)) || fail "the outline stayed after the pointer left the picture ($n pixels differ)"
kill $QPID
wait $QPID 2>/dev/null || true

# A wheel notch scrolls a tall picture by 24 pixels under a pointer that
# stays: the outline is that of the cells now under it.
python3 "$HERE/pictures.py" bmp "$WORK/tall.bmp" 300 1000
start_quilto "Quilto v2.0 - tall.bmp  [300×1000]" "$WORK/tall.bmp"
Y=$((Y + 25))
xdotool mousemove $(on 60 45)
sleep 0.3
xdotool click 5
sleep 0.5
import -window root "$WORK/screen.png"
cp "$WORK/screen.png" "$WORK/outline-scrolled.png"
# Picture point (60, 69) is under the pointer now: rows (69 - 8) div 8 = 7 on.
python3 "$HERE/pictures.py" outline "$WORK/screen.png" "$WORK/tall.bmp" "$X" "$Y" 48 56 24 24 24 200 ||
  fail "after a wheel notch, the outline is not that of the cells under the pointer"

# Later checks start their windows where this one was: the pointer goes away.
xdotool mousemove 0 0
