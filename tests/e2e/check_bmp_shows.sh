# quilto PICTURE.bmp shows the exact caption and the picture's pixels at the
# scroll box's origin; Escape closes it and the settings file is written.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 64 48
cd "$WORK"
open_quilto "Quilto v2.0 - pic.bmp  [64×48]" "$WORK/pic.bmp"
sleep 0.5
read -r X Y < <(client_origin "$id")
import -window root "$WORK/screen.png"
python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$((Y + 25))" ||
  fail "picture not on screen at the scroll box's origin"
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Escape did not close the window"
grep -q '^Cell=8' "$WORK/quilto.ini" || fail "no settings file written"
