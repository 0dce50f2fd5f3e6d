# Saving as a person does: one dab on the picture, then for each of the four
# types the Save button, the type picked in "Files of type" with the keys, a
# name typed with another extension, Enter. Each file gets the type's
# extension and the very bytes quilto-cli writes for the same dab.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics" "$WORK/out"
python3 "$HERE/pictures.py" bmp "$WORK/pics/pic.bmp" 64 48
cd "$WORK"
open_quilto "Quilto v2.0 - pic.bmp  [64×48]" "$WORK/pics/pic.bmp"
read -r X Y < <(client_origin "$id")
# One dab at picture point 21,17: a press at 20,17 and one move. The picture
# sits at the scroll box's origin, inside its border.
sleep 0.5
import -window root "$WORK/screen.png"
border=$(python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pics/pic.bmp" "$X" "$((Y + 25))" |
  sed -n 's/.*border of \([0-9]*\) px/\1/p')
[[ -n "$border" ]] || fail "picture not on screen"
px=$((X + border)) py=$((Y + 25 + border))
xdotool mousemove $((px + 20)) $((py + 17)) mousedown 1 mousemove $((px + 21)) $((py + 17)) mouseup 1
sleep 0.3

# Types in the order of the list; the dialog opens on the type used last.
types=(jpeg bmp png gif)
exts=(jpg bmp png gif)
wrong=(png gif jpg bmp)
shown=0
for want in 2 0 3 1; do
  xdotool mousemove $((X + 70)) $((Y + 12)) click 1
  dialog=$(wait_titled "Save As") || fail "the Save dialog did not open"
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  # From the name field, Tab reaches the type list; Down and Up step it.
  xdotool key Tab
  while ((shown < want)); do xdotool key Down; shown=$((shown + 1)); done
  while ((shown > want)); do xdotool key Up; shown=$((shown - 1)); done
  # Alt+N ("File name") goes back to the name field.
  xdotool key alt+n ctrl+a
  xdotool type --delay 20 "$WORK/out/as_${types[$want]}.${wrong[$want]}"
  sleep 0.2
  xdotool key Return
  target="$WORK/out/as_${types[$want]}.${exts[$want]}"
  for _ in $(seq 50); do [[ -s $target ]] && break; sleep 0.1; done
  [[ -s $target ]] || fail "saving as ${types[$want]} wrote no $target ($(ls "$WORK/out"))"
  [[ ! -e "$WORK/out/as_${types[$want]}.${wrong[$want]}" ]] || fail "a file with the typed extension was written"
  "$BUILD/cli/quilto-cli" mosaic "$WORK/pics/pic.bmp" --cell 8 --brush 3 --dab 21,17 --quiet \
    -o "$WORK/ref.${exts[$want]}"
  cmp -s "$target" "$WORK/ref.${exts[$want]}" || fail "the ${types[$want]} file differs from what the encoder writes"
done
[[ $(ls "$WORK/out" | wc -l) -eq 4 ]] || fail "other files were written: $(ls "$WORK/out")"
kill -0 $QPID 2>/dev/null || fail "the window closed"
[[ "$(xdotool getwindowname "$id")" == "Quilto v2.0 - pic.bmp  [64×48]" ]] || fail "the caption changed"
