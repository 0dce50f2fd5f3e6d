# Finding what to cover through the real window: a picture with an e-mail
# address, a phone number and a link in DejaVu Sans at 14 pixels, read by
# Ctrl+F: the cells of each item quilto-cli find prints are outlined on the
# screen, nothing painted. A click inside the phone number's cells turns it
# off (dashed); Enter covers the other two, Ctrl+Z takes both back at once,
# Ctrl+Y puts them back; the file saved through the Save dialog holds the
# bytes of quilto-cli mosaic with a --rect step for each box printed, less
# the one turned off. Last, a close while a reading runs ends the program.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics" "$WORK/out"
convert -size 360x110 xc:white -font DejaVu-Sans -pointsize 14 -fill black \
  -annotate +10+22 'Mail anna.berg@example.com now' -annotate +10+52 'Call +44 20 7946 0958 soon' \
  -annotate +10+82 'See www.example.org here' "$WORK/pics/text.png"
"$BUILD/cli/quilto-cli" find "$WORK/pics/text.png" >"$WORK/found.txt"
email=$(awk -F'\t' '$1 == "email" {print $2}' "$WORK/found.txt")
phone=$(awk -F'\t' '$1 == "phone" {print $2}' "$WORK/found.txt")
url=$(awk -F'\t' '$1 == "url" {print $2}' "$WORK/found.txt")
[[ -n $email && -n $phone && -n $url && $(wc -l <"$WORK/found.txt") -eq 3 ]] ||
  fail "quilto-cli find did not print the three items: $(cat "$WORK/found.txt")"
cd "$WORK"
caption="Quilto v2.0 - text.png  [360×110]"
start_quilto "$caption" "$WORK/pics/text.png"
rest() { xdotool mousemove $((X + 600)) $((Y + 400)); sleep 0.3; }
shot() { import -window root "$WORK/screen.png"; cp "$WORK/screen.png" "$WORK/$1.png"; }
rest
shot loaded
read -r px py < <(python3 "$HERE/pictures.py" locate "$WORK/screen.png" "$WORK/pics/text.png") ||
  fail "the picture is not on the screen"

# marked BOX:on|off...: the screen shows the picture with the cells of 8
# pixels that each box X,Y,W,H touches outlined, black on their border and
# white just inside for one that is on, black and white in runs of 4 along
# the border for one that is off; every other pixel is the picture's.
marked() {
  python3 - "$HERE" "$WORK/screen.png" "$WORK/pics/text.png" "$px" "$py" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pictures import screen_pixels
px, py = map(int, sys.argv[4:6])
pw, ph, pic = screen_pixels(sys.argv[3])
want = {}
for mark in sys.argv[6:]:
    box, state = mark.split(":")
    x, y, w, h = map(int, box.split(","))
    left, top = x // 8 * 8, y // 8 * 8
    right, bottom = min(-(-(x + w) // 8) * 8, pw), min(-(-(y + h) // 8) * 8, ph)
    for j in range(top, bottom):
        for i in range(left, right):
            ring = min(i - left, j - top, right - 1 - i, bottom - 1 - j)
            if state == "on" and ring <= 1:
                want[(i, j)] = (0, 0, 0) if ring == 0 else (255, 255, 255)
            elif state == "off" and ring == 0:
                run = (j - top) // 4 if i in (left, right - 1) else (i - left) // 4
                want[(i, j)] = (0, 0, 0) if run % 2 == 0 else (255, 255, 255)
sw, _, raw = screen_pixels(sys.argv[2])
differ = []
for j in range(ph):
    for i in range(pw):
        k = ((py + j) * sw + px + i) * 3
        shown = tuple(raw[k:k + 3])
        expected = want.get((i, j), tuple(pic[(j * pw + i) * 3:(j * pw + i) * 3 + 3]))
        if shown != expected:
            differ.append((i, j, shown, expected))
if differ:
    print(f"{len(differ)} pixels differ, first {differ[:5]}")
    sys.exit(1)
PY
}

xdotool key ctrl+f
for _ in $(seq 100); do
  sleep 0.2
  shot found
  marked "$email:on" "$phone:on" "$url:on" >/dev/null && break
done
marked "$email:on" "$phone:on" "$url:on" || fail "Ctrl+F did not outline the cells of the three items"

IFS=, read -r x y w h <<<"$phone"
xdotool mousemove $((px + x + w / 2)) $((py + y + h / 2)) click 1
rest
shot one-off
marked "$email:on" "$phone:off" "$url:on" || fail "the click did not turn the phone number off"

xdotool key Return
sleep 0.3
shot covered
"$BUILD/cli/quilto-cli" mosaic "$WORK/pics/text.png" --cell 8 --rect "$email" --rect "$url" --quiet \
  -o "$WORK/ref.png"
python3 "$HERE/pictures.py" locate "$WORK/screen.png" "$WORK/ref.png" >/dev/null ||
  fail "Enter did not cover the address and the link"
xdotool key ctrl+z
sleep 0.3
shot undone
marked || fail "Ctrl+Z did not take the whole cover back"
xdotool key ctrl+y
sleep 0.3

saved=$(save covered)
"$BUILD/cli/quilto-cli" mosaic "$WORK/pics/text.png" --cell 8 --rect "$email" --rect "$url" --quiet \
  -o "$WORK/ref.${saved##*.}"
cmp -s "$WORK/out/$saved" "$WORK/ref.${saved##*.}" ||
  fail "the saved $saved differs from quilto-cli mosaic --rect $email --rect $url"
[[ "$(xdotool getwindowname "$id")" == "$caption" ]] || fail "the caption changed"

# A close right after Ctrl+F: the window goes and the program ends.
xdotool windowactivate --sync "$id" key ctrl+f key ctrl+q
for _ in $(seq 100); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
! kill -0 $QPID 2>/dev/null || fail "the program did not end after a close during a reading"
