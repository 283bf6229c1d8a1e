#!/usr/bin/python3
"""tessark's HTML pages opened in a real browser (Debian's headless Chromium).

  html_browser_test.py TESSARK

For each look (plain, dithered, and each colour mode) it writes the page of a
test pattern, opens it in Chromium with a private profile and a timeout, and
checks that the page loads without errors, that the text of its <pre> is the
picture's text (the same options without --html, its colour codes left out),
and that the screenshot shows the pattern: the mean brightness of each band
of the pattern follows the band's grey. Prints "N passed, N failed".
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
FONT_PX = 8  # the page's font size and line height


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
               "--enable-logging=stderr", "--v=0", "--window-size=800,600"]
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


def band_means(png, lines):
    """The mean brightness of each band's cells, top half then bottom half."""
    image = Image.open(png).convert("L")
    top = lines * FONT_PX
    # The picture's right edge: the last column of ink in its bottom half,
    # whose right band is black in every look.
    right = 0
    for x in range(image.width):
        if min(image.getpixel((x, y)) for y in range(top // 2, top)) < 128:
            right = x + 1
    means = []
    for half in (0, 1):
        for band in range(4):
            x0, x1 = band * right // 4, (band + 1) * right // 4
            y0, y1 = half * top // 2, (half + 1) * top // 2
            # The inner part of the band, away from its neighbours' edges.
            box = (x0 + (x1 - x0) // 4, y0 + (y1 - y0) // 4, x1 - (x1 - x0) // 4, y1 - (y1 - y0) // 4)
            crop = image.crop(box)
            data = list(crop.getdata())
            means.append(sum(data) / max(len(data), 1))
    return right, means


# Each look, and the mean brightness its darkest band must stay below: ink
# on white paper, of characters 8 pixels high, covers only part of a cell,
# while coloured cells and half blocks fill theirs.
LOOKS = [
    ("plain", [], 200),
    ("plain, a ramp to escape", ["--ramp", "&<>\"' "], 220),
    ("dithered", ["--dither"], 200),
    ("coloured characters", ["--color", "--color-mode=chars"], 200),
    ("coloured cells", ["--color", "--color-mode=cells"], 60),
    ("coloured cells, 16 colours dithered",
     ["--color", "--color-mode=cells", "--colors=16", "--dither"], 60),
    ("half blocks", ["--color", "--color-mode=blocks"], 20),
    ("half blocks, 256 colours", ["--color", "--color-mode=blocks", "--colors=256"], 20),
]


def check(tool, options, darkest, work):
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
    right, means = band_means(png, lines)
    if right < WIDTH:  # narrower than a pixel a column: no picture there
        failures.append("the picture is not on the screenshot (right edge %d)" % right)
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
        for name, options, darkest in LOOKS:
            try:
                failures = check(tool, options, darkest, work)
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
