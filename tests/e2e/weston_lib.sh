# Helpers for the checks of a Wayland session: a headless weston of the
# check's own, screenshots by weston-screenshooter. Sourced after lib.sh.

# Starts weston on a socket of its own, with the output size given ("W H",
# 1280 x 1024 when none), and makes it the session of the programs started
# after it; weston ends with the check.
start_weston() {
  local width=${1:-1280} height=${2:-1024}
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export WAYLAND_DISPLAY=quilto-check
  # weston serves the screenshooter only when started with --debug.
  weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 --socket="$WAYLAND_DISPLAY" \
    --width="$width" --height="$height" >"$WORK/weston.log" 2>&1 &
  WESTON_PID=$!
  for _ in $(seq 100); do
    [[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] && break
    sleep 0.1
  done
  [[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] || fail "weston did not start: $(tail -3 "$WORK/weston.log")"
  unset DISPLAY
  export QT_QPA_PLATFORM=wayland
}

# Writes the whole output to $1 (PNG).
wayland_screenshot() {
  local dir
  dir=$(mktemp -d "$WORK/shot.XXXX")
  (cd "$dir" && weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
  mv "$dir"/*.png "$1"
  rmdir "$dir"
}

# Waits until picture $2 (a BMP) is on the output whole, pixel for pixel;
# the last screenshot is $1. Prints "X Y" of the picture's top-left pixel.
wait_picture_on_output() {
  local shot=$1 bmp=$2 at
  for _ in $(seq 50); do
    wayland_screenshot "$shot"
    if at=$(python3 "$HERE/pictures.py" locate "$shot" "$bmp"); then
      echo "$at"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Ends quilto as the session does at logout (SIGTERM: it closes as Exit
# does and writes its settings), waiting at most five seconds.
end_quilto() {
  kill -TERM "$QPID"
  for _ in $(seq 50); do
    kill -0 "$QPID" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "quilto did not end within five seconds of SIGTERM"
}
