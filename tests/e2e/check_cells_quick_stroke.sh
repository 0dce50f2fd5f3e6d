# A quick stroke on a big photo paints from its first move: on a 6000 x 4000
# picture, a stroke of 18 moves 8 ms apart, each 40 pixels from the last,
# paints at least 16 of its 18 dabs. The first dab after a load or an Undo
# copies only the rows it writes, so no move waits behind a copy of the
# picture and none is merged into a later one.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
python3 "$HERE/pictures.py" bigbmp "$WORK/big.bmp" 6000 4000
cd "$WORK"
start_quilto "Quilto v2.0 - big.bmp  [6000×4000]" "$WORK/big.bmp"
Y=$((Y + 25)) # the scroll box, with the picture at its origin
on() { echo "$((X + 2 + $1)) $((Y + 2 + $2))"; }

# stroke ROW: 18 dabs at x = 60, 100, ..., 740 on picture row ROW; prints how
# many of them show on the screen, by the middle cell of each (brush 3 of
# 8-pixel cells: the dab at x paints columns (x - 8) div 8 to that + 2).
stroke() {
  local row=$1 moves="" cells="" x
  for ((k = 1; k <= 18; k++)); do
    x=$((20 + 40 * k))
    moves+=" mousemove $(on "$x" "$row") sleep 0.008"
    cells+=" $(((x - 8) / 8 + 1)),$(((row - 8) / 8 + 1))"
  done
  xdotool mousemove $(on 20 "$row") mousedown 1 sleep 0.2 $moves mouseup 1 sleep 0.2 mousemove 0 0
  sleep 1
  import -window root "$WORK/screen.png"
  python3 "$HERE/pictures.py" painted "$WORK/screen.png" "$X" "$Y" 8 $cells
}

n=$(stroke 200)
echo "  first stroke after the load: $n of 18 dabs" >&2
((n >= 16)) || fail "the first stroke after the load painted $n of its 18 dabs"
# Undo with a right click, then a stroke on other rows.
xdotool mousemove $(on 400 300) click 3 sleep 0.5 mousemove 0 0
n=$(stroke 340)
echo "  first stroke after an Undo: $n of 18 dabs" >&2
((n >= 16)) || fail "the first stroke after an Undo painted $n of its 18 dabs"
