#!/usr/bin/env bash
# Times tessark against the character-picture tools that Debian ships and
# against copying the input with cp, in one run, on 24-bit BMPs of 1000 x
# 1000, 4000 x 4000 and 10000 x 10000 pixels made by our own generator.
# Each tool is asked for one character per pixel as far as it allows; every
# run writes a new file (the old output is deleted first); the best of a few
# runs counts. Prints the table, writes it to docs/bench.md and draws
# docs/bench.svg.
#
# Environment: TESSARK_BUILD (default build/native), TESSARK_BENCH_SIZES
# ("1000 4000 10000"), TESSARK_BENCH_RUNS (3; 1 for the largest size),
# TESSARK_BENCH_TIMEOUT (seconds a peer may take, 300), TESSARK_BENCH_OUT
# (folder for bench.md and bench.svg, default docs/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSARK_BUILD:-$root/build/native}"
sizes="${TESSARK_BENCH_SIZES:-1000 4000 10000}"
runs="${TESSARK_BENCH_RUNS:-3}"
limit="${TESSARK_BENCH_TIMEOUT:-120}"
out_dir="${TESSARK_BENCH_OUT:-$root/docs}"

# The peers, installed from Debian when missing.
need=()
for p in imagemagick jp2a caca-utils chafa time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "peers: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset native -B "$build" -S "$root" >/dev/null
fi
cmake --build "$build" --target tessark tessark_make_bmp >/dev/null
tessark="$build/bin/tessark"
make_bmp="$build/bin/tessark_make_bmp"
# ImageMagick's own program, not any wrapper that may come first on PATH.
convert=/usr/bin/convert

# A peer may ask for more memory than the machine has (chafa takes 7 GB for
# 4000 x 4000): each runs with its address space capped at 3/4 of the
# machine's memory, so that it fails rather than waking the OOM killer.
mem_cap_kb=$(($(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) * 3 / 4))

work="$(mktemp -d "${TMPDIR:-/tmp}/tessark-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
results="$work/results.tsv"
: >"$results"

now_ns() { date +%s%N; }

# What starting a command through the measuring wrappers costs by itself,
# taken off every time below.
overhead=""
for _ in 1 2 3 4 5 6 7 8; do
  start=$(now_ns)
  (cd "$work" && ulimit -v "$mem_cap_kb" && timeout "$limit" /usr/bin/time -f %M -o "$work/rss" true >/dev/null 2>&1)
  t=$((($(now_ns) - start) / 1000))
  if [ -z "$overhead" ] || [ "$t" -lt "$overhead" ]; then overhead=$t; fi
done
echo "measuring overhead: $overhead us, subtracted" >&2

# measure SIZE TOOL OUTPUT COMMAND...: the best time of the runs, the
# largest peak resident memory, the output's size; "-" where it failed.
measure() {
  local size=$1 tool=$2 output=$3
  shift 3
  local n=$runs best="" rss=0 status=ok
  [ "$size" -ge 10000 ] && n=1
  local i
  for ((i = 0; i < n; i++)); do
    rm -f "$output"
    local start end
    start=$(now_ns)
    local rc=0
    (cd "$work" && ulimit -v "$mem_cap_kb" && timeout "$limit" /usr/bin/time -f %M -o "$work/rss" "$@" >"$work/stdout" 2>"$work/stderr") || rc=$?
    if [ "$rc" -ne 0 ]; then
      status=failed
      [ "$rc" -eq 124 ] && status=timeout
      [ "$status" = failed ] && sed -n 1p "$work/stderr" | cut -c1-160 | sed "s/^/    /" >&2
      break
    fi
    end=$(now_ns)
    local t=$(((end - start) / 1000 - overhead))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    local r
    r=$(tail -n 1 "$work/rss")
    [ "$r" -gt "$rss" ] && rss=$r
  done
  local bytes=0
  if [ "$output" = "$work/stdout" ]; then bytes=$(stat -c %s "$work/stdout"); elif [ -f "$output" ]; then bytes=$(stat -c %s "$output"); fi
  rm -f "$output" "$work/stdout"
  if [ "$status" != ok ]; then best=-; rss=-; fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$size" "$tool" "$best" "$rss" "$bytes" "$status" >>"$results"
  printf '  %-28s %s\n' "$tool" "$([ "$status" = ok ] && echo "$((best / 1000)) ms, $rss KB" || echo "$status")" >&2
}

for size in $sizes; do
  echo "== ${size} x ${size}" >&2
  in="$work/in.bmp"
  "$make_bmp" "$size" "$size" "$in"
  # jp2a reads no BMP: it gets the same picture as PNG, made beforehand.
  "$convert" "$in" "$work/in.png" 2>/dev/null || true
  cat "$in" "$work/in.png" >/dev/null 2>&1 || true  # into the page cache for every tool alike
  measure "$size" "tessark" "$work/in.txt" "$tessark" in.bmp
  measure "$size" "cp" "$work/copy.bmp" cp in.bmp copy.bmp
  measure "$size" "ImageMagick (grey bytes)" "$work/out.gray" "$convert" in.bmp -colorspace Gray -depth 8 gray:out.gray
  measure "$size" "jp2a" "$work/out.jp2a" jp2a --size="${size}x${size}" --output=out.jp2a in.png
  measure "$size" "img2txt (libcaca)" "$work/stdout" img2txt -W "$size" -H "$size" -f utf8 in.bmp
  measure "$size" "chafa" "$work/stdout" chafa --size="${size}x${size}" --stretch --symbols=ascii --colors=none -f symbols in.bmp
  rm -f "$in" "$work/in.png"
done

# The table: time per pixel, the ratio to tessark, and tessark against cp.
table="$work/bench.md"
awk -F'\t' '
  { size[NR] = $1; tool[NR] = $2; us[NR] = $3; rss[NR] = $4; bytes[NR] = $5; st[NR] = $6
    if ($2 == "tessark") { t_us[$1] = $3; t_bytes[$1] = $5 }
    if ($2 == "cp") cp_us[$1] = $3 }
  END {
    print "| picture | tool | exact picture | time | ns / pixel | time / tessark | peak RSS | RSS / output | output |"
    print "|---|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= NR; i++) {
      px = size[i] * size[i]
      exact = (tool[i] == "tessark" || tool[i] ~ /ImageMagick/) ? "yes" : (tool[i] == "cp" ? "(copy)" : "no, resamples")
      if (st[i] != "ok") {
        printf "| %d x %d | %s | %s | %s | | | | | |\n", size[i], size[i], tool[i], exact, st[i]
        continue
      }
      ratio = (t_us[size[i]] > 0) ? sprintf("%.2fx", us[i] / t_us[size[i]]) : ""
      per = (bytes[i] > 0) ? sprintf("%.2fx", rss[i] * 1024 / bytes[i]) : ""
      printf "| %d x %d | %s | %s | %.1f ms | %.2f | %s | %.1f MB | %s | %.1f MB |\n",
        size[i], size[i], tool[i], exact, us[i] / 1000, us[i] * 1000 / px, ratio,
        rss[i] / 1024, per, bytes[i] / 1048576
    }
  }' "$results" >"$table"

# The chart: nanoseconds per pixel on a log scale, one group per size.
svg="$work/bench.svg"
awk -F'\t' '
  BEGIN { left = 190; width = 420; bar = 14; gap = 4; y = 40
    split("#2b6cb0 #718096 #c05621 #2f855a #b83280 #6b46c1", palette, " ") }
  function x(ns) { v = log(ns) / log(10); if (v < -1) v = -1; if (v > 3) v = 3; return left + (v + 1) / 4 * width }
  { rows[NR] = $0 }
  END {
    body = ""
    last = ""
    colour_of["tessark"] = palette[1]; colour_of["cp"] = palette[2]
    for (i = 1; i <= NR; i++) {
      split(rows[i], f, "\t")
      if (f[1] != last) {
        y += 12
        body = body sprintf("<text x=\"10\" y=\"%d\" font-weight=\"bold\">%s x %s pixels</text>\n", y + 10, f[1], f[1])
        y += 16
        last = f[1]
      }
      if (!(f[2] in colour_of)) colour_of[f[2]] = palette[3 + (n_colours++ % 4)]
      body = body sprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", left - 8, y + 11, f[2])
      if (f[6] == "ok") {
        ns = f[3] * 1000 / (f[1] * f[1])
        body = body sprintf("<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n", left, y, x(ns) - left, bar, colour_of[f[2]])
        body = body sprintf("<text x=\"%.1f\" y=\"%d\">%.2f ns</text>\n", x(ns) + 4, y + 11, ns)
      } else {
        body = body sprintf("<text x=\"%d\" y=\"%d\">%s</text>\n", left + 4, y + 11, f[6])
      }
      y += bar + gap
    }
    y += 10
    axis = ""
    split("0.1 1 10 100 1000", ticks, " ")
    for (t = 1; t <= 5; t++) {
      axis = axis sprintf("<line x1=\"%.1f\" y1=\"30\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n", x(ticks[t]), x(ticks[t]), y)
      axis = axis sprintf("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x(ticks[t]), y + 14, ticks[t])
    }
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"700\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", y + 40
    printf "<rect width=\"100%%\" height=\"100%%\" fill=\"#fff\"/>\n"
    printf "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">Time per pixel, bitmap to text (log scale, shorter is faster)</text>\n"
    printf "%s%s", axis, body
    printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">nanoseconds per pixel</text>\n", left + width / 2, y + 32
    printf "</svg>\n"
  }' "$results" >"$svg"

mkdir -p "$out_dir"
{
  echo "Measured $(date -u +%Y-%m-%d) by bench/peers.sh on $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'): best of $runs runs (1 at 10000 x 10000), input in the page cache, a new output file every run, wall time less the $((overhead / 1000)).$((overhead % 1000 / 100)) ms that starting a program through the timer costs."
  echo
  cat "$table"
} >"$out_dir/bench.md"
cp "$svg" "$out_dir/bench.svg"
cat "$out_dir/bench.md"

# The aims at 4000 x 4000, against the fastest peer that writes every pixel.
awk -F'\t' '$1 == 4000 && $6 == "ok" {
    if ($2 == "tessark") { t = $3; rss = $4; bytes = $5 }
    else if ($2 == "cp") cp = $3
    else if ($2 ~ /ImageMagick/) exact = $3 }
  END {
    if (t == "") exit
    printf "\n4000 x 4000: %.1fx faster than the fastest exact peer (aim >= 20x), %.2fx the time of cp (aim <= 1.3x), peak RSS %.2fx the output (aim < 1.2x)\n",
      (exact > 0 ? exact / t : 0), t / cp, rss * 1024 / bytes }' "$results"
