# A Wayland session places windows itself and tells a client neither its
# position nor its frame. Under a headless weston the size rules still hold:
# 800 x 600 at first start, the minimum outer size, a fit that makes the
# picture area exactly the picture's size, with Qt's decorations and without
# any (no frame ever known); the position keys go back to the settings file
# as they were read; and nothing waits for a frame: every run ends at once.
set -euo pipefail
source "$HERE/lib.sh"
source "$HERE/weston_lib.sh"
install_quilto
cd "$WORK"
start_weston
trap 'kill $QPID 2>/dev/null || true; kill $WESTON_PID 2>/dev/null || true' EXIT
python3 "$HERE/pictures.py" bmp "$WORK/small.bmp" 200 120
python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 500 350

# Runs quilto on picture $1 until the picture shows, then ends it.
run_until_shown() {
  launch_quilto "$WORK/$1"
  at=$(wait_picture_on_output "$WORK/shot.png" "$WORK/$1") || fail "$1 is not shown (see shot.png)"
  end_quilto
}
expect_key() {
  grep -qx "$1" "$WORK/quilto.ini" || fail "$2: no $1 in quilto.ini: $(tr '\n' ' ' <"$WORK/quilto.ini")"
}

rm -f quilto.ini
run_until_shown small.bmp
for key in SelfWidth=800 SelfHeight=600 SelfTop=0 SelfLeft=0; do expect_key "$key" "first start"; done

printf '[FormPosition]\nSelfTop=77\nSelfLeft=55\nSelfWidth=300\nSelfHeight=200\n' >quilto.ini
run_until_shown small.bmp
for key in SelfWidth=470 SelfHeight=320 SelfTop=77 SelfLeft=55; do expect_key "$key" "below the minimum"; done

# The fitted picture area: the whole picture, and beside and below it the
# scroll box's border, neither its grey nor a scroll bar.
for decorations in qt none; do
  printf '[FormPosition]\nSelfTop=77\nSelfLeft=55\nSelfWidth=900\nSelfHeight=700\n[Option]\nAuto View=1\n' >quilto.ini
  if [[ $decorations == none ]]; then export QT_WAYLAND_DISABLE_WINDOWDECORATION=1; fi
  run_until_shown pic.bmp
  unset QT_WAYLAND_DISABLE_WINDOWDECORATION
  read -r x y <<<"$at"
  python3 - "$HERE" "$WORK/shot.png" "$x" "$y" 500 350 <<'PY' || fail "decorations $decorations: the picture area is not the picture's size"
import sys
sys.path.insert(0, sys.argv[1])
from pictures import screen_pixels
x, y, w, h = map(int, sys.argv[3:7])
sw, _, raw = screen_pixels(sys.argv[2])
at = lambda px, py: tuple(raw[(py * sw + px) * 3:(py * sw + px) * 3 + 3])
beside = [at(x + w, y + j) for j in range(h)] + [at(x + i, y + h) for i in range(w)]
# The border is one colour along each side; grey or a scroll bar differ.
sys.exit(1 if (123, 123, 123) in beside or len(set(beside)) > 2 else 0)
PY
  expect_key SelfTop=77 "decorations $decorations"
done
