#!/usr/bin/python3
"""tessark's HTML pages opened in a real browser (Debian's headless Chromium).

  html_browser_test.py TESSARK

For each look (plain, dithered, and each colour mode) it writes the page of a
test pattern, opens it in Chromium with a private profile and a timeout, and
checks that the page loads without errors, that the text of its <pre> is the
picture's text (the same options without --html, its colour codes left out),
and that the screenshot shows the pattern: the mean brightness of each band
of the pattern follows the band's grey; that the cells on the screen have
the shape the text was made for; and that a fitted page fills the window's
width. Prints "N passed, N failed".
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

TIMEOUT = 60
# The pattern: 64 x 16 pixels, four bands of 16 columns each, greys rising
# left to right in the top half and falling in the bottom half.
GREYS = [0, 85, 170, 255]
WIDTH, HEIGHT, BAND = 64, 16, 16


def write_pattern(path):
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # a BMP stores the bottom row first
        greys = GREYS if y < HEIGHT // 2 else GREYS[::-1]
        row = b"".join(bytes([greys[x // BAND]] * 3) for x in range(WIDTH))
        rows.append(row)
    pixels = b"".join(rows)
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + WIDTH.to_bytes(4, "little") + HEIGHT.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def chromium(args, work):
    browser = shutil.which("chromium")
    if not browser:
        raise RuntimeError("chromium is missing: run scripts/install-deps.sh")
    command = [browser, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile"),
               "--enable-logging=stderr", "--v=0", "--window-size=%d,600" % WINDOW_WIDTH]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to run as root
    return subprocess.run(command + args, capture_output=True, text=True, timeout=TIMEOUT,
                          cwd=work)


def pre_text(dom):
    match = re.search(r"<pre>(.*)</pre>", dom, re.S)
    if not match:
        return None
    text = html.unescape(re.sub(r"<[^>]*>", "", match.group(1)))
    return text[1:] if text.startswith("\n") else text


def extent(image):
    """The picture's right and bottom edges on the screenshot: the last column
    and row with ink (its bottom right band is black in every look)."""
    width, height = image.size
    data = image.load()
    right = bottom = 0
    for y in range(height):
        for x in range(width):
            if data[x, y] < 128:
                right, bottom = max(right, x + 1), y + 1
    return right, bottom


def band_means(image, right, bottom):
    """The mean brightness of each band's cells, top half then bottom half."""
    means = []
    for half in (0, 1):
        for band in range(4):
            x0, x1 = band * right // 4, (band + 1) * right // 4
            y0, y1 = half * bottom // 2, (half + 1) * bottom // 2
            # The inner part of the band, away from its neighbours' edges.
            box = (x0 + (x1 - x0) // 4, y0 + (y1 - y0) // 4, x1 - (x1 - x0) // 4, y1 - (y1 - y0) // 4)
            crop = image.crop(box)
            data = list(crop.getdata())
            means.append(sum(data) / max(len(data), 1))
    return means


# Each look, the mean brightness its darkest band must stay below (ink on
# white paper, of characters 8 pixels high, covers only part of a cell, while
# coloured cells and half blocks fill theirs), and the shape of its cells on
# the screen, height over width, where they are filled to their edges: the
# aspect the text was made for (2 unless -a), within 4 %.
LOOKS = [
    ("plain", [], 200, None),
    ("plain, a ramp to escape", ["--ramp", "&<>\"' "], 220, None),
    ("dithered", ["--dither"], 200, None),
    ("coloured characters", ["--color", "--color-mode=chars"], 200, None),
    ("coloured cells", ["--color", "--color-mode=cells"], 60, 2.0),
    ("coloured cells, 16 colours dithered",
     ["--color", "--color-mode=cells", "--colors=16", "--dither"], 60, 2.0),
    ("half blocks", ["--color", "--color-mode=blocks"], 20, 2.0),
    ("half blocks, 256 colours", ["--color", "--color-mode=blocks", "--colors=256"], 20, 2.0),
    ("half blocks, -w 32 -a 1.5", ["--color", "--color-mode=blocks", "-w", "32", "-a", "1.5"],
     20, 1.5),
    # Fitted, the page fills the window's width (800 px) to within 4 %.
    ("half blocks, --fit", ["--color", "--color-mode=blocks", "--fit", "-w", "40"], 20, 2.0),
]
WINDOW_WIDTH = 800


def check(tool, options, darkest, aspect, work):
    failures = []
    bmp = os.path.join(work, "pattern.bmp")
    page = os.path.join(work, "pattern.html")
    run = subprocess.run([tool, "--html", "--lf", "-o", page] + options + [bmp],
                         capture_output=True, timeout=TIMEOUT)
    if run.returncode != 0:
        return ["tessark --html failed: %r" % run.stderr]
    text = subprocess.run([tool, "--lf", "-o", "-"] + options + [bmp], capture_output=True,
                          timeout=TIMEOUT).stdout.decode("utf-8")
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    lines = text.count("\n")
    url = "file://" + page
    dom = chromium(["--dump-dom", url], work)
    errors = [l for l in dom.stderr.splitlines() if "CONSOLE" in l or "Uncaught" in l]
    if dom.returncode != 0 or errors:
        failures.append("the page did not load cleanly: %s" % (errors or dom.returncode))
    if pre_text(dom.stdout) != text:
        failures.append("the page's text is not the picture's text:\n%r\n%r"
                        % (pre_text(dom.stdout), text))
    png = os.path.join(work, "shot.png")
    shot = chromium(["--screenshot=" + png, url], work)
    if shot.returncode != 0 or not os.path.exists(png):
        return failures + ["no screenshot: %s" % shot.stderr[-500:]]
    image = Image.open(png).convert("L")
    right, bottom = extent(image)
    means = band_means(image, right, bottom)
    columns = max(len(line) for line in text.split("\n"))
    if right < columns:  # narrower than a pixel a column: no picture there
        failures.append("the picture is not on the screenshot (right edge %d)" % right)
    if aspect is not None and lines and right:
        shape = (bottom / lines) / (right / columns)
        if abs(shape / aspect - 1) > 0.04:
            failures.append("cells of %.3f x 1 on the screen, not %g x 1 (%d x %d px, %d x %d)"
                            % (shape, aspect, right, bottom, columns, lines))
    if "--fit" in options and abs(right / WINDOW_WIDTH - 1) > 0.04:
        failures.append("a fitted page %d px wide in a window of %d" % (right, WINDOW_WIDTH))
    rising, falling = means[:4], means[4:]
    if not (all(a < b for a, b in zip(rising, rising[1:])) and
            all(a > b for a, b in zip(falling, falling[1:])) and
            rising[0] < darkest and falling[3] < darkest and rising[3] > 245 and
            falling[0] > 245):
        failures.append("the bands' brightness does not follow the pattern: %s"
                        % [round(m) for m in means])
    os.remove(png)
    return failures


def main():
    tool = sys.argv[1]
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="tessark-browser-") as work:
        write_pattern(os.path.join(work, "pattern.bmp"))
        for name, options, darkest, aspect in LOOKS:
            try:
                failures = check(tool, options, darkest, aspect, work)
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                failures = [str(e)]
            if failures:
                failed += 1
                print("FAIL %s (%s)" % (name, " ".join(options)))
                for f in failures:
                    print("  " + f)
            else:
                passed += 1
                print("ok   %s" % name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
