# High-density screens under the real window manager: Qt's scale factors of
# 2, 1.5 and 1.25, and Xft.dpi 192 (which Qt on X11 turns into a scale of 2).
# At each, fitting shows the whole picture at 100 % sharp (its size times the
# scale in screen pixels, each one of the picture's pixels) with no scroll
# bar; and a stroke at 100 %, 150 %, 200 % and 50 % paints the cell of the picture
# point under the pointer, the floor of the pointer's position in the
# window's pixels divided by the zoom: the picture saved has the very bytes
# quilto-cli writes for those dabs. And at every zoom step the window offers,
# the cells outline shown under the pointer lies on the border pixels of the
# screen rectangle that shows the cells a dab there paints.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bmp "$WORK/fit.bmp" 501 301
python3 "$HERE/pictures.py" bigbmp "$WORK/pic.bmp" 160 100
convert -size 1600x1600 'xc:rgb(200,220,240)' "BMP3:$WORK/flat.bmp"
mkdir "$WORK/out"
cd "$WORK"
restore_resources() { { xrdb -query | grep -v '^Xft.dpi:' || true; } | xrdb -load; }
trap 'kill $QPID 2>/dev/null || true; restore_resources' EXIT

for setting in 2 1.5 1.25 xft192; do
  unset QT_SCALE_FACTOR
  if [[ $setting == xft192 ]]; then
    echo 'Xft.dpi: 192' | xrdb -merge
    scale=2
  else
    export QT_SCALE_FACTOR=$setting
    scale=$setting
  fi

  printf '[Option]\nAuto View=1\n' >quilto.ini
  xdotool mousemove 0 0 # no cells outline on the picture
  open_quilto "Quilto v2.0 - fit.bmp  [501×301]" "$WORK/fit.bmp" || fail "$setting: no window"
  sleep 1.5
  import -window root "$WORK/fit-$setting.png"
  python3 "$HERE/pictures.py" locate-scaled "$WORK/fit-$setting.png" "$WORK/fit.bmp" "$scale" >/dev/null ||
    fail "$setting: the fitted window does not show the whole picture sharp (fit-$setting.png)"
  kill $QPID
  wait $QPID 2>/dev/null || true

  # Brush 1 of 2-pixel cells: a point one pixel off paints another cell.
  printf '[FormPosition]\nSelfWidth=470\nSelfHeight=320\n[Option]\nBrush=1\nCell=2\n' >quilto.ini
  start_quilto "Quilto v2.0 - pic.bmp  [160×100]" "$WORK/pic.bmp" || fail "$setting: no window"
  read -r cx cy < <(client_origin "$id")
  import -window root "$WORK/start-$setting.png"
  read -r px py _ < <(python3 "$HERE/pictures.py" locate-scaled "$WORK/start-$setting.png" "$WORK/pic.bmp" "$scale") ||
    fail "$setting: the picture is not shown whole and sharp at 100 % (start-$setting.png)"
  # Image1's place in the window, in the window's own pixels.
  read -r ix iy < <(python3 -c "print(round(($px - $cx) / $scale), round(($py - $cy) / $scale))")
  dabs=()
  # Screen points of the strokes, from the picture's top-left screen pixel,
  # at each zoom (num den) reached with the keys from 100 %.
  for step in "1 1 37 22 ctrl+0" "3 2 101 67 ctrl+0 ctrl+equal" "2 1 151 97 ctrl+0 ctrl+equal ctrl+equal" \
    "1 2 58 40 ctrl+0 ctrl+minus ctrl+minus"; do
    read -r num den sx sy keys <<<"$step"
    xdotool mousemove $((px + 2)) $((py + 2))
    for key in $keys; do xdotool key "$key"; sleep 0.1; done
    sleep 0.5
    xdotool mousemove $((px + sx - 1)) $((py + sy)) mousedown 1
    sleep 0.2
    xdotool mousemove $((px + sx)) $((py + sy))
    sleep 0.2
    xdotool mouseup 1
    sleep 0.2
    dabs+=(--dab "$(python3 -c "
import math
s, n, d = $scale, $num, $den
x = ($px + $sx - $cx) / s - $ix
y = ($py + $sy - $cy) / s - $iy
print(f'{math.floor(x * d / n)},{math.floor(y * d / n)}')")")
  done
  xdotool key ctrl+0
  xdotool key ctrl+s
  dialog=$(wait_titled "Save As") || fail "$setting: the Save dialog did not open"
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key ctrl+a
  # The save gives the name the type's extension in place of one it has.
  name=${setting//./_}
  xdotool type --delay 20 "$WORK/out/$name"
  sleep 0.2
  xdotool key Return
  for _ in $(seq 50); do [[ -s $WORK/out/$name.jpg ]] && break; sleep 0.1; done
  [[ -s $WORK/out/$name.jpg ]] || fail "$setting: the save wrote no file"
  "$BUILD/cli/quilto-cli" mosaic "$WORK/pic.bmp" --cell 2 --brush 1 "${dabs[@]}" --quiet -o "$WORK/ref-$setting.jpg"
  cmp -s "$WORK/out/$name.jpg" "$WORK/ref-$setting.jpg" ||
    fail "$setting: the picture saved differs from quilto-cli's for the dabs ${dabs[*]}"
  xdotool key Escape
  wait $QPID 2>/dev/null || true
  if [[ $setting == xft192 ]]; then restore_resources; fi
done

# The outline and a dab at each zoom step, on one light picture painted black
# (the solid fill, outlined in dark red): at the steps below 100 % with cells
# of 32 pixels, from 100 % up with cells of 2, brush 3 in both, so that the
# cells span at least 5 screen pixels and fit the view (pictures.py
# outline-steps; the picture is large enough to reach the point tried at
# 1/16).
outline_steps() {
  local setting=$1 scale=$2 cell=$3 key=$4 steps=$5
  printf '[FormPosition]\nSelfWidth=470\nSelfHeight=320\n[Option]\nBrush=3\nCell=%s\nFill=2\n' "$cell" >quilto.ini
  xdotool mousemove 0 0
  start_quilto "Quilto v2.0 - flat.bmp  [1600×1600]" "$WORK/flat.bmp" || fail "$setting: no window"
  read -r cx cy < <(client_origin "$id")
  python3 "$HERE/pictures.py" outline-steps "$id" "$cx" "$cy" "$scale" "$key" "$steps" "$WORK/$setting" >&2 ||
    fail "$setting: the outline at the zoom steps $steps"
  kill $QPID
  wait $QPID 2>/dev/null || true
}

for setting in 2 1.5 1.25 xft192; do
  unset QT_SCALE_FACTOR
  if [[ $setting == xft192 ]]; then
    echo 'Xft.dpi: 192' | xrdb -merge
    scale=2
  else
    export QT_SCALE_FACTOR=$setting
    scale=$setting
  fi
  outline_steps "$setting" "$scale" 32 ctrl+minus "1/1 2/3 1/2 1/3 1/4 1/6 1/8 1/16"
  outline_steps "$setting" "$scale" 2 ctrl+equal "1/1 3/2 2/1 3/1 4/1 6/1 8/1 16/1"
  if [[ $setting == xft192 ]]; then restore_resources; fi
done
