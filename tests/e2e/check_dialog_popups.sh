# Keys in the popups of the Save dialog belong to the dialog: Down and Escape
# in the name field's completion list and in the open "Files of type" list
# neither step the folder behind it nor close the window. Escape then
# closes the dialog only; Escape in the window closes it.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir -p "$WORK/pics/sub1" "$WORK/pics/sub2"
python3 "$HERE/pictures.py" bmp "$WORK/pics/a.bmp" 20 10
python3 "$HERE/pictures.py" bmp "$WORK/pics/b.bmp" 30 10
cd "$WORK"
caption="Quilto v2.0 - a.bmp  [20×10]"
open_quilto "$caption" "$WORK/pics/a.bmp"
read -r X Y < <(client_origin "$id")

# Waits until $1 popups are shown.
wait_popups() {
  for _ in $(seq 30); do [[ $(shown_popups) -eq $1 ]] && return 0; sleep 0.1; done
  return 1
}
expect_unmoved() {
  kill -0 $QPID 2>/dev/null || fail "$1 closed the window"
  [[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "$1 stepped the folder: $(xdotool getwindowname "$id")"
  xdotool search --name '^Save As$' >/dev/null || fail "$1 closed the dialog"
}

xdotool mousemove $((X + 70)) $((Y + 12)) click 1
dialog=$(wait_titled "Save As") || fail "the Save dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 60 "$WORK/pics/s"
wait_popups 1 || fail "the completion list did not open"
xdotool key Down
sleep 0.5
expect_unmoved "Down in the completion list"
xdotool key Escape
wait_popups 0 || fail "Escape did not close the completion list"
sleep 0.5
expect_unmoved "Escape in the completion list"

xdotool key Tab alt+Down
wait_popups 1 || fail "the type list did not open"
xdotool key Down
sleep 0.5
expect_unmoved "Down in the type list"
xdotool key Escape
wait_popups 0 || fail "Escape did not close the type list"
sleep 0.5
expect_unmoved "Escape in the type list"

xdotool key Escape
for _ in $(seq 30); do xdotool search --name '^Save As$' >/dev/null || break; sleep 0.1; done
xdotool search --name '^Save As$' >/dev/null && fail "Escape did not close the dialog"
sleep 0.3
kill -0 $QPID 2>/dev/null || fail "Escape in the dialog closed the window"
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Escape did not close the window"
true
