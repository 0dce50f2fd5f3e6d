# A Wayland session, as GNOME and KDE start one: under a headless weston,
# with Qt's Wayland plugin, a picture of each format is on the output pixel
# for pixel, as quilto decodes it (a Wayland backing store keeps the fourth
# byte of each pixel as alpha: a picture handed over with 0 there would be
# fully transparent).
set -euo pipefail
source "$HERE/lib.sh"
source "$HERE/weston_lib.sh"
install_quilto
cd "$WORK"
start_weston
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 240 160
for type in bmp png jpg gif; do
  [[ $type == bmp ]] || convert "$WORK/pic.bmp" "$WORK/pic.$type"
  # What the program decodes is what the output must show.
  "$BUILD/cli/quilto-cli" convert "$WORK/pic.$type" "$WORK/decoded-$type.bmp" >/dev/null
  launch_quilto "$WORK/pic.$type"
  trap 'kill $QPID 2>/dev/null || true; kill $WESTON_PID 2>/dev/null || true' EXIT
  at=$(wait_picture_on_output "$WORK/shot-$type.png" "$WORK/decoded-$type.bmp") ||
    fail "$type: the picture is not on the output pixel for pixel (see shot-$type.png)"
  end_quilto
done
