# Real key presses: one folder key steps one picture; Escape in the Open
# dialog closes only the dialog, and Escape in the window closes it.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics"
for name in a b c; do python3 "$HERE/pictures.py" bmp "$WORK/pics/$name.bmp" 20 10; done
mapfile -t listed < <(ls -U "$WORK/pics")
cd "$WORK"
open_quilto "Quilto v2.0 - ${listed[0]}  [20×10]" "$WORK/pics/${listed[0]}"
xdotool windowactivate --sync "$id" key Left
wait_window "Quilto v2.0 - ${listed[1]}  [20×10]" >/dev/null || fail "Left did not step to the next picture"
sleep 0.3
[[ "$(xdotool getwindowname "$id")" == "Quilto v2.0 - ${listed[1]}  [20×10]" ]] || fail "one key press stepped twice"

read -r X Y < <(client_origin "$id")
xdotool mousemove $((X + 20)) $((Y + 12)) click 1
dialog=""
for _ in $(seq 50); do dialog=$(xdotool search --name '^Open$' 2>/dev/null | head -1) && [[ -n $dialog ]] && break; sleep 0.1; done
[[ -n $dialog ]] || fail "the Open dialog did not show"
xdotool windowactivate --sync "$dialog" key Escape
sleep 0.5
kill -0 $QPID 2>/dev/null || fail "Escape in the Open dialog closed the window"
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Escape did not close the window"
true
