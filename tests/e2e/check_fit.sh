# With the fit option saved on, quilto PICTURE.bmp shows the 600 x 400 picture
# in a viewport of exactly its size (no scroll bar, no grey to spare) and puts
# the window, frame included, at the centre of the work area; turning the
# option off gives the layout's 792 x 548 viewport, centred the same way.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
printf '[Option]\nAuto View=1\n' >"$WORK/quilto.ini"
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 600 400
cd "$WORK"
# The pointer waits off the window: over the picture it would bring up the
# cells outline, which is not the picture.
xdotool mousemove 0 0
open_quilto "Quilto v2.0 - pic.bmp  [600×400]" "$WORK/pic.bmp"

# The work area's width and height.
work_area() {
  xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $3, $4}'
}
# Waits until the client rectangle has settled; prints it.
settled_rect() {
  local last="" now
  for _ in $(seq 50); do
    now=$(client_rect "$1")
    [[ "$now" == "$last" ]] && { echo "$now"; return 0; }
    last=$now
    sleep 0.2
  done
  echo "$now"
}
# Checks that the outer rectangle is centred on the work area from the origin.
expect_centred() {
  local x=$1 y=$2 w=$3 h=$4 left right top bottom ww wh
  read -r left right top bottom < <(frame_extents "$id")
  read -r ww wh < <(work_area)
  local ow=$((w + left + right)) oh=$((h + top + bottom))
  local want_x=$(((ww - ow) / 2)) want_y=$(((wh - oh) / 2))
  [[ $((x - left)) -eq $want_x && $((y - top)) -eq $want_y ]] ||
    fail "outer ${ow}x${oh} at $((x - left)),$((y - top)); want $want_x,$want_y (frame $left $right $top $bottom, work area ${ww}x${wh})"
}

read -r X Y W H < <(settled_rect "$id")
import -window root "$WORK/screen.png"
expect_exact_fit "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$Y" "$W" "$H"
border=$FIT_BORDER
expect_centred "$X" "$Y" "$W" "$H"

# CheckBox1 keeps 21 pixels to the right edge; 65 x 17 at top 5.
xdotool mousemove --window "$id" $((W - 21 - 50)) 13 click 1
for _ in $(seq 50); do
  [[ "$(client_rect "$id")" != "$X $Y $W $H" ]] && break
  sleep 0.1
done
read -r X Y W H < <(settled_rect "$id")
import -window root "$WORK/screen-off.png"
[[ $W -eq $((792 + 2 * border)) && $H -eq $((25 + 548 + 2 * border)) ]] ||
  fail "with the option off the client is ${W}x${H}, not the 792x548 viewport and its border"
expect_centred "$X" "$Y" "$W" "$H"

xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
grep -q '^Auto View=0' "$WORK/quilto.ini" || fail "the option was not turned off"
