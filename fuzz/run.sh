#!/usr/bin/env bash
# Builds the six decoder fuzz targets with clang, warnings as errors, into
# build-fuzz/ and runs each for QUILTO_FUZZ_SECONDS (default 60) from its
# seed corpus plus the saved crashers of its format, all six at once. Exits non-zero on any
# crash, leak, timeout or out-of-memory, after copying each failing input to
# tests/data/crashers/ under a name whose ending picks the decoder that the
# replay test in decoder_tests runs it through.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-fuzz
SECONDS_EACH=${QUILTO_FUZZ_SECONDS:-60}
CRASHERS=tests/data/crashers
# Leaks inside the system's libraries that no check of ours can avoid (see
# tests/data/library-faults/) do not stop a fuzzer.
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan_library_faults.txt
declare -A ENDING=([bmp]=bmp [jpeg]=jpg [png]=png [gif]=gif [webp]=webp [heif]=heic)

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILTO_FUZZ=ON -DQUILTO_GUI=OFF -DQUILTO_BENCH=OFF -DQUILTO_WERROR=ON >/dev/null
cmake --build "$BUILD" --target fuzz_bmp fuzz_jpeg fuzz_png fuzz_gif fuzz_webp fuzz_heif fuzz_seeds

run_one() {
  local format=$1 corpus=$BUILD/corpus/$1 artifacts=$BUILD/artifacts/$1
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  # x265 leaks a few kilobytes per encoder; the seeds are not under test.
  ASAN_OPTIONS=detect_leaks=0 "$BUILD/fuzz/fuzz_seeds" "$format" "$corpus"
  shopt -s nullglob nocaseglob
  local saved=("$CRASHERS"/*."${ENDING[$format]}")
  ((${#saved[@]})) && cp "${saved[@]}" "$corpus/"
  # The targets leave the pixels of very large pictures to the replay test
  # (see FuzzDecoder.cpp); 60 s per input leaves room for six fuzzers
  # sharing two cores, and an input that loops without progress takes longer.
  "$BUILD/fuzz/fuzz_$format" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$BUILD/fuzz-$format.log" 2>&1
}

declare -A PIDS
for format in bmp jpeg png gif webp heif; do
  run_one "$format" &
  PIDS[$format]=$!
done

failed=0
for format in bmp jpeg png gif webp heif; do
  if wait "${PIDS[$format]}"; then
    echo "fuzz $format: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/fuzz-$format.log" |
      grep -o '[0-9]*$') runs)"
    continue
  fi
  failed=1
  echo "fuzz $format: FAILED; log in $BUILD/fuzz-$format.log" >&2
  tail -n 40 "$BUILD/fuzz-$format.log" >&2
  for input in "$BUILD/artifacts/$format"/{crash,leak,timeout,oom}-*; do
    [[ -f $input ]] || continue
    name="$format-$(basename "$input").${ENDING[$format]}"
    cp "$input" "$CRASHERS/$name"
    echo "fuzz $format: failing input saved as $CRASHERS/$name" >&2
  done
done
exit "$failed"
