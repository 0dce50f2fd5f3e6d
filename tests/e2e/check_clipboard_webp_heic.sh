# Ctrl+V of a WebP, an AVIF and a HEIC picture that another program (xclip)
# holds under its own type, image/webp, image/avif or image/heic, each the
# only type on the clipboard: the window takes it at its size, and shows the
# lossless WebP pixel for pixel. The files are ImageMagick's (over libwebp and
# libheif), each of its own size so that each paste changes the title.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
cd "$WORK"
XCLIP=
QPID=
trap 'kill $QPID $XCLIP 2>/dev/null || true' EXIT
launch_quilto
id=$(wait_window "Quilto v2.0")
for c in "webp 120 90" "avif 100 80" "heic 80 60"; do
  read -r ending w h <<<"$c"
  python3 "$HERE/pictures.py" bmp "$WORK/$ending.bmp" "$w" "$h"
  convert "$WORK/$ending.bmp" -define webp:lossless=true "$WORK/pic.$ending"
  xclip -quiet -selection clipboard -t "image/$ending" -i "$WORK/pic.$ending" >"$WORK/xclip.log" 2>&1 &
  XCLIP=$!
  sleep 0.3
  xdotool windowactivate --sync "$id"
  sleep 0.3
  xdotool windowactivate --sync "$id" key ctrl+v
  wait_window "Quilto v2.0 - 剪贴板  [${w}×$h]" >/dev/null || fail "Ctrl+V did not take image/$ending"
  if [[ $ending == webp ]]; then
    read -r X Y < <(client_origin "$id")
    sleep 0.3
    import -window root "$WORK/screen.png"
    python3 "$HERE/pictures.py" find "$WORK/screen.png" "$WORK/webp.bmp" "$X" "$((Y + 25))" >/dev/null ||
      fail "the pasted WebP picture is not shown as it is"
  fi
  kill "$XCLIP" 2>/dev/null || true
  wait "$XCLIP" 2>/dev/null || true
  XCLIP=
done
