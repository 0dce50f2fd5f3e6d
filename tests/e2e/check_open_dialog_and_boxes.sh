# The Open dialog and the message boxes as a person meets them: a picture
# opened by typing its full path, then a bare name typed in the Save dialog
# lands in that picture's folder; a damaged picture reached with a folder key
# shows the error box titled "Quilto v2.0", and Escape there closes only the
# box; an unsupported name on the command line shows the simple box first.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics"
python3 "$HERE/pictures.py" bmp "$WORK/pics/a.bmp" 20 10
printf 'not a png' >"$WORK/pics/broken.png"
cd "$WORK"
open_quilto "Quilto v2.0"
read -r X Y < <(client_origin "$id")

xdotool mousemove $((X + 20)) $((Y + 12)) click 1
dialog=$(wait_titled "Open") || fail "the Open dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "$WORK/pics/a.bmp"
sleep 0.3
xdotool key Return
wait_window "Quilto v2.0 - a.bmp  [20×10]" >/dev/null || fail "the typed picture did not open"

xdotool mousemove $((X + 70)) $((Y + 12)) click 1
dialog=$(wait_titled "Save As") || fail "the Save dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "saved"
sleep 0.3
xdotool key Return
for _ in $(seq 50); do [[ -s "$WORK/pics/saved.jpg" ]] && break; sleep 0.1; done
[[ -s "$WORK/pics/saved.jpg" ]] || fail "a bare name was not saved in the folder of the picture opened ($(ls "$WORK" "$WORK/pics"))"

# The folder now lists a.bmp, broken.png and saved.jpg: step until the error box shows.
box=""
for _ in 1 2 3; do
  xdotool windowactivate --sync "$id" key Left
  sleep 0.5
  box=$(xdotool search --name '^Quilto v2.0$' 2>/dev/null | grep -vx "$id" | head -1) && [[ -n $box ]] && break
done
[[ -n $box ]] || fail "no error box for the damaged picture"
import -window root "$WORK/error-box.png"
xdotool windowactivate --sync "$box" key Escape
for _ in $(seq 30); do xwininfo -id "$box" >/dev/null 2>&1 || break; sleep 0.1; done
sleep 0.3
kill -0 $QPID 2>/dev/null || fail "Escape in the error box closed the window"
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Escape did not close the window"

./quilto "$WORK/pics/photo.tif" >>"$WORK/quilto.log" 2>&1 &
QPID=$!
box=$(wait_titled "Quilto v2.0") || fail "no message box for an unsupported name"
import -window root "$WORK/simple-box.png"
xdotool windowactivate --sync "$box" key Return
id=$(wait_window "Quilto v2.0") || fail "the window did not open after the box"
xdotool search --name '^Quilto v2.0$' | grep -qvx "$id" && fail "the box stayed"
true
