# Starts under a slow window manager, as at login: for each start a fresh
# openbox at nice 15, pinned to one CPU that a busy loop shares, and quilto
# started 0.5 to 1 s after it with no settings file. Each start must open
# with the outer size 800 x 600 centred on the screen and the outer minimum
# 470 x 320, and a close through the window manager (Alt+F4) must write that
# rectangle to the settings file.
#
# So slowed, openbox takes seconds to start; the starts therefore run in
# LANES (4) lanes side by side, each on an X server of its own, all their
# window managers on the one busy CPU. STARTS (100) sets how many in all.
set -euo pipefail
source "$HERE/lib.sh"
source "$HERE/frame_lib.sh"
STARTS=${STARTS:-100}
LANES=${LANES:-4}
# The last CPU this check may use.
CPU=$(awk '/^Cpus_allowed_list/ {n = split($2, c, /[-,]/); print c[n]}' /proc/self/status)
cd "$WORK"

# One start in the current lane; prints nothing when it passed, what went
# wrong otherwise.
one_start() {
  local openbox quilto id got delay pokes want=$1
  rm -f quilto.ini
  taskset -c "$CPU" nice -n 15 openbox >>openbox.log 2>&1 &
  openbox=$!
  delay=$((500 + RANDOM % 501))
  sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
  ./quilto >>quilto.log 2>&1 &
  quilto=$!
  if ! id=$(wait_window "Quilto v2.0" 2>/dev/null); then
    echo "no window"
  else
    pokes=$(wait_viewable "$id")
    ((pokes == 0)) || echo "$pokes" >>woken
    got=$(settled_outer "$id")
    [[ "$got" == "$want" ]] || echo "outer x y w h, minimum w h: '$got', want '$want' (started ${delay} ms after openbox)"
    close_by_window_manager "$id" "$quilto" || echo "Alt+F4 did not close the window"
  fi
  kill "$quilto" 2>/dev/null || true
  wait "$quilto" 2>/dev/null || true
  got="$(ini_value SelfLeft) $(ini_value SelfTop) $(ini_value SelfWidth) $(ini_value SelfHeight)"
  [[ "$got" == "${want% * *}" ]] || echo "saved left top width height: '$got', want '${want% * *}'"
  kill "$openbox" 2>/dev/null || true
  wait "$openbox" 2>/dev/null || true
}

# Runs $2 starts in lane $1, in a folder of its own with its own quilto (and
# so its own settings file); one line per start in its results file.
lane() {
  WORK="$WORK/lane$1"
  mkdir -p "$WORK"
  cd "$WORK"
  install_quilto
  trap stop_own EXIT
  trap 'exit 1' TERM
  start_own_xvfb
  local sw sh want problems
  read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
  want="$(((sw - 800) / 2)) $(((sh - 600) / 2)) 800 600 470 320"
  for _ in $(seq "$2"); do
    problems=$(one_start "$want")
    echo "${problems:-passed}" | tr '\n' ';' >>results
    echo >>results
  done
}

taskset -c "$CPU" sh -c 'while :; do :; done' &
OWN_PIDS=($!)
LANE_PIDS=()
trap 'kill "${LANE_PIDS[@]}" 2>/dev/null || true; wait; stop_own' EXIT
for l in $(seq "$LANES"); do
  lane "$l" $(((STARTS + LANES - l) / LANES)) &
  LANE_PIDS+=($!)
done
wait "${LANE_PIDS[@]}" || true
LANE_PIDS=()
passed=$(cat lane*/results | grep -c '^passed;$' || true)
woken=$(cat lane*/woken 2>/dev/null | wc -l || true)
grep -v '^passed;$' lane*/results | sed 's/^/  /' >&2 || true
echo "  $passed of $STARTS starts under a slow window manager passed (openbox woken for $woken of them)"
((passed == STARTS))
