#!/usr/bin/env python3
"""What shrinking a JPEG while decoding it changes in the text, look by look.

  bench/reduction_fidelity.py TESSARK [WIDTH ...]
  TESSARK_FIDELITY_FORMAT=webp bench/reduction_fidelity.py TESSARK   (default jpg)

Converts photographs (python3-skimage's, resized to 4000 x 3000 and saved as
JPEG, or WebP, at quality 90 with ImageMagick) and two star fields (the Hubble deep
field, resized, and single white pixels on black) at each width (default 50
80 100 160 200 columns) in every look, once as tessark decides (shrunk while
decoding where the reduction rule allows) and once with --exact-scale, and
compares the two texts cell by cell: a cell is a character with the colours
it is drawn in. For each look it prints the share of cells that changed and
by how much: ramp steps for the characters, the largest change of a channel
in 24-bit colour (and the share of cells where it is more than 4 of 255);
a palette colour either changes or not.

Two more columns say what those shares mean. "noise": the share of cells
that change, with the whole decode, when every channel of the first photo
moves by -1, 0 or +1 at random, a change no one can see: the looks that
diffuse their error move most of their cells for it, so for them a share of
changed cells says little. "legibility": the change of the score of
bench/legibility.py (the text as a terminal draws it against the photo,
100 columns, the photographs: a star field is almost all one tone, where a
correlation measures noise), the shrunk decode's score less the whole one's,
the least and the most. The last lines give the worst look by each.
"""
import os, subprocess, sys, tempfile

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import legibility  # noqa: E402
import render_text  # noqa: E402  (on the path legibility puts it on)

DATA = "/usr/lib/python3/dist-packages/skimage/data"
PHOTOS = ["astronaut.png", "chelsea.png", "coffee.png", "motorcycle_left.png", "rocket.jpg"]
RAMP = "#M@HX$%+/;:=-,. "
LOOKS = [
    ("plain", []),
    ("dither", ["--dither"]),
    ("chars 16", ["--color", "--color-mode=chars", "--colors=16"]),
    ("chars 256", ["--color", "--color-mode=chars", "--colors=256"]),
    ("chars 24-bit", ["--color", "--color-mode=chars", "--colors=24bit"]),
    ("cells 16", ["--color", "--color-mode=cells", "--colors=16"]),
    ("cells 256", ["--color", "--color-mode=cells", "--colors=256"]),
    ("cells 24-bit", ["--color", "--color-mode=cells", "--colors=24bit"]),
    ("blocks 16", ["--color", "--color-mode=blocks", "--colors=16"]),
    ("blocks 256", ["--color", "--color-mode=blocks", "--colors=256"]),
    ("blocks 24-bit", ["--color", "--color-mode=blocks", "--colors=24bit"]),
    ("blocks 256 dither", ["--color", "--color-mode=blocks", "--colors=256", "--dither"]),
    ("symbols 16", ["--color", "--color-mode=symbols", "--colors=16"]),
    ("symbols 256", ["--color", "--color-mode=symbols", "--colors=256"]),
    ("symbols 24-bit", ["--color", "--color-mode=symbols", "--colors=24bit"]),
]
# The looks drawn on paper (dark ink on white); the others on a dark terminal.
ON_PAPER = ("plain", "dither")


def cells(text):
    """The cells of a text: (character, foreground, background) per line, a
    palette colour as its index, ("p", index)."""
    return render_text.parse(text, palette=lambda n: ("p", n))


def colour_change(a, b):
    if a == b:
        return 0
    if isinstance(a, tuple) and isinstance(b, tuple) and len(a) == 3 and len(b) == 3:
        return max(abs(x - y) for x, y in zip(a, b))
    return None  # a palette colour changed


def changed_share(a, b):
    a, b = cells(a), cells(b)
    total = sum(len(r) for r in a)
    return 100.0 * sum(x != y for ra, rb in zip(a, b) for x, y in zip(ra, rb)) / total


def text_of(tessark, args, picture, *more):
    return subprocess.run([tessark, *args, *more, "-o", "-", picture], check=True,
                          capture_output=True).stdout.decode()


def noisy_pair(picture, work):
    """The picture decoded whole as PNG, and the same with invisible noise."""
    pixels = numpy.asarray(Image.open(picture).convert("RGB")).astype(numpy.int16)
    noise = numpy.random.default_rng(7).integers(-1, 2, pixels.shape)
    pair = (os.path.join(work, "clean.png"), os.path.join(work, "noisy.png"))
    Image.fromarray(pixels.astype(numpy.uint8)).save(pair[0])
    Image.fromarray(numpy.clip(pixels + noise, 0, 255).astype(numpy.uint8)).save(pair[1])
    return pair


def legibility_change(tessark, args, look, picture):
    """The score of the shrunk decode's text less the whole decode's, at 100 columns."""
    rows = text_of(tessark, [], picture, "-w", "100").count("\n")
    scores = []
    for exact in ([], ["--exact-scale"]):
        text = text_of(tessark, args, picture, *exact, "-w", "100", "-H", str(rows))
        scores.append(legibility.measure(picture, text, dark=look not in ON_PAPER,
                                         columns=100, rows=rows)["score"])
    return scores[0] - scores[1]


def main():
    tessark = os.path.realpath(sys.argv[1])
    widths = [int(w) for w in sys.argv[2:]] or [50, 80, 100, 160, 200]
    work = tempfile.mkdtemp()
    pictures = []
    convert = "/usr/bin/convert"
    ext = os.environ.get("TESSARK_FIDELITY_FORMAT", "jpg")
    for name in PHOTOS + ["hubble_deep_field.jpg"]:
        out = os.path.join(work, os.path.splitext(name)[0] + "." + ext)
        subprocess.run([convert, os.path.join(DATA, name), "-resize", "4000x3000!",
                        "-quality", "90", out], check=True)
        pictures.append(out)
    stars = os.path.join(work, "stars." + ext)
    subprocess.run([convert, "-size", "4000x3000", "xc:gray50", "-seed", "7", "+noise", "Random",
                    "-colorspace", "gray", "-threshold", "99.7%", "-quality", "90", stars],
                   check=True)
    pictures.append(stars)
    clean, noisy = noisy_pair(pictures[0], work)
    worst = worst_score = None
    print(f"{'look':<20} {'cells':>9} {'changed':>8} {'by 1 step':>9} {'by more':>8} "
          f"{'colour':>7} {'max step':>8} {'max channel':>11} {'over 4':>7} {'noise':>6} "
          f"{'legibility':>17}")
    for look, args in LOOKS:
        total = changed = char_one = char_more = colour = 0
        max_step = max_channel = over4 = 0
        for picture in pictures:
            for width in widths:
                texts = []
                for exact in ([], ["--exact-scale"]):
                    texts.append(subprocess.run([tessark, *args, *exact, "-w", str(width), "-o",
                                                 "-", picture], check=True,
                                                capture_output=True).stdout.decode())
                a, b = cells(texts[0]), cells(texts[1])
                assert len(a) == len(b)
                for ra, rb in zip(a, b):
                    assert len(ra) == len(rb)
                    for ca, cb in zip(ra, rb):
                        total += 1
                        if ca == cb:
                            continue
                        changed += 1
                        if ca[0] != cb[0] and ca[0] in RAMP and cb[0] in RAMP:
                            step = abs(RAMP.index(ca[0]) - RAMP.index(cb[0]))
                            max_step = max(max_step, step)
                            if step == 1:
                                char_one += 1
                            else:
                                char_more += 1
                        for x, y in ((ca[1], cb[1]), (ca[2], cb[2])):
                            c = colour_change(x, y)
                            if c is None:
                                colour += 1
                            elif c:
                                max_channel = max(max_channel, c)
                                colour += 1
                                over4 += c > 4
        share = 100.0 * changed / total
        noise = changed_share(text_of(tessark, args, clean, "-w", "100"),
                              text_of(tessark, args, noisy, "-w", "100"))
        scores = [legibility_change(tessark, args, look, p) for p in pictures[:len(PHOTOS)]]
        print(f"{look:<20} {total:>9} {share:>7.2f}% {100.0 * char_one / total:>8.2f}% "
              f"{100.0 * char_more / total:>7.2f}% {100.0 * colour / total:>6.2f}% "
              f"{max_step:>8} {max_channel:>11} {100.0 * over4 / total:>6.2f}% {noise:>5.1f}% "
              f"{min(scores):>+8.4f} {max(scores):>+8.4f}")
        if worst is None or share > worst[1]:
            worst = (look, share)
        if worst_score is None or min(scores) < worst_score[1]:
            worst_score = (look, min(scores))
    print(f"worst look: {worst[0]}, {worst[1]:.2f}% of cells changed")
    print(f"worst look by legibility: {worst_score[0]}, {worst_score[1]:+.4f}")


if __name__ == "__main__":
    main()
