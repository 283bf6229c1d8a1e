#!/usr/bin/python3
"""How legible a character picture is: the text drawn as a terminal draws it,
compared with the photograph it was made from.

  legibility.py [--dark] [--exact-shades] PHOTO TEXT_FILE

prints one line: score, cell-tone correlation, blurred structural similarity,
and for a coloured text its colour fidelity and mean CIEDE2000.

The text (UTF-8 with SGR colour codes) is drawn on a grid of 8 x 16 px cells
in DejaVu Sans Mono: every glyph as the font draws it, anti-aliased, clipped to
its cell (the shades U+2591-2593 too, as the font's dot patterns, unless
--exact-shades fills them at 1/4, 1/2 and 3/4); the block elements U+2580-259F
and the sextants U+1FB00-1FB3B as exact fills, as terminals draw them. Ink is
blended over the cell's background in encoded sRGB, as terminals do. Paper is
white with black ink, or with --dark black with light grey ink (xterm's).

The photograph is resized to the drawn text's size (area average in linear
light). Lines past the grid are cut, missing lines stay paper: the caller
gives the grid (--columns, --rows), by default the text's own.

The figures, all in CIE L*a*b* (D65):
- tone: the Pearson correlation over all cells of the cell's mean L*;
- ssim: the structural similarity of L* after a Gaussian blur of half a cell
  width (sigma 4 px), taken at a quarter of the resolution (11-tap window,
  sigma 1.5, constants of L* range 100);
- colour (coloured texts only): 1 - dE / dE_flat, where dE is the mean
  CIEDE2000 between text and photo after the same blur and dE_flat that of a
  flat picture of the photo's mean colour, so 1 is exact and 0 no better than
  one flat colour (clamped at 0).
The score is the mean of tone and ssim, and of colour too for a coloured text.
An exact rendering of the photograph scores 1; cells shuffled or an unrelated
photograph score about 0; a negative scores below 0.

Apart from the score, a figure for speckle: roughness, on the photograph's
smooth cells (its 2 x 4 parts of each within 5 of the cell's mean L*a*b*,
and the mean within 2 of its eight neighbours'), the mean distance in
L*a*b* of a cell's mean after the same blur to the mean of its eight
neighbours', for the text; the photograph's own is given beside it. A text
that draws a smooth area in cells of different colours that mix to about
the same one (error diffusion) has it higher, though its score is as high.

Needs numpy, PIL and fonts-dejavu-core only (no scipy, no skimage), so its
tests run with the test group of scripts/install-deps.sh.
"""
import argparse
import functools
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# The terminal's text is read as the README's pictures read it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import render_text  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_W, CELL_H = 8, 16
FONT_SIZE = 13  # DejaVu Sans Mono's advance at 13 px is 7.8 px: an 8 px cell
LIGHT = ((255, 255, 255), (0, 0, 0))  # paper, ink
DARK = ((0, 0, 0), (229, 229, 229))
BLUR_SIGMA = 4.0
DOWN = 4


def parse(text):
    """Lines of cells (character, foreground or None, background or None), as
    scripts/render_text.py reads a terminal's text, and whether any cell is
    coloured."""
    lines = render_text.parse(text)
    coloured = any(fg is not None or bg is not None for line in lines for _, fg, bg in line)
    return lines, coloured


def _fill(boxes):
    """A cell mask filled in the given boxes of eighths (x0, y0, x1, y1) of 8 x 8."""
    mask = np.zeros((CELL_H, CELL_W), np.float32)
    for x0, y0, x1, y1 in boxes:
        mask[y0 * CELL_H // 8:y1 * CELL_H // 8, x0 * CELL_W // 8:x1 * CELL_W // 8] = 1
    return mask


def _sextant_mask(code):
    # U+1FB00-1FB3B: the 2 x 3 patterns 1..62 without the half blocks (21, 42).
    n = code - 0x1FB00 + 1
    if n >= 21:
        n += 1
    if n >= 42:
        n += 1
    mask = np.zeros((CELL_H, CELL_W), np.float32)
    rows = [0, 5, 11, 16]  # 16 px in thirds
    for bit in range(6):
        if n >> bit & 1:
            r, c = bit // 2, bit % 2
            mask[rows[r]:rows[r + 1], c * 4:(c + 1) * 4] = 1
    return mask


QUADRANTS = {  # U+2596-259F: which of top-left, top-right, bottom-left, bottom-right
    0x2596: "0010", 0x2597: "0001", 0x2598: "1000", 0x2599: "1011", 0x259A: "1001",
    0x259B: "1110", 0x259C: "1101", 0x259D: "0100", 0x259E: "0110", 0x259F: "0111"}


@functools.lru_cache(maxsize=None)
def glyph_mask(ch, exact_shades=False):
    """The ink coverage (0..1) of one character in an 8 x 16 cell."""
    code = ord(ch)
    if ch == " ":
        return np.zeros((CELL_H, CELL_W), np.float32)
    if 0x2581 <= code <= 0x2588:  # lower eighths up to the full block
        return _fill([(0, 8 - (code - 0x2580), 8, 8)])
    if code == 0x2580:
        return _fill([(0, 0, 8, 4)])
    if 0x2589 <= code <= 0x258F:  # left seven eighths down to one eighth
        return _fill([(0, 0, 8 - (code - 0x2588), 8)])
    if code == 0x2590:
        return _fill([(4, 0, 8, 8)])
    if code == 0x2594:
        return _fill([(0, 0, 8, 1)])
    if code == 0x2595:
        return _fill([(7, 0, 8, 8)])
    if code in QUADRANTS:
        q = QUADRANTS[code]
        boxes = [b for b, on in zip([(0, 0, 4, 4), (4, 0, 8, 4), (0, 4, 4, 8), (4, 4, 8, 8)], q)
                 if on == "1"]
        return _fill(boxes)
    if 0x1FB00 <= code <= 0x1FB3B:
        return _sextant_mask(code)
    if exact_shades and 0x2591 <= code <= 0x2593:
        return np.full((CELL_H, CELL_W), (code - 0x2590) / 4, np.float32)
    return _font_mask(ch)


@functools.lru_cache(maxsize=None)
def _font():
    return ImageFont.truetype(FONT, FONT_SIZE)


@functools.lru_cache(maxsize=None)
def _font_mask(ch):
    font = _font()
    ascent, descent = font.getmetrics()
    # The font's line (ascent + descent = 16 px at 13 px) fills the cell; a
    # glyph that reaches past it (the shades, the full block) is clipped.
    baseline = (CELL_H - (ascent + descent)) // 2 + ascent
    image = Image.new("L", (CELL_W * 3, CELL_H * 3), 0)
    ImageDraw.Draw(image).text((CELL_W, CELL_H + baseline), ch, font=font, fill=255, anchor="ls")
    cell = np.asarray(image, np.float32)[CELL_H:2 * CELL_H, CELL_W:2 * CELL_W] / 255
    return cell


def draw(lines, columns, rows, dark=False, exact_shades=False):
    """The text drawn as a terminal shows it: an array rows*16 x columns*8 x 3 of sRGB 0..1."""
    paper, ink = DARK if dark else LIGHT
    out = np.empty((rows, CELL_H, columns, CELL_W, 3), np.float32)
    out[:] = np.array(paper, np.float32) / 255
    for r, cells in enumerate(lines[:rows]):
        for c, (ch, fg, bg) in enumerate(cells[:columns]):
            back = np.array(bg if bg is not None else paper, np.float32) / 255
            front = np.array(fg if fg is not None else ink, np.float32) / 255
            mask = glyph_mask(ch, exact_shades)[:, :, None]
            out[r, :, c, :, :] = back + mask * (front - back)
    return out.reshape(rows * CELL_H, columns * CELL_W, 3)


def to_linear(srgb):
    return np.where(srgb <= 0.04045, srgb / 12.92, ((srgb + 0.055) / 1.055) ** 2.4)


def to_srgb(linear):
    encoded = 1.055 * np.maximum(linear, 0) ** (1 / 2.4) - 0.055
    return np.where(linear <= 0.0031308, 12.92 * linear, encoded)


def linear_to_lab(rgb):
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = rgb @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > (6 / 29) ** 3, np.cbrt(xyz), xyz / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]),
                     200 * (f[..., 1] - f[..., 2])], -1)


def _gauss_kernel(sigma):
    radius = int(3 * sigma + 0.5)
    x = np.arange(-radius, radius + 1)
    k = np.exp(-x * x / (2 * sigma * sigma))
    return k / k.sum()


def blur(image, sigma):
    """A separable Gaussian blur of the first two axes, edges repeated."""
    k = _gauss_kernel(sigma)
    r = len(k) // 2
    for axis in (0, 1):
        pad = [(0, 0)] * image.ndim
        pad[axis] = (r, r)
        padded = np.pad(image, pad, mode="edge")
        acc = np.zeros_like(image, dtype=np.float64)
        n = image.shape[axis]
        for i, w in enumerate(k):
            acc += w * np.take(padded, range(i, i + n), axis=axis)
        image = acc
    return image


def shrink(image, factor):
    h, w = image.shape[0] // factor * factor, image.shape[1] // factor * factor
    image = image[:h, :w]
    return image.reshape(h // factor, factor, w // factor, factor, *image.shape[2:]).mean((1, 3))


def ssim(a, b, data_range=100.0):
    k = _gauss_kernel(1.5)
    def window(x):
        r = len(k) // 2
        x = np.pad(x, r, mode="reflect")
        x = np.apply_along_axis(lambda v: np.convolve(v, k, "valid"), 0, x)
        return np.apply_along_axis(lambda v: np.convolve(v, k, "valid"), 1, x)
    c1, c2 = (0.01 * data_range) ** 2, (0.03 * data_range) ** 2
    ma, mb = window(a), window(b)
    va = window(a * a) - ma * ma
    vb = window(b * b) - mb * mb
    cov = window(a * b) - ma * mb
    s = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(s.mean())


def ciede2000(lab1, lab2):
    """CIEDE2000 between two arrays of L*a*b* (last axis), kL = kC = kH = 1."""
    L1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    L2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    C1, C2 = np.hypot(a1, b1), np.hypot(a2, b2)
    Cm = (C1 + C2) / 2
    G = 0.5 * (1 - np.sqrt(Cm ** 7 / (Cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dLp = L2 - L1
    dCp = C2p - C1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(C1p * C2p == 0, 0, dh)
    dHp = 2 * np.sqrt(C1p * C2p) * np.sin(np.radians(dh) / 2)
    Lpm = (L1 + L2) / 2
    Cpm = (C1p + C2p) / 2
    hsum = h1p + h2p
    hpm = np.where(np.abs(h1p - h2p) > 180, np.where(hsum < 360, hsum + 360, hsum - 360), hsum) / 2
    hpm = np.where(C1p * C2p == 0, hsum, hpm)
    T = (1 - 0.17 * np.cos(np.radians(hpm - 30)) + 0.24 * np.cos(np.radians(2 * hpm))
         + 0.32 * np.cos(np.radians(3 * hpm + 6)) - 0.20 * np.cos(np.radians(4 * hpm - 63)))
    dtheta = 30 * np.exp(-((hpm - 275) / 25) ** 2)
    Rc = 2 * np.sqrt(Cpm ** 7 / (Cpm ** 7 + 25.0 ** 7))
    Sl = 1 + 0.015 * (Lpm - 50) ** 2 / np.sqrt(20 + (Lpm - 50) ** 2)
    Sc = 1 + 0.045 * Cpm
    Sh = 1 + 0.015 * Cpm * T
    Rt = -np.sin(np.radians(2 * dtheta)) * Rc
    return np.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2
                   + Rt * (dCp / Sc) * (dHp / Sh))


def load_photo(path, width, height):
    """The photograph as linear RGB 0..1 at width x height (area average in linear light)."""
    image = Image.open(path).convert("RGB")
    linear = to_linear(np.asarray(image, np.float32) / 255)
    planes = [Image.fromarray(linear[..., i].astype(np.float32), "F")
              .resize((width, height), Image.BOX) for i in range(3)]
    return np.stack([np.asarray(p, np.float64) for p in planes], -1)


def _lightness_to_linear(lightness):
    f = (lightness + 16) / 116
    return np.where(f > 6 / 29, f ** 3, 3 * (6 / 29) ** 2 * (f - 4 / 29))


def medium_range(dark=False):
    """The L* from the paper to the densest printable ASCII glyph's field on
    it: (paper's, densest's)."""
    paper, ink = (np.array(c, np.float64) / 255 for c in (DARK if dark else LIGHT))
    light = [to_linear(paper + glyph_mask(chr(code)).astype(np.float64)[..., None] * (ink - paper)).mean(
        (0, 1)) for code in range(0x21, 0x7F)]
    lightness = [float(linear_to_lab(v)[0]) for v in light]
    return float(linear_to_lab(to_linear(paper))[0]), (max(lightness) if dark else min(lightness))


def no_glyphs(photo_linear, dark=False, per_cell=True):
    """What the best plain text could draw if its characters had no texture
    and any tone: the photograph's L* put linearly into the medium's range
    (medium_range), one flat grey a cell, or at every pixel; sRGB like draw().
    Against it a ramp's score is what its glyphs' texture and steps cost."""
    lightness = linear_to_lab(photo_linear)[..., 0]
    if per_cell:  # each cell's mean L*, as the tone figure takes it
        rows, columns = photo_linear.shape[0] // CELL_H, photo_linear.shape[1] // CELL_W
        means = lightness.reshape(rows, CELL_H, columns, CELL_W).mean((1, 3))
        lightness = np.repeat(np.repeat(means, CELL_H, 0), CELL_W, 1)
    paper, densest = medium_range(dark)
    ink = lightness / 100 if dark else (100 - lightness) / 100  # light ink draws light on black
    drawn = paper + (densest - paper) * ink
    return np.repeat(to_srgb(_lightness_to_linear(drawn))[..., None], 3, -1)


SMOOTH_PARTS, SMOOTH_NEIGHBOURS = 5.0, 2.0


def _neighbours_mean(cells):
    padded = np.pad(cells, ((1, 1), (1, 1), (0, 0)), mode="edge")
    h, w = cells.shape[:2]
    total = sum(padded[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3)) - cells
    return total / 8


def roughness(photo_linear, text_linear):
    """(text's roughness, photograph's, smooth cells) on the photograph's
    smooth cells (see the module's text); the figures are None without any."""
    rows, columns = photo_linear.shape[0] // CELL_H, photo_linear.shape[1] // CELL_W

    def cell_lab(image, parts_high=1, parts_wide=1):
        h, w = CELL_H // parts_high, CELL_W // parts_wide
        means = image.reshape(rows * parts_high, h, columns * parts_wide, w, 3).mean((1, 3))
        return linear_to_lab(means)

    cells = cell_lab(photo_linear)
    parts = cell_lab(photo_linear, 4, 2).reshape(rows, 4, columns, 2, 3)
    spread = np.sqrt(((parts - cells[:, None, :, None, :]) ** 2).sum(-1)).max((1, 3))
    step = np.sqrt(((_neighbours_mean(cells) - cells) ** 2).sum(-1))
    smooth = (spread < SMOOTH_PARTS) & (step < SMOOTH_NEIGHBOURS)
    count = int(smooth.sum())
    if count == 0:
        return None, None, 0

    def rough(image):
        lab = cell_lab(blur(image, BLUR_SIGMA))
        return float(np.sqrt(((_neighbours_mean(lab) - lab) ** 2).sum(-1))[smooth].mean())

    return rough(text_linear), rough(photo_linear), count


def score(photo_linear, text_srgb, coloured):
    """The figures for a drawn text (sRGB) against the photograph (linear), same size."""
    text_linear = to_linear(text_srgb.astype(np.float64))
    rows, columns = photo_linear.shape[0] // CELL_H, photo_linear.shape[1] // CELL_W
    lab_photo, lab_text = linear_to_lab(photo_linear), linear_to_lab(text_linear)
    cells_photo = lab_photo[..., 0].reshape(rows, CELL_H, columns, CELL_W).mean((1, 3)).ravel()
    cells_text = lab_text[..., 0].reshape(rows, CELL_H, columns, CELL_W).mean((1, 3)).ravel()
    if cells_photo.std() == 0 or cells_text.std() == 0:
        tone = 0.0
    else:
        tone = float(np.corrcoef(cells_photo, cells_text)[0, 1])
    blurred_photo = shrink(blur(photo_linear, BLUR_SIGMA), DOWN)
    blurred_text = shrink(blur(text_linear, BLUR_SIGMA), DOWN)
    lab_bp, lab_bt = linear_to_lab(blurred_photo), linear_to_lab(blurred_text)
    structure = ssim(lab_bp[..., 0], lab_bt[..., 0])
    result = {"tone": tone, "ssim": structure}
    result["rough"], result["rough photo"], result["smooth cells"] = roughness(photo_linear, text_linear)
    if coloured:
        de = float(ciede2000(lab_bp, lab_bt).mean())
        flat = np.broadcast_to(linear_to_lab(blurred_photo.reshape(-1, 3).mean(0)), lab_bp.shape)
        de_flat = float(ciede2000(lab_bp, flat).mean())
        result["de"] = de
        result["colour"] = max(0.0, 1 - de / de_flat) if de_flat > 0 else 0.0
        result["score"] = (tone + structure + result["colour"]) / 3
    else:
        result["score"] = (tone + structure) / 2
    return result


def measure(photo_path, text, dark=False, exact_shades=False, columns=None, rows=None):
    lines, coloured = parse(text)
    columns = columns or max((len(l) for l in lines), default=1)
    rows = rows or max(len(lines), 1)
    drawn = draw(lines, columns, rows, dark, exact_shades)
    photo = load_photo(photo_path, columns * CELL_W, rows * CELL_H)
    return score(photo, drawn, coloured)


def format_result(result):
    parts = [f"score {result['score']:.3f}", f"tone {result['tone']:.3f}",
             f"ssim {result['ssim']:.3f}"]
    if "colour" in result:
        parts += [f"colour {result['colour']:.3f}", f"dE {result['de']:.2f}"]
    if result["rough"] is not None:
        parts += [f"roughness {result['rough']:.2f} (photograph {result['rough photo']:.2f}"
                  f" on {result['smooth cells']} smooth cells)"]
    return "  ".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dark", action="store_true", help="a dark terminal: light ink on black")
    ap.add_argument("--exact-shades", action="store_true",
                    help="the shades as exact fills of 1/4, 1/2, 3/4 instead of the font's")
    ap.add_argument("--columns", type=int, help="the grid's columns (default: the text's)")
    ap.add_argument("--rows", type=int, help="the grid's rows (default: the text's lines)")
    ap.add_argument("photo")
    ap.add_argument("text")
    args = ap.parse_args()
    with open(args.text, encoding="utf-8", errors="replace") as f:
        text = f.read()
    print(format_result(measure(args.photo, text, args.dark, args.exact_shades,
                                args.columns, args.rows)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
