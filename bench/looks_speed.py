#!/usr/bin/python3
"""The time of each look at 100 columns, as a ratio to the plain look and to
the half-block mode of the same depth in the same round.

  looks_speed.py TESSARK [PHOTO]

Each command runs once a round, in a random order, for 9 rounds, writing a
new file each time; the table gives each look's median time and the median
of its per-round ratios with their least and most. Run by bench/legibility.sh.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 9


def main():
    tessark = sys.argv[1]
    photo = sys.argv[2] if len(sys.argv) > 2 else \
        "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
    looks = {"plain": [], "--measured-ramp": ["--measured-ramp"], "--shape": ["--shape"]}
    for depth in ("16", "256", "24bit"):
        dither = ["--dither"] if depth != "24bit" else []
        looks[f"blocks {depth}"] = ["--color-mode=blocks", f"--colors={depth}"] + dither
        looks[f"symbols {depth}"] = ["--color-mode=symbols", f"--colors={depth}"]
    times = {name: [] for name in looks}
    with tempfile.TemporaryDirectory() as work:
        for r in range(ROUNDS):
            order = list(looks)
            random.shuffle(order)
            for name in order:
                out = os.path.join(work, f"{r}-{len(times[name])}.txt")
                start = time.perf_counter()
                subprocess.run([tessark, "-w", "100", "-o", out] + looks[name] + [photo], check=True)
                times[name].append(time.perf_counter() - start)
    print("| look | median time | / plain (least-most) | / half blocks of its depth (least-most) |")
    print("|---|---|---|---|")
    for name in looks:
        def ratio(base):
            r = [a / b for a, b in zip(times[name], times[base])]
            return f"{statistics.median(r):.2f}x ({min(r):.2f}-{max(r):.2f})"
        depth = name.split()[-1]
        blocks = f"blocks {depth}" if name.startswith("symbols") else None
        print(f"| {name} | {statistics.median(times[name]) * 1000:.1f} ms | {ratio('plain')} | "
              f"{ratio(blocks) if blocks else ''} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
