# The X clipboard, both ways: a PNG that another program (xclip) holds is
# taken with Ctrl+V, painted with the mouse and copied back with Ctrl+C, the
# cells outline under the pointer then; what xclip reads back is a PNG of
# the chunks and pixels that quilto-cli writes for the same picture and dabs
# (deflated faster than a saved file), and holds nothing else.
# Ctrl+V with words on the clipboard shows the simple box; in the Save dialog
# Ctrl+V and Ctrl+C work on the name. Without a clipboard manager the copy
# goes with the program; with one, it stays.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
CLI="$BUILD/cli/quilto-cli"
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 120 90
"$CLI" convert "$WORK/pic.bmp" "$WORK/pic.png"
cd "$WORK"
XCLIP=
QPID=
trap 'kill $QPID $XCLIP 2>/dev/null || true' EXIT
# Holds the clipboard in the foreground until another program takes it.
xclip -quiet -selection clipboard -t image/png -i "$WORK/pic.png" >"$WORK/xclip.log" 2>&1 &
XCLIP=$!
sleep 0.3
launch_quilto
id=$(wait_window "Quilto v2.0")
xdotool windowactivate --sync "$id"
sleep 0.5
xdotool windowactivate --sync "$id" key ctrl+v
wait_window "Quilto v2.0 - 剪贴板  [120×90]" >/dev/null || fail "Ctrl+V did not take the clipboard's picture"
read -r X Y < <(client_origin "$id")
Y=$((Y + 25))
xdotool mousemove $((X + 300)) $((Y + 200))
sleep 0.5
import -window root "$WORK/screen.png"
found=$(python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/pic.bmp" "$X" "$Y") ||
  fail "the pasted picture is not shown"
B=$(sed -n 's/.*border of \([0-9]*\) px/\1/p' <<<"$found")

# A stroke: the press at (20, 20), dabs at the two points moved to.
at() { echo "$((X + B + $1)) $((Y + B + $2))"; }
xdotool mousemove $(at 20 20)
sleep 0.2
xdotool mousedown 1
sleep 0.2
xdotool mousemove $(at 50 40)
sleep 0.2
xdotool mousemove $(at 90 70)
sleep 0.2
xdotool mouseup 1
sleep 0.3
# Copied with the pointer on the picture, where the cells outline shows.
xdotool mousemove $(at 60 30)
sleep 0.3
import -window root "$WORK/painted.png"
xdotool windowactivate --sync "$id" key ctrl+c
sleep 0.5
kill -0 $XCLIP 2>/dev/null && fail "the copy did not take the clipboard from xclip"
XCLIP=
targets=$(xclip -o -selection clipboard -t TARGETS)
grep -qx image/png <<<"$targets" || fail "no image/png among the clipboard's types: $targets"
grep -qx image/bmp <<<"$targets" || fail "no image/bmp among the clipboard's types: $targets"
xclip -o -selection clipboard -t image/png >"$WORK/copied.png"
"$CLI" mosaic "$WORK/pic.png" --cell 8 --brush 3 --dab 50,40 --dab 90,70 -o "$WORK/expected.png"
chunks() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at, names = 8, []
while at + 8 <= len(data):
    length, name = struct.unpack(">I4s", data[at:at + 8])
    names.append(name.decode("latin-1"))
    at += 12 + length
print(" ".join(names))
PY
}
[[ "$(chunks "$WORK/copied.png")" == "$(chunks "$WORK/expected.png")" ]] ||
  fail "the copy's chunks are $(chunks "$WORK/copied.png"), quilto-cli writes $(chunks "$WORK/expected.png")"
[[ "$(chunks "$WORK/copied.png" | tr ' ' '\n' | sort -u | tr '\n' ' ')" == "IDAT IEND IHDR " ]] ||
  fail "the copy holds chunks other than IHDR, IDAT, IEND: $(chunks "$WORK/copied.png")"
cmp -s <(convert "$WORK/copied.png" -depth 8 rgb:-) <(convert "$WORK/expected.png" -depth 8 rgb:-) ||
  fail "the copy's pixels are not those quilto-cli paints"
cmp -s <(convert "$WORK/copied.png" -depth 8 rgb:-) <(convert "$WORK/pic.png" -depth 8 rgb:-) &&
  fail "the copy shows no stroke"
# Pixels of a PNG or BMP file, as raw RGB.
rgb() { convert "$1" -depth 8 rgb:-; }
xclip -o -selection clipboard -t image/bmp >"$WORK/copied.bmp"
cmp -s <(convert "$WORK/copied.bmp" -depth 8 rgb:-) <(convert "$WORK/expected.png" -depth 8 rgb:-) ||
  fail "the BMP copy's pixels are not those quilto-cli paints"

# Words on the clipboard: the simple box, and the picture stays.
printf 'some words' | xclip -selection clipboard -i
sleep 0.3
xdotool windowactivate --sync "$id"
xdotool windowactivate --sync "$id" key ctrl+v
box=$(wait_titled "Quilto v2.0") || fail "Ctrl+V with words on the clipboard showed no box"
xdotool windowactivate --sync "$box" key Return
sleep 0.3
[[ "$(xdotool getwindowname "$id")" == "Quilto v2.0 - 剪贴板  [120×90]" ]] || fail "the box changed the picture"

# In the Save dialog the keys are the name field's: Ctrl+V pastes the words
# after the suggested name, Ctrl+C copies the name, not the picture.
xdotool windowactivate --sync "$id" key ctrl+s
dialog=$(wait_titled "Save As") || fail "Ctrl+S did not open the Save dialog"
sleep 0.5
xdotool windowactivate --sync "$dialog" key End ctrl+v ctrl+a ctrl+c
sleep 0.3
[[ "$(xclip -o -selection clipboard)" == "m_剪贴板some words" ]] ||
  fail "Ctrl+V and Ctrl+C in the Save dialog did not work on its name: $(xclip -o -selection clipboard)"
xdotool windowactivate --sync "$dialog" key Escape
for _ in $(seq 30); do xdotool search --name '^Save As$' >/dev/null || break; sleep 0.1; done
[[ "$(xdotool getwindowname "$id")" == "Quilto v2.0 - 剪贴板  [120×90]" ]] || fail "the keys in the dialog reached the window"

# Copied again, then the program ends as the user closes it: with no
# clipboard manager running, nothing keeps the copy (with one, Qt hands it
# the clipboard's contents on the way out).
xdotool windowactivate --sync "$id"
xdotool windowactivate --sync "$id" key ctrl+c
sleep 0.3
xclip -o -selection clipboard -t image/png >"$WORK/second.png"
cmp -s <(rgb "$WORK/second.png") <(rgb "$WORK/expected.png") || fail "the second copy is not on the clipboard"
xdotool windowactivate --sync "$id" key ctrl+q
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Ctrl+Q did not close the window"
QPID=
if xclip -o -selection clipboard -t TARGETS >/dev/null 2>&1; then
  fail "the clipboard still holds something after the program ended, with no clipboard manager running"
fi

# With a clipboard manager running, the copy outlives the program.
/usr/bin/python3 "$HERE/clipboard_manager.py" >"$WORK/manager.log" 2>&1 &
MANAGER=$!
trap 'kill $QPID $XCLIP $MANAGER 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q ready "$WORK/manager.log" && break; sleep 0.1; done
grep -q ready "$WORK/manager.log" || fail "the clipboard manager did not start: $(cat "$WORK/manager.log")"
launch_quilto "$WORK/pic.png"
id=$(wait_window "Quilto v2.0 - pic.png  [120×90]")
xdotool windowactivate --sync "$id" key ctrl+c
sleep 0.3
xdotool windowactivate --sync "$id" key ctrl+q
for _ in $(seq 80); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Ctrl+Q did not close the window"
QPID=
grep -q "^saved .*image/png" "$WORK/manager.log" || fail "the clipboard manager saved no PNG: $(cat "$WORK/manager.log")"
xclip -o -selection clipboard -t image/png >"$WORK/kept.png"
cmp -s <(rgb "$WORK/kept.png") <(rgb "$WORK/pic.png") ||
  fail "after the program ended, the clipboard does not hold the PNG it copied"
kill $MANAGER
xdotool mousemove 0 0
true
