# Real mouse buttons: a left drag on the picture paints; a press counts for
# the picture exactly when the pointer is over it. So a left press on the
# picture paints while the right button, pressed beside the picture, is held;
# and a left press outside the window, while the right button pressed on the
# picture is held, starts no stroke. A right click on the picture undoes.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 120 90
cd "$WORK"
start_quilto "Quilto v2.0 - pic.bmp  [120×90]" "$WORK/pic.bmp"
Y=$((Y + 25)) # the scroll box, with the picture at its origin
((X > 100)) || fail "the window is not centred: no room to its left"

# Screen points: on the picture (its own coordinates, the scroll box's border
# of 2 px or less aside), on the grey beside it, and left of the window.
on() { echo "$((X + 2 + $1)) $((Y + 2 + $2))"; }
beside=$(on 300 45)
outside="$((X - 60)) $((Y + 45))"
# xdotool moves the pointer at once but queues a button for the server's
# input queue, so a move right after a button can overtake it: each button
# is given a moment to happen where the pointer is.
down() { echo "mousedown $1 sleep 0.2"; }
up() { echo "mouseup $1 sleep 0.2"; }
drag_on_picture="mousemove $(on 20 45) $(down 1) mousemove $(on 40 45) mousemove $(on 60 45)
  mousemove $(on 80 45) mousemove $(on 100 45)"

# Pixels of the picture that differ from the picture as loaded, with the
# pointer beside the picture, where no outline of the cells under it shows.
changed() {
  xdotool mousemove $beside
  sleep 0.5
  import -window root "$WORK/screen.png"
  python3 "$HERE/pictures.py" changed "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$Y"
}
expect_painted() {
  local n
  n=$(changed)
  ((n > 0)) || fail "$1: the picture was not painted"
  ((n < 120 * 90 / 2)) || fail "$1: the picture is not on the screen ($n pixels differ)"
}
expect_unpainted() {
  local n
  n=$(changed)
  ((n == 0)) || fail "$1: $n pixels of the picture changed"
}
undo() {
  xdotool mousemove $(on 60 30) click 3
  expect_unpainted "$1, then a right click on the picture"
}

expect_unpainted "at start"

xdotool $drag_on_picture $(up 1)
expect_painted "a left drag on the picture"
undo "a left drag on the picture"

xdotool mousemove $beside $(down 3) $drag_on_picture $(up 1) mousemove $beside $(up 3)
expect_painted "a left drag on the picture while the right button pressed beside it is held"
undo "a left drag with the right button held"

xdotool mousemove $(on 60 45) $(down 3) mousemove $outside $(down 1) mousemove $(on 20 45) \
  mousemove $(on 60 45) mousemove $(on 100 45) $(up 1) $(up 3)
expect_unpainted "a left press outside the window while the right button pressed on the picture is held"
true
