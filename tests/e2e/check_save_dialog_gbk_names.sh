# Two pictures whose names are GBK bytes, as an old archive unpacks them, in
# the folder quilto starts in (so the Save dialog opens there). The dialog
# shows both suggestions alike, as "m_" and four U+FFFD; Enter on each as
# shown writes "m_" and the picture's own bytes: two files, each holding its
# own picture, none under the text shown.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
a=$'\xC4\xE3\xBA\xC3' b=$'\xCA\xC0\xBD\xE7' # 你好 and 世界 in GBK
shown=$'\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD'
python3 "$HERE/pictures.py" bmp "$WORK/$a.bmp" 64 48
python3 "$HERE/pictures.py" bmp "$WORK/$b.bmp" 40 30
cd "$WORK"
open_quilto "Quilto v2.0 - $shown.bmp  [64×48]" "$a.bmp"
read -r X Y < <(client_origin "$id")

save_as_shown() {
  local target=$1 dialog
  xdotool mousemove $((X + 70)) $((Y + 12)) click 1
  dialog=$(wait_titled "Save As") || fail "the Save dialog did not open"
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 50); do [[ -s $target ]] && break; sleep 0.1; done
  [[ -s $target ]] || fail "Enter on the suggestion wrote no $(printf %q "$target") ($(ls -b | tr "\n" " "))"
}

save_as_shown "m_$a.jpg"
# The folder key steps to the other picture of the two.
xdotool windowactivate --sync "$id" key Right
wait_window "Quilto v2.0 - $shown.bmp  [40×30]" >/dev/null || fail "the folder key did not show the second picture"
save_as_shown "m_$b.jpg"

# A dab far outside covers nothing: the references are the pictures as loaded.
for name in "$a" "$b"; do
  "$BUILD/cli/quilto-cli" mosaic "$name.bmp" --cell 8 --dab -1000,-1000 --quiet -o "ref.jpg"
  cmp -s "m_$name.jpg" ref.jpg || fail "m_$(printf %q "$name").jpg does not hold its own picture"
done
[[ ! -e "m_$shown.jpg" ]] || fail "a file was written under the text the dialog showed"
kill -0 $QPID 2>/dev/null || fail "the window closed"
