# A window manager that arrives long after the window: quilto starts with a
# picture and no settings file on an X server without a window manager, and
# openbox starts seconds later and frames the window. The window must then
# have the outer size 800 x 600 centred on the screen, and the first click on
# 拉伸窗口 must fit the picture exactly: a viewport of exactly its size,
# the window, frame included, centred on the work area.
set -euo pipefail
source "$HERE/lib.sh"
source "$HERE/frame_lib.sh"
install_quilto
trap stop_own EXIT
start_own_xvfb
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 600 400
cd "$WORK"
launch_quilto "$WORK/pic.bmp"
OWN_PIDS+=("$QPID")
id=$(wait_window "Quilto v2.0 - pic.bmp  [600×400]")
[[ $(wait_viewable "$id") == 0 ]] || fail "the window did not show without a window manager"
# Well past the short watch for the frame that follows the first show.
sleep 3
openbox >openbox.log 2>&1 &
OWN_PIDS+=($!)
read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
got=$(settled_outer "$id")
want="$(((sw - 800) / 2)) $(((sh - 600) / 2)) 800 600 470 320"
# Checked at the end, so that the click is tried either way.
late=""
[[ "$got" == "$want" ]] || late="framed late: outer x y w h, minimum w h '$got', want '$want'"

read -r X Y W H < <(client_rect "$id")
# CheckBox1 keeps 21 pixels to the right edge; 65 x 17 at top 5.
xdotool mousemove --window "$id" $((W - 21 - 50)) 13 click 1
for _ in $(seq 50); do
  [[ "$(client_rect "$id")" != "$X $Y $W $H" ]] && break
  sleep 0.1
done
settled_outer "$id" >/dev/null
read -r X Y W H < <(client_rect "$id")
import -window root screen.png
expect_exact_fit screen.png pic.bmp "$X" "$Y" "$W" "$H"
read -r left right top bottom < <(frame_extents "$id")
read -r ww wh < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $3, $4}')
ow=$((W + left + right)) oh=$((H + top + bottom))
[[ $((X - left)) -eq $(((ww - ow) / 2)) && $((Y - top)) -eq $(((wh - oh) / 2)) ]] ||
  fail "fitted outer ${ow}x${oh} at $((X - left)),$((Y - top)); want it centred on the ${ww}x${wh} work area"
[[ -z "$late" ]] || fail "$late"
