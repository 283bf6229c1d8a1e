#!/usr/bin/env bash
# How a batch's time goes with -j: 500 photos of 1024 x 768 (python3-skimage's
# cat) to 100 columns, files given on the command line, for each -j in
# TESSARK_BENCH_JOBS and with none (the default, one file at a time per
# processor), to see where the curve flattens and whether the default sits
# there. Interleaved rounds, each -j once a round in a fresh random order;
# the report gives each one's median time and spread (least-most), and its
# median time over the default's in the same round.
#
#   bench/batch_threads.sh [TESSARK]   (TESSARK: build/native's)
#
# Environment: TESSARK_BENCH_ROUNDS (9), TESSARK_BENCH_BATCH (500),
# TESSARK_BENCH_JOBS ("1 2 4 8 12 15 20 30").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tessark="$(realpath "${1:-$root/build/native/bin/tessark}")"
rounds="${TESSARK_BENCH_ROUNDS:-9}"
batch="${TESSARK_BENCH_BATCH:-500}"
counts="${TESSARK_BENCH_JOBS:-1 2 4 8 12 15 20 30}"
data=/usr/lib/python3/dist-packages/skimage/data
[ -f "$data/chelsea.png" ] || { echo "bench/batch_threads.sh: python3-skimage is missing"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir batch
convert "$data/chelsea.png" -resize '1024x768!' -quality 90 batch/p0.jpg
for i in $(seq 1 $((batch - 1))); do cp batch/p0.jpg "batch/p$i.jpg"; done

python3 - "$tessark" "$rounds" "$counts" "$(nproc)" <<'PY'
import os, random, statistics, subprocess, sys, time

tessark, rounds, counts, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4]
files = sorted(os.path.join("batch", f) for f in os.listdir("batch"))
runs = {"default": []} | {f"-j {n}": ["-j", n] for n in counts}

def run(args):
    start = time.perf_counter()
    subprocess.run([tessark] + args + ["-w", "100"] + files, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

times = {name: [] for name in runs}
ratios = {name: [] for name in runs}
for _ in range(rounds):
    order = list(runs)
    random.shuffle(order)
    got = {name: run(runs[name]) for name in order}
    for name in runs:
        times[name].append(got[name])
        ratios[name].append(got[name] / got["default"])

print(f"{len(files)} photos 1024x768 to 100 columns, {cores} processors; "
      f"median of {rounds} interleaved rounds (least-most)")
print(f"  {'':10s} {'time, s':>22s} {'over the default':>24s}")
for name in runs:
    t, r = times[name], ratios[name]
    print(f"  {name:10s} {statistics.median(t):7.3f} ({min(t):.3f}-{max(t):.3f})"
          f"   {statistics.median(r):5.2f}x ({min(r):.2f}-{max(r):.2f})")
PY
