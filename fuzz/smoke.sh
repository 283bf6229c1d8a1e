#!/usr/bin/env bash
# Runs the BMP decoder's fuzz target for a bounded time over a corpus built
# in the build tree: seeds from the fixture writer, plus the public BMP
# suite when it is present. Used by CTest; see fuzz/README.md.
# Usage: smoke.sh <fuzzer> <seed-maker> <work-dir> <seconds> [suite-dir]
# (TESSARK_BMPSUITE, when set, names the suite instead.)
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4 suite=${TESSARK_BMPSUITE:-${5:-}}
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
"$seeds" "$work/seeds"
if [ -n "$suite" ] && [ -d "$suite" ]; then
  for set in g q b; do
    [ -d "$suite/$set" ] && for f in "$suite/$set"/*.bmp; do cp "$f" "$work/seeds/suite-$set-$(basename "$f")"; done
  done
  echo "seeded with the BMP suite from $suite"
else
  echo "BMP suite not found; seeded with our own fixtures only"
fi
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds"
