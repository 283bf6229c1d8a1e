#!/usr/bin/env bash
# The page against the native tool: a 4000 x 3000 photograph converted to
# 120 columns and in half blocks at its own width, by the page's worker in
# headless Chromium (web/page_bench.js) and natively on one thread from the
# same pixels in memory (bench/page_peer.cpp). Builds the web preset when
# it is missing. Prints both sides' best times and the page's ratio to the
# native's.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/web/build.ninja ]; then cmake --preset web >/dev/null; fi
cmake --build --preset web >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photograph where scikit-image's samples are installed (the docs group),
# else the page tests' pattern, at 4000 x 3000.
photo=/usr/lib/python3/dist-packages/skimage/data/astronaut.png
if [ -f "$photo" ]; then
  /usr/bin/convert "$photo" -resize '4000x3000!' -quality 90 "$work/photo.jpg"
else
  node -e "const t = require('./web/test_pictures.js'); const p = t.pattern(4000, 3000, false);
    process.stdout.write(Buffer.concat([Buffer.from('P6 4000 3000 255\n'), Buffer.from(p.rgba.filter((_, i) => i % 4 !== 3))]));" >"$work/photo.ppm"
  cjpeg -quality 90 -outfile "$work/photo.jpg" "$work/photo.ppm"
fi
native=$(build/native/bin/page_peer "$work/photo.jpg")
page=$(node web/page_bench.js build/web/tessark.html "$work/photo.jpg")
echo "$native"
echo "$page"
# The SIMD of each: the page is built with -msimd128 (the compiler's own
# vectors; core/'s hand-written paths are x86's), the native tool with its
# SSSE3 and AVX2 paths where the processor has them.
times() { sed -n 's/^  [^:]*: \([0-9.]*\) s.*/\1/p'; }
paste <(times <<<"$native") <(times <<<"$page") |
  awk 'BEGIN { split("120 columns|half blocks at its own width", n, "|") }
       { printf "  page / native, %s: %.2f\n", n[NR], $2 / $1 }'
