# Maximising under openbox changes its frame (no borders, the title bar
# only). The window must stay maximised, keep the outer minimum 470 x 320,
# and a close through the window manager must write the maximised rectangle.
set -euo pipefail
source "$HERE/lib.sh"
source "$HERE/frame_lib.sh"
install_quilto
cd "$WORK"
open_quilto "Quilto v2.0"
settled_outer "$id" >/dev/null
before=$(frame_extents "$id")
read -r X Y _ _ < <(client_rect "$id")
# A double click on the title bar maximises, as openbox is set up by default.
xdotool mousemove $((X + 300)) $((Y - 8)) click --repeat 2 --delay 80 1
for _ in $(seq 50); do
  xprop -id "$id" _NET_WM_STATE | grep -q MAXIMIZED_HORZ && break
  sleep 0.1
done
read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
got=$(settled_outer "$id")
[[ "$(frame_extents "$id")" != "$before" ]] || fail "maximising kept the frame $before; nothing was checked"
# Longer than the program's own watch of the frame after a change.
sleep 1
xprop -id "$id" _NET_WM_STATE | grep -q MAXIMIZED_HORZ || fail "the window did not stay maximised"
[[ "$got" == "0 0 $sw $sh 470 320" ]] || fail "maximised: outer x y w h, minimum w h '$got', want '0 0 $sw $sh 470 320'"
close_by_window_manager "$id" "$QPID" || fail "Alt+F4 did not close the window"
got="$(ini_value SelfLeft) $(ini_value SelfTop) $(ini_value SelfWidth) $(ini_value SelfHeight)"
[[ "$got" == "0 0 $sw $sh" ]] || fail "saved left top width height '$got', want the maximised '0 0 $sw $sh'"
