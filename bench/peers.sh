#!/usr/bin/env bash
# Times tessark against copying its input with cp and against the
# character-picture tools that Debian ships, on 24-bit BMPs of 4000 x 4000
# and 10000 x 10000 pixels made by our own generator, and on a batch of
# 5000 small files (64 x 64 to 300 x 200, every depth): one process with
# -j 1, one with the default -j, and one process per file.
#
# The machine is shared and noisy, so the commands run in rounds: every
# round runs each command once, in a fresh random order, each writing a new
# file (its old output is deleted first). A command's figure is its time in
# a round over the time of the reference (tessark, or tessark -j 1 for the
# batch) in the same round; the report gives the median of those per-round
# ratios and their spread (least to most). A peer that fails or times out
# is dropped from the rounds after. Prints the table, writes it to
# docs/bench.md and draws docs/bench.svg.
#
# Environment: TESSARK_BUILD (default build/native), TESSARK_BENCH_SIZES
# ("4000 10000"), TESSARK_BENCH_ROUNDS (7), TESSARK_BENCH_BATCH (files in
# the batch, 5000; 0 for none), TESSARK_BENCH_PEERS_UP_TO (the largest size
# at which the slow peers jp2a, img2txt and chafa run, 4000),
# TESSARK_BENCH_TIMEOUT (seconds a command may take, 120),
# TESSARK_BENCH_OUT (folder for bench.md and bench.svg, default docs/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSARK_BUILD:-$root/build/native}"
sizes="${TESSARK_BENCH_SIZES:-4000 10000}"
rounds="${TESSARK_BENCH_ROUNDS:-7}"
batch="${TESSARK_BENCH_BATCH:-5000}"
peers_up_to="${TESSARK_BENCH_PEERS_UP_TO:-4000}"
limit="${TESSARK_BENCH_TIMEOUT:-120}"
out_dir="${TESSARK_BENCH_OUT:-$root/docs}"

# The peers, installed from Debian when missing.
need=()
for p in imagemagick jp2a caca-utils chafa; do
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
cmake --build "$build" --target tessark tessark_make_bmp tessark_time_command >/dev/null
tessark="$build/bin/tessark"
make_bmp="$build/bin/tessark_make_bmp"
timer="$build/bin/tessark_time_command"
# ImageMagick's own program, not any wrapper that may come first on PATH.
convert=/usr/bin/convert
cores=$(nproc)
load_start=$(cut -d' ' -f1 /proc/loadavg)  # others' work on a shared machine, for the note

# A peer may ask for more memory than the machine has (chafa takes 7 GB for
# 4000 x 4000): each runs with its address space capped at 3/4 of the
# machine's memory, so that it fails rather than waking the OOM killer.
mem_cap_kb=$(($(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) * 3 / 4))

work="$(mktemp -d "${TMPDIR:-/tmp}/tessark-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
results="$work/results.tsv"  # case, command, round, microseconds, peak KB, output bytes
: >"$results"

# What starting a command through the timer and bash costs by itself (the
# median of 15 runs), taken off every time below.
overhead=$(for _ in $(seq 15); do
  "$timer" "$work/timing" "$limit" "$mem_cap_kb" bash -c true
  cut -d' ' -f1 "$work/timing"
done | sort -n | sed -n 8p)
echo "measuring overhead: $overhead us, subtracted" >&2

# The commands of one case, each a line "name<TAB>output<TAB>shell command",
# run in $work; output is what to delete before each run ("-" for the
# command's standard output, a glob for a batch).
declare -a names outputs commands
dropped=""
case=""
: >"$work/order.tsv"  # the cases and commands in the order they were added

add() {
  printf '%s\t%s\n' "$case" "$1" >>"$work/order.tsv"
  names+=("$1")
  outputs+=("$2")
  commands+=("$3")
}

# run_rounds: every round runs the commands of $case once, in a random order.
run_rounds() {
  local round i
  dropped=" "
  for ((round = 1; round <= rounds; round++)); do
    for i in $(seq 0 $((${#names[@]} - 1)) | shuf); do
      case "$dropped" in *" $i "*) continue ;; esac
      # shellcheck disable=SC2086 # a batch's output is a glob
      (cd "$work" && rm -f ${outputs[$i]})
      local rc=0 t rss
      (cd "$work" && "$timer" "$work/timing" "$limit" "$mem_cap_kb" bash -c "${commands[$i]}" \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
      read -r t rss _ <"$work/timing"
      t=$((t - overhead))
      if [ "$rc" -ne 0 ]; then
        local why=failed
        [ "$rc" -eq 124 ] && why="timed out"
        printf '  %-30s %s, dropped: %s\n' "${names[$i]}" "$why" "$(sed -n 1p "$work/stderr" | cut -c1-100)" >&2
        dropped="$dropped$i "
        printf '%s\t%s\t%s\t-\t-\t-\n' "$case" "${names[$i]}" "$round" >>"$results"
        continue
      fi
      local bytes
      if [ "${outputs[$i]}" = "-" ]; then
        bytes=$(stat -c %s "$work/stdout")
      else
        # shellcheck disable=SC2086
        bytes=$(cd "$work" && cat ${outputs[$i]} 2>/dev/null | wc -c)
      fi
      printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case" "${names[$i]}" "$round" "$t" "$rss" "$bytes" >>"$results"
    done
    printf '  round %d of %d done\n' "$round" "$rounds" >&2
  done
  # shellcheck disable=SC2086
  for i in "${!outputs[@]}"; do (cd "$work" && rm -f ${outputs[$i]}); done
  rm -f "$work/stdout"
}

for size in $sizes; do
  echo "== ${size} x ${size}, $rounds rounds" >&2
  "$make_bmp" "$size" "$size" "$work/in.bmp"
  names=() outputs=() commands=()
  case="${size} x ${size}"
  add "tessark" "in.txt" "'$tessark' in.bmp"
  add "cp" "copy.bmp" "cp in.bmp copy.bmp"
  add "ImageMagick (grey bytes)" "out.gray" "$convert in.bmp -colorspace Gray -depth 8 gray:out.gray"
  if [ "$size" -le "$peers_up_to" ]; then
    # jp2a reads no BMP: it gets the same picture as PNG, made beforehand.
    "$convert" "$work/in.bmp" "$work/in.png" 2>/dev/null || true
    add "jp2a" "out.jp2a" "jp2a --size=${size}x${size} --output=out.jp2a in.png"
    add "img2txt (libcaca)" "-" "img2txt -W $size -H $size -f utf8 in.bmp"
    add "chafa" "-" "chafa --size=${size}x${size} --stretch --symbols=ascii --colors=none -f symbols in.bmp"
  fi
  cat "$work"/in.* >/dev/null  # into the page cache for every tool alike
  run_rounds
  rm -f "$work/in.bmp" "$work/in.png"
done

if [ "$batch" -gt 0 ]; then
  echo "== $batch small files, $rounds rounds" >&2
  mkdir -p "$work/batch"
  "$make_bmp" --batch "$batch" "$work/batch"
  cat "$work"/batch/*.bmp >/dev/null
  names=() outputs=() commands=()
  case="$batch small files"
  add "tessark -j 1" "batch/*.txt" "cd batch && '$tessark' -j 1 *.bmp"
  add "tessark (default -j)" "batch/*.txt" "cd batch && '$tessark' *.bmp"
  add "tessark, a process per file" "batch/*.txt" "cd batch && for f in *.bmp; do '$tessark' \"\$f\"; done"
  run_rounds
  rm -rf "$work/batch"
fi

# stats CASE COMMAND REFERENCE: "median least most rounds" of the per-round
# ratio COMMAND / REFERENCE, over the rounds where both ran.
stats() {
  awk -F'\t' -v c="$1" -v a="$2" -v b="$3" '
    $1 == c && $4 != "-" { if ($2 == a) ta[$3] = $4; if ($2 == b) tb[$3] = $4 }
    END {
      n = 0
      for (r in ta) if ((r in tb) && tb[r] > 0) v[++n] = ta[r] / tb[r]
      if (n == 0) { print "- - - 0"; exit }
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
      m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%.3f %.3f %.3f %d\n", m, v[1], v[n], n }' "$results"
}

# median_field CASE COMMAND FIELD: the median of a column over the rounds.
median_field() {
  awk -F'\t' -v c="$1" -v a="$2" -v f="$3" '$1 == c && $2 == a && $4 != "-" { v[++n] = $f }
    END { if (n == 0) { print "-"; exit }
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
      print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }' "$results"
}
max_field() {
  awk -F'\t' -v c="$1" -v a="$2" -v f="$3" '$1 == c && $2 == a && $4 != "-" { if ($f > m) m = $f }
    END { print (m == "" ? "-" : m) }' "$results"
}

table="$work/bench.md"
chart="$work/chart.tsv"  # case, command, ns per pixel (or us per file)
: >"$chart"
{
  echo "| case | command | median time | / reference, median (least-most) | rounds | peak RSS | output |"
  echo "|---|---|---|---|---|---|---|"
  while IFS=$'\t' read -r case name; do
    reference="tessark"
    [[ "$case" == *files ]] && reference="tessark -j 1"
    read -r median least most n < <(stats "$case" "$name" "$reference")
    t=$(median_field "$case" "$name" 4)
    rss=$(max_field "$case" "$name" 5)
    bytes=$(median_field "$case" "$name" 6)
    if [ "$t" = "-" ]; then
      echo "| $case | $name | failed | | | | |"
      continue
    fi
    awk -v c="$case" -v nm="$name" -v t="$t" -v m="$median" -v l="$least" -v h="$most" -v n="$n" \
      -v rss="$rss" -v b="$bytes" 'BEGIN {
        printf "| %s | %s | %.1f ms | %sx (%s-%s) | %s | %.1f MB | %.1f MB |\n", c, nm, t / 1000, m, l, h, n,
          rss / 1024, b / 1048576 }'
    printf '%s\t%s\t%s\n' "$case" "$name" "$t" >>"$chart"
  done <"$work/order.tsv"
} >"$table"

# The figures the targets are about, each a median of per-round ratios.
summary="$work/summary.md"
# line WHAT CASE COMMAND REFERENCE: one line of the summary.
line() {
  local m l h n
  read -r m l h n < <(stats "$2" "$3" "$4")
  if [ "$n" -eq 0 ]; then
    echo "- $2: $1: no round (a command failed)"
  else
    echo "- $2: $1 ${m}x (${l}-${h}, $n rounds)"
  fi
}
{
  echo
  echo "Targets (on $cores cores):"
  for size in $sizes; do
    line "tessark / cp" "$size x $size" "tessark" "cp"
    line "exact ImageMagick pipeline / tessark" "$size x $size" "ImageMagick (grey bytes)" "tessark"
  done
  if [ "$batch" -gt 0 ]; then
    line "default -j / -j 1" "$batch small files" "tessark (default -j)" "tessark -j 1"
    line "a process per file / -j 1" "$batch small files" "tessark, a process per file" "tessark -j 1"
  fi
  if [ "$cores" -ge 4 ]; then
    echo "- aims: 4000 x 4000 <= 0.8x cp, 10000 x 10000 <= 0.5x cp, ImageMagick >= 30x, batch <= 0.35x, peak RSS <= 64 MB"
  else
    # Fewer cores than the threads the aims count on: the conversion's part
    # of the time scales with 4 / cores, and a batch can gain at most the
    # core count.
    awk -v c="$cores" 'BEGIN { s = 4 / c
      printf "- aims scaled to %d cores: 4000 x 4000 <= %.2fx cp, 10000 x 10000 <= %.2fx cp, ImageMagick >= %.0fx, batch <= %.2fx, peak RSS <= 64 MB\n",
        c, 0.8 * s, 0.5 * s, 30 / s, (1 / c + 0.1 > 0.35 ? 1 / c + 0.1 : 0.35) }'
  fi
} >"$summary"

# The chart: nanoseconds per pixel (microseconds per file for the batch) on
# a log scale, one group per case, each bar a median over the rounds.
svg="$work/bench.svg"
awk -F'\t' -v batch="$batch" '
  BEGIN { left = 230; width = 400; bar = 14; gap = 4; y = 40
    split("#2b6cb0 #718096 #c05621 #2f855a #b83280 #6b46c1", palette, " ") }
  function x(v) { v = log(v) / log(10); if (v < -1) v = -1; if (v > 4) v = 4; return left + (v + 1) / 5 * width }
  { rows[NR] = $0 }
  END {
    body = ""; last = ""
    for (i = 1; i <= NR; i++) {
      split(rows[i], f, "\t")
      files = (f[1] ~ /files$/)
      if (f[1] != last) {
        y += 12
        body = body sprintf("<text x=\"10\" y=\"%d\" font-weight=\"bold\">%s%s</text>\n", y + 10, f[1], files ? " (us per file)" : " (ns per pixel)")
        y += 16; last = f[1]; k = 0
      }
      split(f[1], s, " ")
      v = files ? f[3] / batch : f[3] * 1000 / (s[1] * s[3])
      body = body sprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", left - 8, y + 11, f[2])
      body = body sprintf("<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n", left, y, x(v) - left, bar, palette[1 + k++ % 6])
      body = body sprintf("<text x=\"%.1f\" y=\"%d\">%.2f</text>\n", x(v) + 4, y + 11, v)
      y += bar + gap
    }
    y += 10; axis = ""
    split("0.1 1 10 100 1000 10000", ticks, " ")
    for (t = 1; t <= 6; t++) {
      axis = axis sprintf("<line x1=\"%.1f\" y1=\"30\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n", x(ticks[t]), x(ticks[t]), y)
      axis = axis sprintf("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x(ticks[t]), y + 14, ticks[t])
    }
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", y + 40
    printf "<rect width=\"100%%\" height=\"100%%\" fill=\"#fff\"/>\n"
    printf "<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">Bitmap to text, median of the rounds (log scale, shorter is faster)</text>\n"
    printf "%s%s</svg>\n", axis, body
  }' "$chart" >"$svg"

mkdir -p "$out_dir"
{
  echo "Measured $(date -u +%Y-%m-%d) by bench/peers.sh on $cores x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//') (load average $load_start at the start, $(cut -d' ' -f1 /proc/loadavg) at the end): $rounds interleaved rounds, each command once a round in a random order, input in the page cache, a new output every run, wall time (bench/time_command.cpp) less the $((overhead / 1000)).$((overhead % 1000 / 100)) ms that starting a program through the timer and bash costs. Ratios are per round, to tessark in the same round (to tessark -j 1 for the batch): the median, and the least and most."
  echo
  cat "$table"
  cat "$summary"
} >"$out_dir/bench.md"
cp "$svg" "$out_dir/bench.svg"
cat "$out_dir/bench.md"
