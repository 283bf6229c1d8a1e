#!/usr/bin/env bash
# Two builds of tessark against each other, as whole commands: for a change
# that should cost nothing (a refactor), or to show what one saves.
#   bench/builds.sh OLD_TESSARK NEW_TESSARK
# (scripts/bench.sh runs every script here without arguments: then this one
# says so and does nothing.)
#
# The cases are the jobs people run: a photo as JPEG and PNG to a terminal's
# width, in plain text and half blocks; a large BMP to a file (plain, toned,
# coloured, as a page) and to standard output; --stats; a batch of small
# files. The machine is shared and noisy, so the commands run in rounds:
# every round runs each case once with each build, in a fresh random order,
# and a case's figure is new / old in the same round; the report gives the
# median of those per-round ratios and their spread (least to most).
#
# TESSARK_BENCH_CASES=colors runs instead the cases of the 16- and 256-colour
# choice: a photograph (TESSARK_BENCH_PHOTO, default scikit-image's
# chelsea.png) made 4000 x 3000, as BMP and JPEG, at -w 100 and at one
# character per pixel, in each colour mode but symbols, with and without
# --dither.
#
# Environment: TESSARK_BENCH_ROUNDS (21), TESSARK_BENCH_CASES (everyday or
# colors), TESSARK_BENCH_PHOTO, TESSARK_BUILD (for the picture generator,
# default build/native).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 2 ]; then
  echo "bench/builds.sh: give an old and a new tessark to compare; skipped"
  exit 0
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
rounds="${TESSARK_BENCH_ROUNDS:-21}"
which="${TESSARK_BENCH_CASES:-everyday}"
photo="${TESSARK_BENCH_PHOTO:-/usr/lib/python3/dist-packages/skimage/data/chelsea.png}"
make_bmp="${TESSARK_BUILD:-$root/build/native}/bin/tessark_make_bmp"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ "$which" = colors ]; then
  convert "$photo" -resize '4000x3000!' colors.bmp
  convert colors.bmp -quality 90 colors.jpg
else
  "$make_bmp" 4000 4000 big.bmp >/dev/null
  mkdir batch && "$make_bmp" --batch 300 batch >/dev/null
  if command -v convert >/dev/null; then
    convert -size 4000x3000 -seed 7 plasma: -quality 90 photo.jpg
    convert photo.jpg photo.png
  fi
fi

python3 - "$old" "$new" "$rounds" "$which" <<'EOF'
import os, random, statistics, subprocess, sys, time

old, new, rounds, which = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
batch = sorted(os.path.join("batch", f) for f in os.listdir("batch")) if which != "colors" else []
# name, arguments, where standard output goes
cases = [
    ("4000² BMP to a file", ["big.bmp", "-o", "big.txt"]),
    ("4000² BMP --normalize to a file", ["--normalize", "big.bmp", "-o", "big.txt"]),
    ("4000² BMP -c to stdout", ["-c", "-o", "-", "big.bmp"]),
    ("4000² BMP --html -c to a file", ["--html", "-c", "big.bmp", "-o", "big.html"]),
    ("4000² BMP --stats", ["--stats", "big.bmp"]),
    ("4000² BMP -w 100 to stdout", ["-w", "100", "-o", "-", "big.bmp"]),
    ("300 small BMPs, default -j", batch),
    ("300 small BMPs, -j 1", ["-j", "1"] + batch),
]
if os.path.exists("photo.jpg"):
    cases += [
        ("4000x3000 JPEG -w 100", ["-w", "100", "-o", "-", "photo.jpg"]),
        ("4000x3000 PNG -w 100", ["-w", "100", "-o", "-", "photo.png"]),
        ("4000x3000 JPEG blocks 24-bit -w 100",
         ["-c", "--color-mode=blocks", "--colors=24bit", "-w", "100", "-o", "-", "photo.jpg"]),
    ]
if which == "colors":
    cases = []
    for picture in ("colors.bmp", "colors.jpg"):
        for size, size_args in (("-w 100", ["-w", "100", "-o", "-"]), ("1:1", ["-o", "out.txt"])):
            for colors in ("256", "16"):
                for mode in ("chars", "cells", "blocks"):
                    for dither in ([], ["--dither"]):
                        name = f"{picture[-3:].upper()} {size} {colors} {mode}{' dither' if dither else ''}"
                        cases.append((name, ["-c", f"--colors={colors}", f"--color-mode={mode}"]
                                      + dither + size_args + [picture]))

def run(binary, args):
    start = time.perf_counter()
    subprocess.run([binary] + args, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

ratios = {name: [] for name, _ in cases}
for _ in range(rounds):
    jobs = [(name, args, which) for name, args in cases for which in ("old", "new")]
    random.shuffle(jobs)
    times = {}
    for name, args, which in jobs:
        times[(name, which)] = run(old if which == "old" else new, args)
    for name, _ in cases:
        ratios[name].append(times[(name, "new")] / times[(name, "old")])

print(f"new / old, median of {rounds} interleaved rounds (least-most):")
for name, _ in cases:
    r = ratios[name]
    print(f"  {name:40s} {statistics.median(r):5.2f}x  ({min(r):.2f}-{max(r):.2f})")
EOF
