#!/usr/bin/env bash
# quilto-cli side by side with the reference tools on one 6000 x 4000 picture.
#   bench/compare.sh [BUILD_DIR]
# Builds quilto-cli in Release (default build-release), makes the picture once
# in a temporary folder, times every command with /usr/bin/time (best of 3
# runs by elapsed time) and prints ours, theirs, the ratio and our peak memory
# against the picture's 32-bit pixels (96 MB).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build-release}
WIDTH=6000
HEIGHT=4000
RUNS=3
PIXEL_BYTES=$((WIDTH * HEIGHT * 4))
MAGICK=/usr/bin/convert # the real ImageMagick, not a stand-in earlier on PATH

install_missing() {
  local missing=()
  for p in time libjpeg-turbo-progs netpbm imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "compare.sh: please install ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_cli() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILTO_GUI=OFF -DQUILTO_BENCH=OFF >/dev/null
  cmake --build "$BUILD" --target quilto-cli >/dev/null
  CLI=$(realpath "$BUILD/cli/quilto-cli")
}

# Writes x.ppm and a 24-bit x.bmp: a smooth gradient plus noise of -16..15 per
# channel, so the compressors meet detail as in a photo.
make_picture() {
  cat >"$WORK/gen.cpp" <<'EOF'
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
int main(int argc, char** argv) {
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base[3] = {x * 230 / w, (x + y) * 230 / (w + h), y * 230 / h};
            for (int k = 0; k < 3; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const int v = base[k] + 12 + int(seed >> 27) - 16;
                rgb[(std::size_t(y) * w + x) * 3 + k] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    FILE* ppm = std::fopen("x.ppm", "wb");
    std::fprintf(ppm, "P6\n%d %d\n255\n", w, h);
    std::fwrite(rgb.data(), 1, rgb.size(), ppm);
    std::fclose(ppm);
    const std::uint32_t row = std::uint32_t(w) * 3, image = row * h; // 6000 * 3 needs no padding
    std::uint8_t header[54] = {'B', 'M'};
    auto put = [&](int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) header[at + i] = std::uint8_t(v >> 8 * i); };
    put(2, 54 + image); put(10, 54); put(14, 40); put(18, w); put(22, h);
    header[26] = 1; header[28] = 24; put(34, image);
    FILE* bmp = std::fopen("x.bmp", "wb");
    std::fwrite(header, 1, 54, bmp);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            for (int k = 2; k >= 0; --k)
                std::fputc(rgb[(std::size_t(y) * w + x) * 3 + k], bmp);
    std::fclose(bmp);
}
EOF
  g++ -O2 -o "$WORK/gen" "$WORK/gen.cpp"
  (cd "$WORK" && ./gen "$WIDTH" "$HEIGHT")
  cjpeg -quality 90 -outfile "$WORK/x.jpg" "$WORK/x.ppm"
  pnmtopng "$WORK/x.ppm" >"$WORK/x.png"
  # The 216-colour cube as a 36 x 6 palette picture for ImageMagick's -remap.
  {
    printf 'P3\n36 6\n255\n'
    for r in 0 51 102 153 204 255; do for g in 0 51 102 153 204 255; do for b in 0 51 102 153 204 255; do
      printf '%d %d %d\n' "$r" "$g" "$b"
    done; done; done
  } >"$WORK/cube.ppm"
  "$MAGICK" "$WORK/cube.ppm" "$WORK/cube.gif"
}

# best COMMAND...: runs it RUNS times in $WORK; prints "seconds peak_KB" of the
# fastest run.
best() {
  local best_s="" best_kb="" s kb
  for ((i = 0; i < RUNS; i++)); do
    (cd "$WORK" && /usr/bin/time -o "$WORK/time.txt" -f "%e %M" "$@" >/dev/null)
    read -r s kb <"$WORK/time.txt"
    if [[ -z $best_s ]] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$s
      best_kb=$kb
    fi
  done
  echo "$best_s $best_kb"
}

# row NAME TARGET THEIR_OUTPUT -- OURS... -- THEIRS...: one line of the table.
# Ours writes each file durably (flushed to the disk before it replaces the
# old one); the last column times theirs followed by sync of its output, the
# same guarantee.
row() {
  local name=$1 target=$2 output=$3
  shift 4
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local o t d
  o=$(best "${ours[@]}")
  t=$(best "${theirs[@]}")
  d=$(best sh -c '"$@" && sync "$0"' "$output" "${theirs[@]}")
  awk -v name="$name" -v target="$target" -v o="$o" -v t="$t" -v d="$d" -v px="$PIXEL_BYTES" 'BEGIN {
    split(o, a, " "); split(t, b, " "); split(d, c, " ");
    ratio = b[1] > 0 ? a[1] / b[1] : 0; synced = c[1] > 0 ? a[1] / c[1] : 0;
    printf "| %-22s | %7.2f | %7.2f | %5.2f | ≤%-5s | %7.0f | %5.2f | %7.2f | %5.2f |\n", name, a[1], b[1], ratio, target, a[2] * 1024 / 1e6, a[2] * 1024 / px, c[1], synced
  }'
}

install_missing
build_cli
WORK=$(mktemp -d)
# QUILTO_BENCH_KEEP=1 keeps the folder with the pictures for a closer look.
if [[ ${QUILTO_BENCH_KEEP:-} == 1 ]]; then
  echo "pictures in $WORK"
else
  trap 'rm -rf "$WORK"' EXIT
fi
make_picture

echo "quilto-cli $(git rev-parse --short HEAD 2>/dev/null || echo '?'), ${WIDTH}x${HEIGHT}, best of $RUNS, $(nproc) cores"
echo
echo "| row                    | ours s  | theirs s| ratio | target | ours MB | × px  | +sync s | ratio |"
echo "|------------------------|---------|---------|-------|--------|---------|-------|---------|-------|"
row "load JPEG vs djpeg" 1.1 d0.ppm -- "$CLI" info x.jpg -- djpeg -ppm -outfile d0.ppm x.jpg
row "load PNG vs pngtopnm" 1.1 d00.pnm -- "$CLI" info x.png -- sh -c 'pngtopnm x.png >d00.pnm'
row "decode JPEG vs djpeg" 1.1 d2.bmp -- "$CLI" convert x.jpg d1.bmp -- djpeg -bmp -outfile d2.bmp x.jpg
row "decode PNG vs pngtopnm" 1.1 d4.pnm -- "$CLI" convert x.png d3.bmp -- sh -c 'pngtopnm x.png >d4.pnm'
row "encode PNG vs IM" 1.0 out2.png -- "$CLI" convert x.bmp out.png -- \
  "$MAGICK" x.bmp -define png:compression-level=7 -define png:compression-filter=1 out2.png
row "encode JPEG vs cjpeg" 1.1 out2.jpg -- "$CLI" convert x.bmp out.jpg --quality 80 -- \
  cjpeg -dct float -quality 80 -baseline -outfile out2.jpg x.ppm
row "encode GIF vs IM" 1.0 out2.gif -- "$CLI" convert x.bmp out.gif -- "$MAGICK" x.bmp -dither None -remap cube.gif out2.gif
row "mosaic vs IM -scale" 1.0 m2.bmp -- "$CLI" mosaic x.bmp --rect 0,0,$WIDTH,$HEIGHT --cell 16 -o m.bmp -- \
  "$MAGICK" x.bmp -scale 6.25% -scale 1600% m2.bmp
echo
echo "ratio = ours / theirs (seconds); × px = our peak memory / the 32-bit pixels ($((PIXEL_BYTES / 1000000)) MB); mosaic target ≤2.5"
echo "+sync = theirs followed by sync of the file it wrote, the durability ours always pays; ratio = ours / that"
