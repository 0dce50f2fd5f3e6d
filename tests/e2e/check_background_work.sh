# Saves and copies of a 6000 x 4000 picture run in the background, quilto
# held to one processor so that they take long enough to be caught at it: a
# folder key is answered while the PNG chosen in the real Save dialog is
# still being written, and the file that lands is the one quilto-cli writes;
# another program's copy made while a Ctrl+C is encoded stays on the
# clipboard; Ctrl+Q during a save closes the window once the file is whole,
# settings written; a second close request ends quilto at once, the old file
# kept.
set -euo pipefail
source "$HERE/lib.sh"
install_quilto
mkdir "$WORK/pics" "$WORK/out"
python3 "$HERE/pictures.py" noisebmp "$WORK/pics/big.bmp" 6000 4000
python3 "$HERE/pictures.py" bmp "$WORK/pics/small.bmp" 20 10
"$BUILD/cli/quilto-cli" convert "$WORK/pics/big.bmp" "$WORK/ref.png"
cd "$WORK"
big="Quilto v2.0 - big.bmp  [6000×4000]"
small="Quilto v2.0 - small.bmp  [20×10]"
XCLIP=
trap 'kill $QPID $XCLIP 2>/dev/null || true' EXIT

# Types name $2 into the Save dialog after choosing PNG ($1 steps down the
# type list from where it opens), then Enter.
save_png() {
  xdotool windowactivate --sync "$id" key ctrl+s
  dialog=$(wait_titled "Save As") || fail "Ctrl+S did not open the Save dialog"
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool key Tab
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key alt+n ctrl+a
  xdotool type --delay 10 "$2"
  sleep 0.2
  xdotool key Return
}

# Waits up to $2 tenths of a second for quilto to end; its exit status.
ended() {
  for _ in $(seq "$1"); do kill -0 "$QPID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$QPID" 2>/dev/null && return 99
  local status=0
  wait "$QPID" || status=$?
  QPID=
  return $status
}

taskset -c 0 ./quilto "$WORK/pics/big.bmp" >"$WORK/quilto.log" 2>&1 &
QPID=$!
id=$(wait_window "$big")
save_png 2 "$WORK/out/m_big.png"
xdotool windowactivate --sync "$id" key Right
wait_window "$small" >/dev/null || fail "the folder key was not answered during the save"
[[ -e "$WORK/out/m_big.png" ]] && fail "the save ended before the folder key was answered: no test"
for _ in $(seq 300); do [[ -e "$WORK/out/m_big.png" ]] && break; sleep 0.1; done
cmp -s "$WORK/out/m_big.png" "$WORK/ref.png" || fail "the PNG saved in the background is not quilto-cli's"

# Ctrl+C, then another program's copy before the encode ends.
xdotool windowactivate --sync "$id" key Left
wait_window "$big" >/dev/null || fail "the big picture did not come back"
xdotool windowactivate --sync "$id" key ctrl+c
printf 'theirs' | xclip -selection clipboard -i
sleep 0.1
kill -0 $QPID 2>/dev/null || fail "quilto ended"
# Time for the copy to end on one processor.
sleep 4
[[ "$(xclip -o -selection clipboard)" == theirs ]] ||
  fail "the late copy overwrote what another program copied: $(xclip -o -selection clipboard -t TARGETS)"

# Ctrl+Q during a save: the window waits for the file, then closes as Exit does.
rm -f quilto.ini
save_png 0 "$WORK/out/m_big2.png"
xdotool windowactivate --sync "$id" key ctrl+q
sleep 0.3
kill -0 $QPID 2>/dev/null || fail "Ctrl+Q did not wait for the save"
[[ -e "$WORK/out/m_big2.png" ]] && fail "the save ended before Ctrl+Q: no test"
status=0
ended 300 || status=$?
[[ $status -eq 0 ]] || fail "Ctrl+Q during a save ended quilto with status $status"
cmp -s "$WORK/out/m_big2.png" "$WORK/ref.png" || fail "the file saved before the close is not whole"
grep -qx 'Brush=3' quilto.ini || fail "the close after the save wrote no settings"

# A second close request while the close waits: quilto ends at once, and the
# old file stays as it was, with nothing beside it.
printf 'old' >"$WORK/out/m_big3.png"
taskset -c 0 ./quilto "$WORK/pics/big.bmp" >"$WORK/quilto.log" 2>&1 &
QPID=$!
id=$(wait_window "$big")
save_png 2 "$WORK/out/m_big3"
sleep 0.2
kill -TERM $QPID
sleep 0.3
kill -0 $QPID 2>/dev/null || fail "SIGTERM did not wait for the save"
xdotool windowactivate --sync "$id" key ctrl+q
status=0
ended 10 || status=$?
[[ $status -ne 99 ]] || fail "a second close request did not end quilto at once"
[[ $status -ne 0 ]] || fail "quilto ended at once with status 0"
[[ "$(cat "$WORK/out/m_big3.png")" == old ]] || fail "the old file did not stay as it was"
[[ $(ls -A "$WORK/out") == $'m_big.png\nm_big2.png\nm_big3.png' ]] || fail "files left beside it: $(ls -A "$WORK/out")"
true
