#!/usr/bin/env bash
# Two builds of tessark against each other, as whole commands: for a change
# that should cost nothing (a refactor), or to show what one saves.
#   bench/builds.sh OLD_TESSARK NEW_TESSARK
# (scripts/bench.sh runs every script here without arguments: then this one
# says so and does nothing.)
#
# The cases are the jobs people run: a photo as JPEG, PNG and WebP to a
# terminal's width (and the WebP to a file), in plain text and half blocks;
# a large BMP to a file (plain, toned, coloured, as a page) and to standard
# output; --stats; a batch of small files; and a real photograph
# (python3-skimage's cat, where installed) as BMP, PNG and JPEG (and as JPEG
# of quality 90, the everyday job, alone and 500 times smaller in a batch),
# scaled to 100 and 200 columns; pictures of 8 x 8, whose runs are all
# start-up and fixed costs; with the BMP's scaled time over its time at one
# character a pixel in each build. The machine is shared and noisy, so the
# commands run in rounds:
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
kind="${TESSARK_BENCH_CASES:-everyday}"
photo="${TESSARK_BENCH_PHOTO:-/usr/lib/python3/dist-packages/skimage/data/chelsea.png}"
make_bmp="${TESSARK_BUILD:-$root/build/native}/bin/tessark_make_bmp"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ "$kind" = colors ]; then
  convert "$photo" -resize '4000x3000!' colors.bmp
  convert colors.bmp -quality 90 colors.jpg
else
  "$make_bmp" 4000 4000 big.bmp >/dev/null
  mkdir batch && "$make_bmp" --batch 300 batch >/dev/null
  if command -v convert >/dev/null; then
    convert -size 4000x3000 -seed 7 plasma: -quality 90 photo.jpg
    convert photo.jpg photo.png
    convert photo.jpg -quality 90 photo.webp
    # A real photograph (python3-skimage's cat) at a phone's size.
    cat=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
    if [ -f "$cat" ]; then
      for ext in bmp png jpg; do convert "$cat" -resize '4000x3000!' "cat.$ext"; done
      # The everyday photo as a camera saves it, and a batch of 500 smaller
      # ones; and pictures so small that a run is all fixed costs.
      convert "$cat" -resize '4000x3000!' -quality 90 cat90.jpg
      mkdir photos && convert "$cat" -resize '1024x768!' -quality 90 photos/p0.jpg
      for i in $(seq 1 499); do cp photos/p0.jpg "photos/p$i.jpg"; done
      convert "$cat" -resize '8x8!' -quality 90 tiny.jpg
      convert tiny.jpg tiny.bmp
    fi
  fi
fi

python3 - "$old" "$new" "$rounds" "$kind" <<'EOF'
import os, random, statistics, subprocess, sys, time

old, new, rounds, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
batch = sorted(os.path.join("batch", f) for f in os.listdir("batch")) if kind != "colors" else []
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
        ("4000x3000 WebP -w 100", ["-w", "100", "-o", "-", "photo.webp"]),
        ("4000x3000 WebP to a file", ["photo.webp", "-o", "photo.txt"]),
    ]
BLOCKS = ["-c", "--color-mode=blocks", "--colors=24bit"]
if os.path.exists("cat.bmp"):
    cases += [
        ("4000x3000 cat BMP to a file", ["cat.bmp", "-o", "cat.txt"]),
        ("4000x3000 cat BMP -w 100", ["-w", "100", "-o", "-", "cat.bmp"]),
        ("4000x3000 cat BMP -w 200", ["-w", "200", "-o", "-", "cat.bmp"]),
        ("4000x3000 cat BMP blocks 24-bit -w 100", BLOCKS + ["-w", "100", "-o", "-", "cat.bmp"]),
        ("4000x3000 cat BMP blocks 24-bit -w 200", BLOCKS + ["-w", "200", "-o", "-", "cat.bmp"]),
        ("4000x3000 cat PNG -w 100", ["-w", "100", "-o", "-", "cat.png"]),
        ("4000x3000 cat JPEG -w 100", ["-w", "100", "-o", "-", "cat.jpg"]),
        ("4000x3000 cat JPEG q90 -w 100", ["-w", "100", "-o", "-", "cat90.jpg"]),
        ("4000x3000 cat JPEG q90 blocks 24-bit -w 100",
         BLOCKS + ["-w", "100", "-o", "-", "cat90.jpg"]),
        ("500 JPEGs 1024x768 -w 100, default -j",
         ["-w", "100"] + sorted(os.path.join("photos", f) for f in os.listdir("photos"))),
        ("8x8 JPEG to stdout", ["-o", "-", "tiny.jpg"]),
        ("8x8 JPEG to a file", ["tiny.jpg"]),
        ("8x8 BMP blocks 24-bit to stdout", BLOCKS + ["-o", "-", "tiny.bmp"]),
    ]
# Within each build, in the same rounds: one case's time over another's.
within = [("4000x3000 cat BMP -w 100", "4000x3000 cat BMP to a file")]
if kind == "colors":
    cases = []
    for picture in ("colors.bmp", "colors.jpg"):
        for size, size_args in (("-w 100", ["-w", "100", "-o", "-"]), ("1:1", ["-o", "out.txt"])):
            for colors in ("256", "16"):
                for mode in ("chars", "cells", "blocks"):
                    for dither in ([], ["--dither"]):
                        name = f"{picture[-3:].upper()} {size} {colors} {mode}{' dither' if dither else ''}"
                        cases.append((name, ["-c", f"--colors={colors}", f"--color-mode={mode}"]
                                      + dither + size_args + [picture]))
within = [(a, b) for a, b in within if a in dict(cases) and b in dict(cases)]

def run(binary, args):
    start = time.perf_counter()
    subprocess.run([binary] + args, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

ratios = {name: [] for name, _ in cases}
inner = {(pair, which): [] for pair in within for which in ("old", "new")}
for _ in range(rounds):
    jobs = [(name, args, which) for name, args in cases for which in ("old", "new")]
    random.shuffle(jobs)
    times = {}
    for name, args, which in jobs:
        times[(name, which)] = run(old if which == "old" else new, args)
    for name, _ in cases:
        ratios[name].append(times[(name, "new")] / times[(name, "old")])
    for pair in within:
        for which in ("old", "new"):
            inner[(pair, which)].append(times[(pair[0], which)] / times[(pair[1], which)])

def summary(r):
    return f"{statistics.median(r):5.2f}x  ({min(r):.2f}-{max(r):.2f})"

print(f"new / old, median of {rounds} interleaved rounds (least-most):")
for name, _ in cases:
    print(f"  {name:40s} {summary(ratios[name])}")
for pair in within:
    print(f"{pair[0]} / {pair[1]}, each build in the same rounds:")
    for which in ("old", "new"):
        print(f"  {which:40s} {summary(inner[(pair, which)])}")
EOF
