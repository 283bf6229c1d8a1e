#!/usr/bin/python3
"""The legibility of every look of tessark and of its peers, on two sets of
photographs, by the measure of bench/legibility.py.

  legibility_table.py TESSARK [OUT.md]

Every text is made on one grid: 100 columns and the rows that tessark's plain
text of the photograph has (-w 100 -H ROWS, jp2a --size, chafa -s --stretch),
so all are compared on the same cells. Plain texts are scored on paper (dark
ink on white) and on a dark terminal (light ink on black), each peer with and
without its own inversion; coloured texts on a dark terminal, with the shades
as DejaVu Sans Mono draws them and as exact fills. Prints a Markdown table of
the mean score over each set, and the speckle on smooth areas (roughness),
and writes it to OUT.md when given. Beside the plain texts, the photograph's
tones drawn without glyphs in the range the densest glyph spans: what no
plain text could beat with one tone a cell, or with one at every pixel.

The photographs are scikit-image's samples (Debian's python3-skimage), in two
sets fixed before any look was tuned: "tuned", those the looks were judged on
so far (scripts/compare-looks.sh), and "held out", which no look was tuned to.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import legibility as L  # noqa: E402

PHOTOS = "/usr/lib/python3/dist-packages/skimage/data"
SETS = {
    "tuned": ["astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"],
    "held out": ["camera.png", "motorcycle_left.png", "retina.jpg", "coins.png"],
}
COLUMNS = 100


def looks(extra=()):
    """(name, background, command) for every look; {photo}, {rows} filled in later.

    extra: more tessark looks as (name, background, options)."""
    t = ["{tessark}", "-w", "100", "-H", "{rows}", "-o", "-"]
    jp2a = ["jp2a", "--size=100x{rows}"]
    chafa = ["chafa", "--font-ratio", "1/2", "--stretch", "-s", "100x{rows}"]
    table = [
        ("tessark", "paper", t),
        ("tessark --normalize --dither", "paper", t + ["--normalize", "--dither"]),
        ("tessark --measured-ramp", "paper", t + ["--measured-ramp"]),
        ("tessark --shape", "paper", t + ["--shape"]),
        ("jp2a", "paper", jp2a),
        ("jp2a --invert", "paper", jp2a + ["--invert"]),
        ("chafa --symbols ascii -c none", "paper", chafa + ["--symbols", "ascii", "-c", "none"]),
        ("chafa --symbols ascii -c none --invert", "paper",
         chafa + ["--symbols", "ascii", "-c", "none", "--invert"]),
        ("tessark -i", "dark", t + ["-i"]),
        ("tessark -i --normalize --dither", "dark", t + ["-i", "--normalize", "--dither"]),
        ("tessark -i --measured-ramp", "dark", t + ["-i", "--measured-ramp"]),
        ("tessark -i --shape", "dark", t + ["-i", "--shape"]),
        ("jp2a", "dark", jp2a),
        ("jp2a --invert", "dark", jp2a + ["--invert"]),
        ("chafa --symbols ascii -c none", "dark", chafa + ["--symbols", "ascii", "-c", "none"]),
        ("chafa --symbols ascii -c none --invert", "dark",
         chafa + ["--symbols", "ascii", "-c", "none", "--invert"]),
    ]
    # Not texts: the photograph's tones drawn without glyphs in the range the
    # densest glyph spans (legibility.no_glyphs), the most a plain text could
    # score with one tone a cell, and with a tone at every pixel.
    for background in ("paper", "dark"):
        table.append(("no glyphs: one grey a cell", background, "no glyphs per cell"))
        table.append(("no glyphs: a grey every pixel", background, "no glyphs per pixel"))
    for depth, chafa_depth in (("16", "16"), ("256", "256"), ("24bit", "full")):
        dither = ["--dither"] if depth != "24bit" else []
        for mode in ("chars", "cells", "blocks"):
            table.append((f"tessark --color-mode={mode} --colors={depth}" + (" --dither" if dither else ""),
                          f"colour {depth}",
                          t + ["--color", f"--color-mode={mode}", f"--colors={depth}"] + dither))
        table.append((f"tessark --color-mode=symbols --colors={depth}", f"colour {depth}",
                      t + ["--color-mode=symbols", f"--colors={depth}"]))
        table.append((f"chafa -c {chafa_depth}", f"colour {depth}", chafa + ["-c", chafa_depth]))
        table.append((f"chafa -c {chafa_depth} --symbols ascii", f"colour {depth}",
                      chafa + ["-c", chafa_depth, "--symbols", "ascii"]))
    for name, background, options in extra:
        table.append((name, background, t + list(options)))
    return table


def run_one(job):
    tessark, photo, rows, name, background, command = job
    if isinstance(command, str):
        picture = L.load_photo(photo, COLUMNS * L.CELL_W, rows * L.CELL_H)
        drawn = L.no_glyphs(picture, background == "dark", per_cell=command.endswith("cell"))
        return job, L.score(picture, drawn, False)
    argv = [a.format(tessark=tessark, rows=rows) for a in command] + [photo]
    done = subprocess.run(argv, capture_output=True, timeout=120)
    if done.returncode != 0:
        return job, None
    text = done.stdout.decode("utf-8", "replace")
    dark = background != "paper"
    result = L.measure(photo, text, dark=dark, columns=COLUMNS, rows=rows)
    if background.startswith("colour"):
        exact = L.measure(photo, text, dark=dark, exact_shades=True, columns=COLUMNS, rows=rows)
        result["score exact shades"] = exact["score"]
    return job, result


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tessark = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    for tool in ("jp2a", "chafa"):
        if not shutil.which(tool):
            print(f"legibility: {tool} is missing (scripts/install-deps.sh docs)", file=sys.stderr)
            return 1
    jobs = []
    for set_name, photos in SETS.items():
        for photo in photos:
            path = os.path.join(PHOTOS, photo)
            plain = subprocess.run([tessark, "-w", str(COLUMNS), "-o", "-", path],
                                   capture_output=True, check=True).stdout
            rows = plain.count(b"\n")
            for name, background, command in looks():
                jobs.append((tessark, path, rows, name, background, command))
    results = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for job, result in pool.map(run_one, jobs):
            tessark_, path, rows, name, background, command = job
            set_name = next(s for s, p in SETS.items() if os.path.basename(path) in p)
            results.setdefault((background, name), {}).setdefault(set_name, []).append(result)

    def mean(values, key):
        values = [v[key] for v in values if v is not None]
        return sum(values) / len(values) if values else float("nan")

    rough_photo = None
    lines = ["| background | look | " + " | ".join(f"score, {s}" for s in SETS)
             + " | tone / ssim / colour, all | score with exact shades, all | roughness, all |",
             "|---|---|" + "---|" * len(SETS) + "---|---|---|"]
    for (background, name), by_set in results.items():
        every = [v for s in by_set.values() for v in s]
        parts = [f"{mean(by_set[s], 'score'):.3f}" for s in SETS]
        figures = f"{mean(every, 'tone'):.3f} / {mean(every, 'ssim'):.3f}"
        exact = ""
        if background.startswith("colour"):
            figures += f" / {mean(every, 'colour'):.3f}"
            exact = f"{mean(every, 'score exact shades'):.3f}"
        # Roughness over all smooth cells of all photographs, each photograph
        # by its count of them.
        counted = [v for v in every if v is not None and v["rough"] is not None]
        cells = sum(v["smooth cells"] for v in counted)
        rough = sum(v["rough"] * v["smooth cells"] for v in counted) / cells if cells else float("nan")
        if cells:
            rough_photo = sum(v["rough photo"] * v["smooth cells"] for v in counted) / cells
        lines.append(f"| {background} | {name} | " + " | ".join(parts)
                     + f" | {figures} | {exact} | {rough:.2f} |")
    if rough_photo is not None:
        lines.append("")
        lines.append(f"Roughness: on the photographs' smooth cells (bench/legibility.py); "
                     f"the photographs' own is {rough_photo:.2f}.")
    table = "\n".join(lines) + "\n"
    print(table, end="")
    if out:
        with open(out, "w") as f:
            f.write(table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
