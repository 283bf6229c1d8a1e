#!/usr/bin/env bash
# A longer fuzz run of the BMP decoder than the test command's smoke run,
# in parallel, over a corpus kept in the build tree between runs.
#   fuzz/run.sh [build-dir] [seconds] [processes]
# defaults: build/sanitize, 3600 s, all cores. Build the target first
# (cmake --build --preset sanitize). Crashing inputs land in
# <build-dir>/fuzz/bmp_decoder_long/artifacts/; the last status line ("#N")
# is the number of inputs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build/sanitize}
seconds=${2:-3600}
processes=${3:-$(nproc)}
work="$build/fuzz/bmp_decoder_long"
suite=${TESSARK_BMPSUITE:-$root/../shared/bmpsuite}
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
"$build/bin/bmp_fuzz_seeds" "$work/seeds"
if [ -d "$suite/g" ]; then
  for set in g q b; do
    for f in "$suite/$set"/*.bmp; do cp "$f" "$work/seeds/suite-$set-$(basename "$f")"; done
  done
fi
exec "$build/bin/bmp_decoder_fuzz" -fork="$processes" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds"
