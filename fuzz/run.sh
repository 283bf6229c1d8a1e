#!/usr/bin/env bash
# A longer fuzz run of one target than the test command's smoke run, in
# parallel, over a corpus kept in the build tree between runs.
#   fuzz/run.sh [build-dir] [seconds] [processes] [target]
# defaults: build/sanitize, 3600 s, all cores, bmp_decoder (others:
# png_rows, jpeg_rows, gif_rows, webp_rows, tiff_rows, exif_orientation).
# Build the targets first (cmake --build --preset sanitize). Crashing inputs
# land in <build-dir>/fuzz/<target>_long/artifacts/; the last status line
# ("#N") is the number of inputs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build/sanitize}
seconds=${2:-3600}
processes=${3:-$(nproc)}
target=${4:-bmp_decoder}
work="$build/fuzz/${target}_long"
suite=${TESSARK_BMPSUITE:-$root/../shared/bmpsuite}
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
if [ "$target" = bmp_decoder ]; then
  "$build/bin/bmp_fuzz_seeds" "$work/seeds"
  if [ -d "$suite/g" ]; then
    for set in g q b; do
      for f in "$suite/$set"/*.bmp; do cp "$f" "$work/seeds/suite-$set-$(basename "$f")"; done
    done
  fi
else
  "$build/bin/codec_fuzz_seeds" "$work/seeds"
fi
exec "$build/bin/${target}_fuzz" -fork="$processes" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -malloc_limit_mb=2048 -artifact_prefix="$work/artifacts/" "$work/corpus" \
  "$work/seeds"
