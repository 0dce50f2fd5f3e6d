#!/usr/bin/env bash
# End-to-end checks: the real quilto under Xvfb with openbox, driven with
# xdotool, its screen read back with ImageMagick; the checks of a Wayland
# session (check_wayland_*) start a headless weston of their own.
#   tests/e2e/run.sh BUILD_DIR [CHECK]   (CHECK, e.g. check_scale: that one only)
set -euo pipefail
BUILD=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  if [[ -n "${KEEP_E2E:-}" ]]; then
    echo "kept $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

for n in $(seq 90 130); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { DISPLAY_NUMBER=$n; break; }
done
export DISPLAY=:$DISPLAY_NUMBER
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 1

failures=0
for check in "$HERE"/${2:-check_*}.sh; do
  name=$(basename "$check" .sh)
  mkdir -p "$WORK/$name"
  started=$SECONDS
  if BUILD="$BUILD" WORK="$WORK/$name" HERE="$HERE" bash "$check"; then
    echo "e2e $name: passed ($((SECONDS - started)) s)"
  else
    echo "e2e $name: FAILED ($((SECONDS - started)) s)"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
