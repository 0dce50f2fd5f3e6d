# Helpers for the end-to-end checks; sourced by each check_*.sh.

# Copies quilto into the check's folder, so that its settings file lands there.
install_quilto() {
  cp "$BUILD/app/quilto" "$WORK/quilto"
}

# Waits for a window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 id
  for _ in $(seq 100); do
    for id in $(xdotool search --name "Quilto" 2>/dev/null); do
      if [[ "$(xdotool getwindowname "$id")" == "$title" ]]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no window titled '$title'; windows: $(xdotool search --name Quilto getwindowname %@ 2>/dev/null)" >&2
  return 1
}

fail() {
  echo "  $*" >&2
  exit 1
}

# The absolute position of a window's client area: "X Y".
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Waits for a window whose title is exactly $1, of any program; prints its id.
wait_titled() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window titled '$1'" >&2
  return 1
}

# The number of popups shown (menus, lists, completions): the windows of
# quilto that are mapped straight on the root, outside any frame.
shown_popups() {
  local n=0 w
  for w in $(xwininfo -root -children 2>/dev/null | awk '/"quilto": \("quilto"/ {print $1}'); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && n=$((n + 1))
  done
  echo "$n"
}
