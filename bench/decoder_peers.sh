#!/usr/bin/env bash
# Times tessark converting a JPEG, a PNG and a WebP of the same picture
# against each codec's own command-line decoder writing it to a file
# (djpeg, netpbm's pngtopnm, dwebp), side by side in one run: interleaved
# rounds, each in a new random order, and for each pair the median and the
# spread (least to most) of the per-round ratio tessark / decoder, so that
# a noisy, shared machine moves both sides alike. Also gives tessark's peak
# resident memory for each. The decoders come from scripts/install-deps.sh.
#
# Environment: TESSARK_BUILD (default build/native), TESSARK_DECODE_SIZE
# (4000), TESSARK_DECODE_ROUNDS (7).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSARK_BUILD:-$root/build/native}"
size="${TESSARK_DECODE_SIZE:-4000}"
rounds="${TESSARK_DECODE_ROUNDS:-7}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset native -B "$build" -S "$root" >/dev/null
fi
cmake --build "$build" --target tessark tessark_make_bmp >/dev/null
tessark="$build/bin/tessark"

work="$(mktemp -d "${TMPDIR:-/tmp}/tessark-decode-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One picture in each format, from our own generator's bitmap.
"$build/bin/tessark_make_bmp" "$size" "$size" in.bmp
bmptopnm in.bmp >in.ppm 2>/dev/null
cjpeg -quality 90 -outfile in.jpg in.ppm
cjpeg -quality 90 -progressive -outfile in-progressive.jpg in.ppm
pnmtopng in.ppm >in.png 2>/dev/null
cwebp -quiet -q 90 in.png -o in.webp
rm -f in.bmp in.ppm
cat in.* >/dev/null  # into the page cache for every tool alike

# The pairs: name, tessark's input, the decoder's command.
pairs=(
  "JPEG|in.jpg|djpeg -outfile out.ppm in.jpg"
  "JPEG progressive|in-progressive.jpg|djpeg -outfile out.ppm in-progressive.jpg"
  "PNG|in.png|pngtopnm in.png >out.ppm"
  "WebP|in.webp|dwebp -quiet in.webp -ppm -o out.ppm"
)

now_ns() { date +%s%N; }
# time_us COMMAND: wall time of one run in microseconds.
time_us() {
  rm -f out.ppm out.txt
  local start
  start=$(now_ns)
  bash -c "$1" >/dev/null 2>&1
  echo $((($(now_ns) - start) / 1000))
}

: >ratios.tsv
for ((round = 1; round <= rounds; round++)); do
  for i in $(seq 0 $((${#pairs[@]} - 1)) | shuf); do
    IFS='|' read -r name input decoder <<<"${pairs[$i]}"
    # Within a pair the order alternates too.
    if ((round % 2)); then
      t=$(time_us "$tessark -o out.txt $input")
      d=$(time_us "$decoder")
    else
      d=$(time_us "$decoder")
      t=$(time_us "$tessark -o out.txt $input")
    fi
    printf '%s\t%s\t%s\n' "$name" "$t" "$d" >>ratios.tsv
  done
done

printf '%s x %s pixels, %s rounds; tessark writes the text, the decoder a PPM file\n' \
  "$size" "$size" "$rounds"
printf '%-18s %10s %10s %8s %15s %12s\n' "format" "tessark" "decoder" "ratio" "least-most" "tessark RSS"
for pair in "${pairs[@]}"; do
  IFS='|' read -r name input decoder <<<"$pair"
  rss=$(/usr/bin/time -f %M "$tessark" -o out.txt "$input" 2>&1 >/dev/null | tail -n 1)
  awk -F'\t' -v name="$name" -v rss="$rss" '
    $1 == name { n++; t[n] = $2; d[n] = $3; r[n] = $2 / $3 }
    function median(a, n,   i, j, x, b) {
      for (i = 1; i <= n; i++) b[i] = a[i]
      for (i = 2; i <= n; i++) { x = b[i]; for (j = i - 1; j > 0 && b[j] > x; j--) b[j + 1] = b[j]; b[j + 1] = x }
      return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
    }
    END {
      lo = hi = r[1]
      for (i = 2; i <= n; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
      printf "%-18s %8.0f ms %8.0f ms %7.2fx %7.2f-%-7.2f %9.1f MB\n", name, median(t, n) / 1000,
        median(d, n) / 1000, median(r, n), lo, hi, rss / 1024
    }' ratios.tsv
done
