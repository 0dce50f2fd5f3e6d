# A rectangle through the real window: Shift held at the press on picture
# point 150, 100, let go during the drag, the pointer held at 21, 17 (the
# other corner first): the cells the rectangle touches are outlined on the
# screen and nothing is painted yet; the release paints them, and the file
# saved through the Save dialog holds the bytes of quilto-cli --rect
# 21,17,130,84. A second drag cancelled by a right press paints nothing: the
# next save writes the same bytes. Last, the pointer held below the view
# scrolls it.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics" "$WORK/out"
python3 "$HERE/pictures.py" bmp "$WORK/pics/pic.bmp" 200 120
cd "$WORK"
caption="Quilto v2.0 - pic.bmp  [200×120]"
# The pointer waits off the window: over the picture it would bring up the
# cells outline, which is not the picture. (The check before may leave it
# anywhere.)
xdotool mousemove 0 0
start_quilto "$caption" "$WORK/pics/pic.bmp"
import -window root "$WORK/screen.png"
border=$(python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pics/pic.bmp" "$X" "$((Y + 25))" |
  sed -n 's/.*border of \([0-9]*\) px/\1/p')
[[ -n "$border" ]] || fail "picture not on screen"
px=$((X + border)) py=$((Y + 25 + border))

xdotool mousemove $((px + 150)) $((py + 100)) keydown shift mousedown 1
sleep 0.2
xdotool mousemove $((px + 90)) $((py + 60)) keyup shift
sleep 0.2
xdotool mousemove $((px + 21)) $((py + 17))
sleep 0.5
import -window root "$WORK/screen.png"
cp "$WORK/screen.png" "$WORK/held.png"
# Cells 16-151 x 16-103. The size note sits below and right of the pointer,
# from row 33 on: rows 0-32 are compared.
python3 "$HERE/pictures.py" outline "$WORK/screen.png" "$WORK/pics/pic.bmp" "$X" "$((Y + 25))" 16 16 136 88 0 33 ||
  fail "the held rectangle's cells are not outlined as they should be"
xdotool mouseup 1
sleep 0.3

saved=$(save rect)
"$BUILD/cli/quilto-cli" mosaic "$WORK/pics/pic.bmp" --cell 8 --rect 21,17,130,84 --quiet -o "$WORK/ref.${saved##*.}"
cmp -s "$WORK/out/$saved" "$WORK/ref.${saved##*.}" || fail "the saved $saved differs from quilto-cli --rect 21,17,130,84"

xdotool mousemove $((px + 5)) $((py + 5)) keydown shift mousedown 1 keyup shift
sleep 0.2
xdotool mousemove $((px + 190)) $((py + 110))
sleep 0.2
xdotool click 3
sleep 0.2
xdotool mousemove $((px + 180)) $((py + 100))
sleep 0.2
xdotool mouseup 1
sleep 0.3
again=$(save cancelled)
cmp -s "$WORK/out/$again" "$WORK/out/$saved" || fail "the cancelled rectangle painted"
[[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "the caption changed"
kill $QPID
wait $QPID 2>/dev/null || true

# Held still below a view of about 270 rows of a 1000-row picture, the
# pointer scrolls it to its end: the rectangle from picture point 10, 10
# then reaches past the last row, and the save holds quilto-cli's --rect
# 10,10,1,990. Without the scrolling it would end near row 400.
python3 "$HERE/pictures.py" bmp "$WORK/pics/tall.bmp" 300 1000
printf '[FormPosition]\nSelfTop=20\nSelfLeft=20\nSelfWidth=500\nSelfHeight=330\n' >"$WORK/quilto.ini"
start_quilto "Quilto v2.0 - tall.bmp  [300×1000]" "$WORK/pics/tall.bmp"
import -window root "$WORK/screen.png"
border=$(python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pics/tall.bmp" "$X" "$((Y + 25))" 2>/dev/null |
  sed -n 's/.*border of \([0-9]*\) px/\1/p' || true)
border=${border:-1}
px=$((X + border)) py=$((Y + 25 + border))
((py + 400 < 800)) || fail "the window is too low on the screen: $py"
xdotool mousemove $((px + 10)) $((py + 10)) keydown shift mousedown 1 keyup shift
sleep 0.2
xdotool mousemove $((px + 10)) $((py + 400))
sleep 1.5
xdotool mouseup 1
sleep 0.3
saved=$(save scrolled)
"$BUILD/cli/quilto-cli" mosaic "$WORK/pics/tall.bmp" --cell 8 --rect 10,10,1,990 --quiet -o "$WORK/ref.${saved##*.}"
cmp -s "$WORK/out/$saved" "$WORK/ref.${saved##*.}" || fail "the rectangle held below the view did not reach the picture's end"
xdotool mousemove 0 0
