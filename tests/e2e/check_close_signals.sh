# SIGTERM (a logout, kill) and SIGHUP (the terminal gone) close the real
# window as Exit does: the settings file is written and quilto exits 0, also
# while the Save dialog is open, which is then cancelled and saves nothing.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics"
python3 "$HERE/pictures.py" bmp "$WORK/pics/a.bmp" 20 10
cd "$WORK"

# Sends signal $1 to quilto and waits for it to end; fails unless it exits 0.
end_with() {
  kill -"$1" "$QPID"
  for _ in $(seq 50); do kill -0 "$QPID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$QPID" 2>/dev/null && fail "SIG$1 did not end quilto"
  local status=0
  wait "$QPID" || status=$?
  [[ $status -eq 0 ]] || fail "quilto ended by SIG$1 with status $status, not by its close"
}

for signal in TERM HUP; do
  rm -f quilto.ini
  open_quilto "Quilto v2.0"
  end_with "$signal"
  grep -qx 'SelfWidth=800' quilto.ini && grep -qx 'Brush=3' quilto.ini ||
    fail "SIG$signal closed the window without writing the settings: $(cat quilto.ini 2>/dev/null)"
done

rm -f quilto.ini
open_quilto "Quilto v2.0 - a.bmp  [20×10]" "$WORK/pics/a.bmp"
read -r X Y < <(client_origin "$id")
xdotool mousemove $((X + 70)) $((Y + 12)) click 1
wait_titled "Save As" >/dev/null || fail "the Save dialog did not open"
end_with TERM
grep -qx 'Brush=3' quilto.ini || fail "SIGTERM with the Save dialog open wrote no settings"
[[ $(ls "$WORK/pics") == a.bmp ]] || fail "the cancelled dialog saved something: $(ls "$WORK/pics")"
true
