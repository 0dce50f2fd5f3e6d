# The Debian package as CPack builds it from the build folder: unpacked into
# a scratch root with dpkg -x, it holds exactly the installed files under
# /usr, depends on the libraries' packages, on fonts-noto-cjk and on the
# text reader's English and Chinese language data, carries
# the manual page of quilto-cli's own --help, and its quilto shows a picture
# and, run as root from a folder it can write, keeps its settings in the
# user's configuration folder, not beside itself.
# (Installing it into the system with apt-get is left to CI, .ci/run.)
set -euo pipefail
source "$HERE/lib.sh"
ID=org.quilto.Quilto
cd "$WORK"
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -5 "$WORK/cpack.log")"
deb=$(ls "$WORK"/pkg/quilto_*_*.deb)
[[ $(basename "$deb") == "quilto_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb" ]] ||
  fail "unexpected package name $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for p in fonts-noto-cjk libqt6widgets6 libjpeg62-turbo libpng16-16 libgif7 libwebp7 libheif1 libtesseract5 \
  tesseract-ocr-eng tesseract-ocr-chi-sim; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done

dpkg -x "$deb" "$WORK/root"
(cd "$WORK/root" && find . -type f -o -type l | sort) >"$WORK/files"
expected=(./usr/bin/quilto ./usr/bin/quilto-cli ./usr/share/quilto/installed
  ./usr/share/applications/$ID.desktop ./usr/share/metainfo/$ID.metainfo.xml
  ./usr/share/doc/quilto/changelog.gz ./usr/share/doc/quilto/copyright
  ./usr/share/icons/hicolor/scalable/apps/$ID.svg
  ./usr/share/man/man1/quilto-cli.1.gz ./usr/share/man/man1/quilto.1.gz)
for size in 16 32 48 64 128 256; do expected+=("./usr/share/icons/hicolor/${size}x$size/apps/$ID.png"); done
printf '%s\n' "${expected[@]}" | sort >"$WORK/expected"
diff "$WORK/expected" "$WORK/files" >&2 || fail "the package's files differ from the list (< expected, > found)"

# Every line of quilto-cli's --help is in its manual page.
"$WORK/root/usr/bin/quilto-cli" --help | sed -n '2,$p' | grep . | sed 's/ *$//' >"$WORK/help"
zcat "$WORK/root/usr/share/man/man1/quilto-cli.1.gz" | sed 's/\\-/-/g; s/\\e/\\/g; s/^\\&//' >"$WORK/man"
grep -vxF -f "$WORK/man" "$WORK/help" >&2 && fail "lines of --help missing from the manual page"

python3 "$HERE/pictures.py" bmp "$WORK/pic.bmp" 20 10
mkdir "$WORK/home"
env -u XDG_CONFIG_HOME HOME="$WORK/home" "$WORK/root/usr/bin/quilto" "$WORK/pic.bmp" >"$WORK/quilto.log" 2>&1 &
QPID=$!
trap 'kill $QPID 2>/dev/null || true' EXIT
id=$(wait_window "Quilto v2.0 - pic.bmp  [20×10]") || fail "the packaged quilto showed no picture"
xdotool windowactivate --sync "$id" key Escape
for _ in $(seq 50); do kill -0 $QPID 2>/dev/null || break; sleep 0.1; done
kill -0 $QPID 2>/dev/null && fail "Escape did not close the packaged quilto"
[[ -f $WORK/home/.config/$ID/quilto.ini ]] || fail "the packaged quilto kept no settings in ~/.config/$ID"
[[ ! -e $WORK/root/usr/bin/quilto.ini ]] || fail "the packaged quilto wrote its settings into usr/bin"
true
