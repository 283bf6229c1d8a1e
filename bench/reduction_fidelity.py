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
a palette colour either changes or not. The last line is the worst look.
"""
import os, re, subprocess, sys, tempfile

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
]
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells(text):
    """The cells of a text: (character, foreground, background) per line."""
    lines = []
    for line in text.split("\r\n"):
        fg = bg = None
        row = []
        pos = 0
        for m in SGR.finditer(line):
            row.extend((ch, fg, bg) for ch in line[pos:m.start()])
            pos = m.end()
            params = [int(p) if p else 0 for p in m.group(1).split(";")]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                elif p in (38, 48):
                    kind = params[i + 1]
                    value = tuple(params[i + 2:i + 5]) if kind == 2 else ("p", params[i + 2])
                    i += 4 if kind == 2 else 2
                    if p == 38:
                        fg = value
                    else:
                        bg = value
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = ("p", p)
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = ("p", p)
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                i += 1
        row.extend((ch, fg, bg) for ch in line[pos:])
        lines.append(row)
    return lines


def colour_change(a, b):
    if a == b:
        return 0
    if isinstance(a, tuple) and isinstance(b, tuple) and len(a) == 3 and len(b) == 3:
        return max(abs(x - y) for x, y in zip(a, b))
    return None  # a palette colour changed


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
    worst = None
    print(f"{'look':<20} {'cells':>9} {'changed':>8} {'by 1 step':>9} {'by more':>8} "
          f"{'colour':>7} {'max step':>8} {'max channel':>11} {'over 4':>7}")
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
        print(f"{look:<20} {total:>9} {share:>7.2f}% {100.0 * char_one / total:>8.2f}% "
              f"{100.0 * char_more / total:>7.2f}% {100.0 * colour / total:>6.2f}% "
              f"{max_step:>8} {max_channel:>11} {100.0 * over4 / total:>6.2f}%")
        if worst is None or share > worst[1]:
            worst = (look, share)
    print(f"worst look: {worst[0]}, {worst[1]:.2f}% of cells changed")


if __name__ == "__main__":
    main()
