#!/usr/bin/env bash
# The everyday jobs: a phone photo at a terminal's width, and a batch of
# photos, against the peers Debian ships and against the decoders' own
# floor. Photos of 4000 x 3000 and 12000 x 9000 (python3-skimage's cat,
# resized) as baseline JPEG, progressive JPEG, PNG and WebP, each to 100
# columns as plain text and as 24-bit half blocks; and 500 photos of
# 1024 x 768 to 100 columns with the default -j, one process given all the
# files, against jp2a in parallel, chafa's own batch (one process, its
# threads) and the floor of decoding them alone, djpeg in parallel.
#
#   bench/everyday.sh [TESSARK [OLD_TESSARK]]   (TESSARK: build/native's)
#
# Each figure is tessark's time over the other command's, in the same
# round (below 1: tessark is faster), the median of interleaved rounds and
# its spread (least-most): over jp2a, over chafa, over the floor (djpeg
# -scale at the reduction tessark chooses, dwebp -scale to the size it
# decodes, or djpeg/dwebp whole where it decodes whole, libspng's row-by-row
# decode for PNG: png_rows_floor, beside TESSARK), and, with
# OLD_TESSARK, over that build. Every time is also given with the
# harness's own start-up (a run of /bin/true) taken off both sides.
#
# Environment: TESSARK_BENCH_ROUNDS (9), TESSARK_BENCH_BATCH (500; 0 for
# none), TESSARK_BENCH_BIG (1: also 12000 x 9000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
new="$(realpath "${1:-$root/build/native/bin/tessark}")"
old="${2:+$(realpath "$2")}"
rounds="${TESSARK_BENCH_ROUNDS:-9}"
batch="${TESSARK_BENCH_BATCH:-500}"
big="${TESSARK_BENCH_BIG:-1}"
for tool in jp2a chafa djpeg dwebp /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "bench/everyday.sh: $tool is missing"; exit 1; }
done
data=/usr/lib/python3/dist-packages/skimage/data
[ -f "$data/chelsea.png" ] || { echo "bench/everyday.sh: python3-skimage is missing"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
sizes="4000x3000"
[ "$big" = 1 ] && sizes="$sizes 12000x9000"
for size in $sizes; do
  /usr/bin/convert "$data/chelsea.png" -resize "$size!" -quality 90 "photo-$size.jpg"
  /usr/bin/convert "$data/chelsea.png" -resize "$size!" -quality 90 -interlace JPEG \
    "photo-$size-progressive.jpg"
  /usr/bin/convert "photo-$size.jpg" "photo-$size.png"
  /usr/bin/convert "photo-$size.jpg" -quality 90 "photo-$size.webp"
done
if [ "$batch" -gt 0 ]; then
  mkdir batch
  /usr/bin/convert "$data/chelsea.png" -resize '1024x768!' -quality 90 batch/p0.jpg
  for i in $(seq 1 $((batch - 1))); do cp batch/p0.jpg "batch/p$i.jpg"; done
fi

python3 - "$new" "${old:-}" "$rounds" "$sizes" "$batch" "$(nproc)" <<'PY'
import math, os, random, statistics, subprocess, sys, time

new, old, rounds, sizes, batch, cores = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split(), int(sys.argv[5]), sys.argv[6]

def reduction(w, h, cols, rows):
    # tessark's rule: the largest of 1, 2, 4, 8 that leaves 8 decoded pixels a cell
    by = 1
    while by < 8 and math.ceil(w / (by * 2)) >= 8 * cols and math.ceil(h / (by * 2)) >= 8 * rows:
        by *= 2
    return by

PLAIN = ["-w", "100"]
BLOCKS = ["-w", "100", "--color", "--color-mode=blocks", "--colors=24bit"]
CHAFA_PLAIN = ["chafa", "--format", "symbols", "--symbols", "ascii", "--colors", "none", "-s", "100"]
CHAFA_BLOCKS = ["chafa", "--format", "symbols", "--symbols", "vhalf", "--colors", "full", "-s", "100"]

jobs = []  # (job, tessark arguments, {peer: command})
for size in sizes:
    w, h = map(int, size.split("x"))
    rows = round(h * 100 / (w * 2))
    for kind, file in (("JPEG", f"photo-{size}.jpg"), ("progressive JPEG", f"photo-{size}-progressive.jpg"),
                       ("PNG", f"photo-{size}.png"), ("WebP", f"photo-{size}.webp")):
        for look, args, chafa in (("plain", PLAIN, CHAFA_PLAIN), ("24-bit half blocks", BLOCKS, CHAFA_BLOCKS)):
            lines = rows if look == "plain" else 2 * rows
            by = reduction(w, h, 100, lines)
            peers = {"chafa": chafa + [file]}
            if kind != "WebP" and look == "plain":
                peers["jp2a"] = ["jp2a", "--width=100", file]
            if "JPEG" in kind:
                peers[f"djpeg -scale 1/{by}"] = ["djpeg", "-scale", f"1/{by}", "-outfile", "/dev/null", file]
            if kind == "PNG":
                # libspng's own row-by-row decode (bench/png_rows_floor.cpp, beside the tool)
                png_floor = os.path.join(os.path.dirname(new), "png_rows_floor")
                if os.path.exists(png_floor):
                    peers["libspng rows (png_rows_floor)"] = [png_floor, file]
            if kind == "WebP":
                sw, sh = math.ceil(w / by), math.ceil(h / by)
                peers[f"dwebp -scale {sw} {sh}" if by > 1 else "dwebp"] = (
                    ["dwebp", "-scale", str(sw), str(sh), "-ppm", "-o", "/dev/null", file] if by > 1
                    else ["dwebp", "-ppm", "-o", "/dev/null", file])
            jobs.append((f"{size} {kind}, {look}", args + ["-o", "-", file], peers))
if batch:
    # chafa batches in one process: the files one after another, each drawn
    # with up to --threads threads (all the cores when unset; set here to
    # say so). At 1024 x 768 to 100 columns tessark decodes whole, so djpeg
    # whole is the floor; djpeg takes one file a run, so the floor carries a
    # process start for each photo, which tessark's one process does not.
    files = sorted(os.path.join("batch", f) for f in os.listdir("batch"))
    batch_job = f"{batch} photos 1024x768, default -j"
    batch_peers = {
        f"xargs -P {cores} jp2a": ["sh", "-c", f"ls batch/*.jpg | xargs -P {cores} -n 20 jp2a --width=100"],
        f"chafa --threads {cores}, one process": CHAFA_PLAIN + ["--threads", cores] + files,
        f"floor: xargs -P {cores} djpeg": ["sh", "-c", f"ls batch/*.jpg | xargs -P {cores} -n 1 djpeg -outfile /dev/null"],
    }
    jobs.append((batch_job, ["-w", "100"] + files, batch_peers))

    # Each command must do the whole job: every photo's text, as long as
    # one photo's alone (chafa puts a line between pictures).
    def output_bytes(command):
        return len(subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
    for peer, one_photo in ((f"xargs -P {cores} jp2a", ["jp2a", "--width=100", files[0]]),
                            (f"chafa --threads {cores}, one process", CHAFA_PLAIN + [files[0]])):
        one, whole = output_bytes(one_photo), output_bytes(batch_peers[peer])
        if not batch * one <= whole < batch * (one + 2):
            sys.exit(f"bench/everyday.sh: {peer} wrote {whole} bytes for {batch} photos of {one} each")
    subprocess.run([new, "-w", "100"] + files, check=True)
    texts = [os.path.getsize(f[:-len(".jpg")] + ".txt") for f in files]
    if len(set(texts)) != 1:
        sys.exit("bench/everyday.sh: tessark's texts of the same photo differ in length")

def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

results = {}  # (job, other) -> [(raw ratio, ratio less start-up)]
for r in range(rounds):
    runs = [("start-up", None, ["/bin/true"])]
    for job, args, peers in jobs:
        runs.append((job, "tessark", [new] + args))
        if old:
            runs.append((job, "old tessark", [old] + args))
        for peer, command in peers.items():
            runs.append((job, peer, command))
    random.shuffle(runs)
    times = {}
    for job, who, command in runs:
        times[(job, who)] = run(command)
    startup = times[("start-up", None)]
    for job, args, peers in jobs:
        mine = times[(job, "tessark")]
        others = list(peers) + (["old tessark"] if old else [])
        for other in others:
            theirs = times[(job, other)]
            results.setdefault((job, other), []).append(
                (mine / theirs, max(mine - startup, 1e-6) / max(theirs - startup, 1e-6)))

def summary(values):
    return f"{statistics.median(values):5.2f}x ({min(values):.2f}-{max(values):.2f})"

print(f"tessark's time over each command's, median of {rounds} interleaved rounds (least-most);")
print("whole commands, then with the harness's start-up (/bin/true) taken off both")
for job, args, peers in jobs:
    print(job)
    for other in list(peers) + (["old tessark"] if old else []):
        pairs = results[(job, other)]
        print(f"  / {other:34s} {summary([p[0] for p in pairs])}   {summary([p[1] for p in pairs])}")
PY
