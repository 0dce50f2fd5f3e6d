#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   ./make.sh run [PICTURE]   install what is missing, build, start quilto
#   ./make.sh test            install what is missing, build, run every test
#   ./make.sh build           install what is missing, build only
#   ./make.sh install [PREFIX] build, install into PREFIX (default ~/.local)
#   ./make.sh package         build the Debian package quilto_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxcb1-dev libjpeg62-turbo-dev libpng-dev
  libgif-dev libwebp-dev libheif-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-chi-sim zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk fonts-dejavu-core
  xvfb openbox xdotool xclip python3-xlib imagemagick x11-utils libjpeg-turbo-progs python3 weston qt6-wayland
  x11-xserver-utils
  qt6-translations-l10n dpkg-dev file libglib2.0-bin xdg-utils desktop-file-utils)
BUILD=${QUILTO_BUILD_DIR:-build}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

build() {
  install_missing
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUILTO_CMAKE_ARGS:-} >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
}

case "${1:-}" in
  run)
    shift
    build
    exec "$BUILD/app/quilto" "$@"
    ;;
  test)
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
    tests/run_unprivileged.sh "$BUILD"
    tests/e2e/run.sh "$BUILD"
    ;;
  build)
    build
    ;;
  install)
    prefix=${2:-$HOME/.local}
    # A relative prefix is taken from where make.sh was started.
    [[ $prefix == /* ]] || prefix=$OLDPWD/$prefix
    build
    cmake --install "$BUILD" --prefix "$prefix"
    # The menu and "Open with" learn of the entry.
    if command -v update-desktop-database >/dev/null; then
      update-desktop-database -q "$prefix/share/applications" || true
    fi
    ;;
  package)
    build
    (cd "$BUILD" && cpack -G DEB)
    ls "$BUILD"/quilto_*.deb
    ;;
  *)
    echo "usage: ./make.sh run [PICTURE] | test | build | install [PREFIX] | package" >&2
    exit 2
    ;;
esac
