# Zoom under a real window manager. Ctrl+= with the pointer over picture
# point (100, 84) keeps that point under the pointer as the picture grows; a
# stroke at 50 % paints the cells of the picture points under the pointer,
# seen on the screen back at 100 %, and the picture saved then has the very
# bytes quilto-cli writes for the same dabs.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/out"
python3 "$HERE/pictures.py" bigbmp "$WORK/pic.bmp" 640 480
cd "$WORK"
start_quilto "Quilto v2.0 - pic.bmp  [640×480]" "$WORK/pic.bmp"
import -window root "$WORK/start.png"
# The scroll box's border: where the picture's top rows show as written.
for border in 0 1 2 3 4; do
  [[ $(python3 "$HERE/pictures.py" under "$WORK/start.png" $((X + border + 5)) $((Y + 25 + border + 3)) 5,3) == 5,3 ]] &&
    break
done
ox=$((X + border)) oy=$((Y + 25 + border))

# The pixel under the pointer is the picture's (100, 84) at 100 %, and one of
# its neighbours at most after each step in (the outline runs around the
# cells, away from the pointer).
near="99,83 100,83 101,83 99,84 100,84 101,84 99,85 100,85 101,85"
xdotool mousemove $((ox + 100)) $((oy + 84))
sleep 0.5
for step in 100 150 200 300; do
  if ((step > 100)); then
    xdotool key ctrl+equal
    sleep 0.3
    import -window root "$WORK/note-$step.png" # the step shown over the view, for a look
    sleep 1 # it has gone
  fi
  import -window root "$WORK/zoom-$step.png"
  under=$(python3 "$HERE/pictures.py" under "$WORK/zoom-$step.png" $((ox + 100)) $((oy + 84)) $near)
  [[ -n $under ]] || fail "at $step %, the pointer is no longer over picture point 100, 84"
done

# Back to 100 %, then 66.7 % and 50 %: the whole picture in view at (ox, oy).
xdotool key ctrl+0
sleep 0.3
xdotool key ctrl+minus
sleep 0.3
xdotool key ctrl+minus
sleep 1.3
import -window root "$WORK/half.png"
# A stroke through screen points (60, 50) to (100, 50), 10 apart: picture
# points (120, 100) to (200, 100).
xdotool mousemove $((ox + 59)) $((oy + 50)) mousedown 1
sleep 0.2
dabs=()
for sx in 60 70 80 90 100; do
  xdotool mousemove $((ox + sx)) $((oy + 50))
  sleep 0.2
  dabs+=(--dab "$((2 * sx)),100")
done
xdotool mouseup 1
sleep 0.2
xdotool mousemove $((ox + 500)) $((oy + 10))
xdotool key ctrl+0
sleep 1.3
import -window root "$WORK/painted.png"
# Brush 3 of 8-pixel cells: the dabs cover columns 14 to 26, rows 11 to 13.
cells=()
for c in $(seq 14 26); do for r in 11 12 13; do cells+=("$c,$r"); done; done
n=$(python3 "$HERE/pictures.py" painted "$WORK/painted.png" "$X" "$((Y + 25))" 8 "${cells[@]}")
((n == ${#cells[@]})) || fail "$n of the ${#cells[@]} cells of the stroke are painted on the screen"
n=$(python3 "$HERE/pictures.py" painted "$WORK/painted.png" "$X" "$((Y + 25))" 8 13,12 27,12 20,10 20,14)
((n == 0)) || fail "$n cells beside the stroke are painted"

xdotool key ctrl+s
dialog=$(wait_titled "Save As") || fail "the Save dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$WORK/out/zoomed"
sleep 0.2
xdotool key Return
for _ in $(seq 50); do [[ -s $WORK/out/zoomed.jpg ]] && break; sleep 0.1; done
[[ -s $WORK/out/zoomed.jpg ]] || fail "the save wrote no file ($(ls "$WORK/out"))"
"$BUILD/cli/quilto-cli" mosaic "$WORK/pic.bmp" --cell 8 --brush 3 "${dabs[@]}" --quiet -o "$WORK/ref.jpg"
cmp -s "$WORK/out/zoomed.jpg" "$WORK/ref.jpg" || fail "the picture saved differs from quilto-cli's for the same dabs"
xdotool mousemove 0 0
