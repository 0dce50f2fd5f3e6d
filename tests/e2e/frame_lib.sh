# Helpers of the window-frame checks, sourced after lib.sh. These checks run
# window managers of their own, so each starts an X server of its own and
# leaves the one of run.sh (and its openbox) alone.

OWN_PIDS=()
stop_own() {
  local p
  for p in "${OWN_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${OWN_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}

# Starts Xvfb, 1280 x 800, and exports DISPLAY. The server picks a free
# display itself (-displayfd), so checks that run side by side never share
# one; it must not reset when its last client leaves, between two starts.
start_own_xvfb() {
  local n=""
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$WORK/xvfb.display" 2>"$WORK/xvfb.log" &
  OWN_PIDS+=($!)
  for _ in $(seq 100); do
    n=$(head -n 1 "$WORK/xvfb.display" 2>/dev/null || true)
    [[ -n "$n" ]] && break
    sleep 0.1
  done
  [[ -n "$n" ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=:$n
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "no X server on $DISPLAY"
}

# Waits until the window is viewable. A slowed openbox that is still
# starting can leave a map request unserved, asleep on its connection, until
# some other event reaches it (xev's window waits the same way): a desktop
# makes such events all the time, an idle Xvfb does not. After WAKE_AFTER
# polls (20: 2 s) unmapped, a property change on the root window wakes it,
# twice a second. Prints how often it had to.
wait_viewable() {
  local pokes=0 i
  for i in $(seq $((${WAKE_AFTER:-20} + 80))); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && break
    if ((i > ${WAKE_AFTER:-20})); then
      pokes=$((pokes + 1))
      xprop -root -f _QUILTO_E2E_WAKE 32c -set _QUILTO_E2E_WAKE "$pokes"
      sleep 0.4
    fi
    sleep 0.1
  done
  echo "$pokes"
}

# The minimum client size the program asks for: "WIDTH HEIGHT".
minimum_size() {
  xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}

# The outer rectangle and the outer minimum, frame included:
# "X Y WIDTH HEIGHT MINWIDTH MINHEIGHT", empty while the frame is unknown.
outer_geometry() {
  local x y w h l r t b mw mh
  read -r l r t b < <(frame_extents "$1") || return 0
  [[ -n "$b" ]] || return 0
  read -r x y w h < <(client_rect "$1")
  read -r mw mh < <(minimum_size "$1") || true
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) $((${mw:-0} + l + r)) $((${mh:-0} + t + b))"
}

# Waits until the outer geometry has stayed the same for STABLE_POLLS polls
# 0.1 s apart (6 unless set); prints it, or nothing after 20 s.
settled_outer() {
  local last="" now same=0
  for _ in $(seq 200); do
    now=$(outer_geometry "$1")
    if [[ -n "$now" && "$now" == "$last" ]]; then
      same=$((same + 1))
      ((same >= ${STABLE_POLLS:-6})) && { echo "$now"; return 0; }
    else
      same=0
    fi
    last=$now
    sleep 0.1
  done
}

# Closes window $1 with Alt+F4, the window manager's key for it, and waits
# for process $2 to end; up to three tries, a slowed openbox woken between
# them (see wait_viewable). Fails when the process is still there.
close_by_window_manager() {
  local try
  for try in 1 2 3; do
    timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    timeout 10 xdotool key alt+F4 || true
    for _ in $(seq 50); do
      kill -0 "$2" 2>/dev/null || return 0
      sleep 0.1
    done
    xprop -root -f _QUILTO_E2E_WAKE 32c -set _QUILTO_E2E_WAKE "$try"
  done
  return 1
}

# The value of KEY in the settings file beside quilto.
ini_value() {
  sed -n "s/^$1=//p" "$WORK/quilto.ini" 2>/dev/null | tr -d '\r'
}
