# Installed as a user installs it: `cmake --install` into a prefix, the
# desktop entry registered as the default for pictures, and each picture of
# a table opened the way a file manager's "Open with" does (gio open,
# xdg-open) shows in the window of the installed quilto, which keeps its
# settings in the user's configuration folder though it runs as root with a
# prefix it can write. Then, as the unprivileged user, from an unwritable
# install folder and without XDG_CONFIG_HOME: the settings an earlier
# version left beside the program are read while the user has none, a
# changed setting is kept in the user's configuration folder across two
# starts, and the file beside the program stays as it was. Under LANG=zh_CN.UTF-8 the Save dialog is Qt's, in Chinese; its
# screenshot is kept as save-dialog-zh_CN.png.
set -euo pipefail
source "$HERE/lib.sh"
ID=org.quilto.Quilto
cd "$WORK"

# The unprivileged user (nobody, when run as root) must reach the prefix, so
# it lives in a folder of its own that everyone may enter.
SCRATCH=$(mktemp -d /tmp/quilto-install.XXXXXX)
chmod 755 "$SCRATCH"
QPID=
cleanup() {
  [[ -n $QPID ]] && kill "$QPID" 2>/dev/null
  chmod -R u+w "$SCRATCH"
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
PREFIX=$SCRATCH/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log"
for f in bin/quilto bin/quilto-cli share/quilto/installed share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
  share/icons/hicolor/scalable/apps/$ID.svg share/man/man1/quilto.1.gz share/man/man1/quilto-cli.1.gz; do
  [[ -f $PREFIX/$f ]] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  [[ $(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/${size}x$size/apps/$ID.png") == "${size}x$size" ]] ||
    fail "no ${size}x$size icon"
done

# The session of a user who has just installed it: the prefix on the paths,
# a configuration folder of its own, the entry made the default.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_DATA_DIRS=$PREFIX/share:/usr/share PATH=$PREFIX/bin:$PATH
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
update-desktop-database "$PREFIX/share/applications"
for type in image/webp image/avif image/heic image/heif; do
  grep -q "^$type=.*$ID.desktop" "$PREFIX/share/applications/mimeinfo.cache" ||
    fail "\"Open with\" does not offer the entry for $type"
done
xdg-mime default "$ID.desktop" image/bmp image/jpeg image/png image/gif
[[ $(xdg-mime query default image/png) == "$ID.desktop" ]] || fail "the entry is not the default for image/png"

mkdir "$WORK/pics"
python3 "$HERE/pictures.py" bmp "$WORK/source.bmp" 20 10
# opener | file name
cases=(
  "gio open|IMG_0001.JPG"
  "xdg-open|photo.jpeg"
  "gio open|plain.png"
  "xdg-open|moving.gif"
  "gio open|old picture.bmp"
  "xdg-open|照片.PNG"
)
for c in "${cases[@]}"; do
  opener=${c%%|*} name=${c#*|}
  quilto-cli convert "$WORK/source.bmp" "$WORK/pics/$name"
  $opener "$WORK/pics/$name" >"$WORK/open.log" 2>&1 &
  id=$(wait_window "Quilto v2.0 - $name  [20×10]") || fail "$opener $name: no window naming it ($(cat "$WORK/open.log"))"
  # Escape closes the window while a folder's pictures are listed.
  xdotool windowactivate --sync "$id" key Escape
  for _ in $(seq 50); do xdotool getwindowname "$id" >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool getwindowname "$id" >/dev/null 2>&1 && fail "$opener $name: Escape did not close the window"
  wait || true
done
# The installed program ran (quilto from the build folder keeps its settings
# beside itself) and wrote nothing into its own folder.
[[ -f $XDG_CONFIG_HOME/$ID/quilto.ini ]] || fail "the window that opened was not the installed quilto"
[[ ! -e $PREFIX/bin/quilto.ini ]] || fail "the installed quilto wrote its settings beside itself"

# What an earlier version kept beside the program.
printf '[Option]\nBrush=6\n' >"$PREFIX/bin/quilto.ini"

# Started from an install folder it cannot write, with no XDG_CONFIG_HOME.
chmod -R a-w "$PREFIX"
USER_HOME=$SCRATCH/home
mkdir "$USER_HOME"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody "$USER_HOME"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
INI=$USER_HOME/.config/$ID/quilto.ini
# Starts the installed quilto, one click on the brush spinner's up arrow,
# then the Exit button.
brush_up_and_exit() {
  env -i DISPLAY="$DISPLAY" HOME="$USER_HOME" PATH=/usr/bin:/bin "${as_user[@]}" "$PREFIX/bin/quilto" \
    >"$WORK/quilto.log" 2>&1 &
  QPID=$!
  local id
  id=$(wait_window "Quilto v2.0")
  sleep 0.5
  read -r X Y < <(client_origin "$id")
  xdotool mousemove $((X + 280)) $((Y + 7)) click 1 sleep 0.2
  xdotool mousemove $((X + 180)) $((Y + 12)) click 1
  for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
  kill -0 $QPID 2>/dev/null && fail "the Exit button did not close the window"
  QPID=
}
brush_up_and_exit
grep -qx 'Brush=7' "$INI" 2>/dev/null || fail "the first close kept no Brush=7 in $INI: $(cat "$INI" 2>&1)"
[[ $(stat -c %a "$USER_HOME/.config/$ID") == 700 ]] || fail "the settings folder is not private"
brush_up_and_exit
grep -qx 'Brush=8' "$INI" || fail "the second start did not begin at the kept brush size: $(cat "$INI")"
[[ $(cat "$PREFIX/bin/quilto.ini") == $'[Option]\nBrush=6' ]] ||
  fail "the file beside the program changed: $(cat "$PREFIX/bin/quilto.ini")"

# The Save dialog under a Chinese locale: Qt's own texts in Chinese.
env LANG=zh_CN.UTF-8 LANGUAGE= LC_ALL= quilto "$WORK/pics/plain.png" >"$WORK/quilto.log" 2>&1 &
QPID=$!
id=$(wait_window "Quilto v2.0 - plain.png  [20×10]")
sleep 0.5
read -r X Y < <(client_origin "$id")
xdotool mousemove $((X + 70)) $((Y + 12)) click 1
# "另存为" (Save As); compared whole, as xdotool's patterns may not match
# UTF-8 under the C locale.
dialog=
for _ in $(seq 100); do
  for w in $(xdotool search --name . 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == "另存为" ]] && dialog=$w
  done
  [[ -n $dialog ]] && break
  sleep 0.1
done
[[ -n $dialog ]] || fail "no Save dialog titled in Chinese"
sleep 0.5
import -window root "$WORK/save-dialog-zh_CN.png"
xdotool windowactivate --sync "$dialog" key Escape
sleep 0.3
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
QPID=
