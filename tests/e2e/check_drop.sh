# A real drag and drop from another program onto the window. The drag source
# sends its text/uri-list bytes as given, as file managers and archive tools
# do: a name that is not UTF-8 (GBK bytes, behind a comment line), a URL
# naming localhost, one naming this host, and a camera's IMG_0001.JPG. Each
# must open the dropped picture, which the caption's size tells. Then picture
# data without a local file, as a web browser and an image viewer drag it:
# taken as a paste, named 剪贴板, with no folder for the folder keys.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
DRAGSOURCE="$BUILD/tests/e2e/dragsource/dragsource"
pics="$WORK/pics"
mkdir "$pics"
gbk=$'\xD5\xD5\xC6\xAC.png'
make_picture() { # NAME WIDTH HEIGHT, in the type its ending names
  python3 "$HERE/pictures.py" bmp "$WORK/made.bmp" "$2" "$3"
  "$BUILD/cli/quilto-cli" convert "$WORK/made.bmp" "$pics/$1" >/dev/null
}
make_picture "$gbk" 23 17
make_picture local.bmp 31 7
make_picture host.gif 37 11
make_picture IMG_0001.JPG 41 9
dir=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$pics")
host=$(python3 -c 'import socket; print(socket.gethostname())')

cd "$WORK"
open_quilto "Quilto v2.0"
SPID=""
trap 'kill $QPID $SPID 2>/dev/null || true' EXIT

# Waits for the drag source's window; prints its id.
wait_source() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name '^drag source$' 2>/dev/null | head -1) && [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Drags the text/uri-list $1 (and the TYPE FILE pairs after it) from the drag source to the middle of the window
# and drops it there, as a hand does: press, a few moves, release. The source
# stays until the caption has been checked, since the window fetches the data
# after the drop; SPID is its process.
drag_and_drop() {
  timeout 60 "$DRAGSOURCE" "$@" >"$WORK/dragsource.log" 2>&1 &
  SPID=$!
  local src sx sy qx qy fx fy tx ty i
  src=$(wait_source) || fail "the drag source did not show"
  xdotool windowmove --sync "$src" 1100 40
  read -r sx sy < <(client_origin "$src")
  read -r qx qy < <(client_origin "$id")
  fx=$((sx + 80)) fy=$((sy + 60)) tx=$((qx + 400)) ty=$((qy + 300))
  xdotool mousemove --sync "$fx" "$fy"
  sleep 0.2
  xdotool mousedown 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --sync $((fx + (tx - fx) * i / 8)) $((fy + (ty - fy) * i / 8))
    sleep 0.1
  done
  xdotool mousemove --sync $((tx + 5)) $((ty + 5))
  sleep 0.3
  xdotool mouseup 1
  for _ in $(seq 50); do grep -q "drop action" "$WORK/dragsource.log" && break; sleep 0.1; done
  grep -q "drop action 1" "$WORK/dragsource.log" || fail "the window did not take the drop: $(cat "$WORK/dragsource.log")"
}

end_source() {
  kill "$SPID" 2>/dev/null || true
  wait "$SPID" 2>/dev/null || true
}

# Waits until the window's caption starts with $1 and ends with $2.
wait_caption() {
  local caption
  for _ in $(seq 50); do
    caption=$(xdotool getwindowname "$id")
    [[ $caption == "$1"*"$2" ]] && return 0
    sleep 0.1
  done
  import -window root "$WORK/failed.png" 2>/dev/null || true
  fail "caption '$caption' ($(xprop -id "$id" _NET_WM_NAME)), wanted '$1…$2'"
}

drag_and_drop "# from an archive made on a Chinese system"$'\r\n'"file://$dir/%D5%D5%C6%AC.png"$'\r\n'
# The name is not UTF-8, so the caption shows it with replacement characters.
wait_caption "Quilto v2.0 - " ".png  [23×17]"
end_source
drag_and_drop "file://localhost$dir/local.bmp"$'\r\n'
wait_caption "Quilto v2.0 - local.bmp  [31×7]" ""
end_source
drag_and_drop "file://$host$dir/host.gif"$'\r\n'
wait_caption "Quilto v2.0 - host.gif  [37×11]" ""
end_source
drag_and_drop "file://$dir/IMG_0001.JPG"$'\r\n'
wait_caption "Quilto v2.0 - IMG_0001.JPG  [41×9]" ""
end_source
python3 "$HERE/pictures.py" bmp "$WORK/made.bmp" 29 13
"$BUILD/cli/quilto-cli" convert "$WORK/made.bmp" "$WORK/web.png" >/dev/null
drag_and_drop "https://example.com/photo.png"$'\r\n' image/png "$WORK/web.png"
wait_caption "Quilto v2.0 - 剪贴板  [29×13]" ""
end_source
xdotool windowactivate --sync "$id" key Left
sleep 0.4
[[ "$(xdotool getwindowname "$id")" == "Quilto v2.0 - 剪贴板  [29×13]" ]] ||
  fail "a folder key stepped after a drop of picture data: $(xdotool getwindowname "$id")"
python3 "$HERE/pictures.py" bmp "$WORK/made.bmp" 19 21
"$BUILD/cli/quilto-cli" convert "$WORK/made.bmp" "$WORK/viewer.jpg" >/dev/null
drag_and_drop "" image/jpeg "$WORK/viewer.jpg"
wait_caption "Quilto v2.0 - 剪贴板  [19×21]" ""
end_source
