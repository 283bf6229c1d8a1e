#!/usr/bin/python3
"""Measures how much ink every printable ASCII glyph of DejaVu Sans Mono
carries, and makes from it the ramp that --measured-ramp uses.

  scripts/measure_glyphs.py [--check]

Each character 0x20-0x7E is drawn as the legibility measure draws it
(bench/legibility.py: 13 px in an 8 x 16 px cell, anti-aliased, clipped to the
cell). Its coverage is the mean ink of the cell, 0 to 1. Its texture is how far
from flat a field of it looks from a distance: the field tiled 3 x 3, blurred
by a Gaussian of half a cell width (sigma 4 px), and the standard deviation of
the middle cell.

The ramp has 16 steps (the character map's vector paths take 16), darkest
first, whose coverages are evenly spaced from the densest glyph's down to
none: step k aims at (15 - k) / 15 of it. For each step the candidates are
the glyphs within half a step of the aim; of those the flattest (least
texture) is taken; where none is that close (the font has a gap between about
0.7 and 0.4 of the densest coverage) the nearest in coverage is taken, so a
glyph may stand on two steps. The last step is the space.

The shades U+2591-2593 are drawn the same way, for the symbols colour mode:
the font draws them as dot patterns, not as flat fills of 1/4, 1/2 and 3/4,
and a terminal blends each pixel's ink over the background in encoded sRGB,
so the light that a shade of two colours shows is worked out pixel by pixel
from its ink.

Writes docs/glyph-coverage.tsv (every glyph: code, character, coverage,
texture), core/measured_ramp.h (the ramp), core/glyph_shapes.h (each
glyph's ink on a grid of 2 x 4 blocks, for --shape: its coverage, and the
light it takes away from white paper or gives on a black terminal) and
core/shade_ink.h (the shades' ink, pixel by pixel). With --check it writes
nothing and exits 1 when any checked-in file differs from what it would write.
"""
import os
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import legibility as L  # noqa: E402

STEPS = 16
TABLE = os.path.join(ROOT, "docs", "glyph-coverage.tsv")
HEADER = os.path.join(ROOT, "core", "measured_ramp.h")
SHAPES = os.path.join(ROOT, "core", "glyph_shapes.h")
SHADE_INK = os.path.join(ROOT, "core", "shade_ink.h")
SHADES = "\u2591\u2592\u2593"


def texture(mask):
    field = np.tile(mask, (3, 3))
    blurred = L.blur(field, L.BLUR_SIGMA)
    middle = blurred[L.CELL_H:2 * L.CELL_H, L.CELL_W:2 * L.CELL_W]
    return float(middle.std())


def measure():
    glyphs = []
    for code in range(0x20, 0x7F):
        mask = L.glyph_mask(chr(code)).astype(np.float64)
        glyphs.append((code, float(mask.mean()), texture(mask)))
    return glyphs


def ramp(glyphs):
    densest = max(coverage for _, coverage, _ in glyphs)
    step = densest / (STEPS - 1)
    chosen = []
    for k in range(STEPS - 1):
        aim = densest * (STEPS - 1 - k) / (STEPS - 1)
        near = [g for g in glyphs if abs(g[1] - aim) <= step / 2 and g[0] != 0x20]
        if near:
            best = min(near, key=lambda g: (g[2], abs(g[1] - aim)))
        else:
            best = min((g for g in glyphs if g[0] != 0x20), key=lambda g: abs(g[1] - aim))
        chosen.append(chr(best[0]))
    return "".join(chosen) + " "


def table_text(glyphs):
    lines = ["# DejaVu Sans Mono, 13 px in an 8 x 16 px cell (scripts/measure_glyphs.py):",
             "# code\tcharacter\tcoverage\ttexture"]
    for code, coverage, tex in glyphs:
        shown = "space" if code == 0x20 else chr(code)
        lines.append(f"{code:#04x}\t{shown}\t{coverage:.4f}\t{tex:.4f}")
    return "\n".join(lines) + "\n"


def header_text(ramp_string, glyphs):
    coverage = {chr(c): v for c, v, _ in glyphs}
    escaped = ramp_string.replace("\\", "\\\\").replace('"', '\\"')
    steps = ", ".join(f"{coverage[c]:.3f}" for c in ramp_string)
    return f"""// The ramp measured in DejaVu Sans Mono (--measured-ramp). Made by
// scripts/measure_glyphs.py, which drew every printable ASCII glyph in an
// 8 x 16 px cell at 13 px (docs/glyph-coverage.tsv has each one's ink): its
// 16 steps, darkest first, have coverages evenly spaced from the densest
// glyph's down to none, each the flattest glyph near its aim, so that a
// field of it blurs into an even tone. Do not edit by hand: run the script.
//
// The coverage of each step: {steps}
#pragma once

#include <string_view>

namespace tessark {{

inline constexpr std::string_view kMeasuredRamp = "{escaped}";

}}  // namespace tessark
"""


# The light of a cell's ink as each background shows it, 0 to 1 of full ink:
# ink is blended over the background in encoded sRGB, so an anti-aliased
# pixel takes away more light from white paper than its coverage says, and
# gives less on black than its coverage of the grey ink would.
INK_LIGHT = {
    "coverage": lambda mask: mask,
    "paper": lambda mask: 1 - L.to_linear(1 - mask),
    "dark": lambda mask: L.to_linear(mask * L.DARK[1][0] / 255) / L.to_linear(L.DARK[1][0] / 255),
}


def shape_rows(seen):
    rows = []
    for code in range(0x20, 0x7F):
        mask = INK_LIGHT[seen](L.glyph_mask(chr(code)).astype(np.float64))
        # The ink of each 4 x 4 px block of the cell: 2 across, 4 down.
        blocks = mask.reshape(4, 4, 2, 4).mean((1, 3))
        values = ", ".join(f"{v:.4f}f" for v in blocks.ravel())
        shown = "space" if code == 0x20 else chr(code).replace("\\", "backslash")
        rows.append(f"    {{{values}}},  // {code:#04x} {shown}")
    return "\n".join(rows)


def shapes_text():
    body = shape_rows("coverage")
    paper = shape_rows("paper")
    dark = shape_rows("dark")
    return f"""// The shapes of DejaVu Sans Mono's printable ASCII glyphs (--shape): the
// ink of each 4 x 4 px block of the glyph drawn at 13 px in an 8 x 16 px
// cell, 2 blocks across and 4 down, row by row, 0 to 1. Made by
// scripts/measure_glyphs.py; do not edit by hand: run the script.
#pragma once

#include <array>

namespace tessark {{

// kGlyphShapes[c - 0x20] for each character c from 0x20 to 0x7E.
inline constexpr std::array<float, 8> kGlyphShapes[95] = {{
{body}
}};

// The same blocks' ink as the light it takes away from white paper (black
// ink), 0 to 1: ink is blended in encoded sRGB, so an anti-aliased pixel of
// coverage m leaves the linear light of 1 - m, less than 1 - m.
inline constexpr std::array<float, 8> kGlyphLightOnPaper[95] = {{
{paper}
}};

// The same blocks' ink as the light it gives on a black terminal, 0 to 1 of
// the light of the grey ink's full coverage (229 of 255): an anti-aliased
// pixel gives less than its coverage.
inline constexpr std::array<float, 8> kGlyphLightOnDark[95] = {{
{dark}
}};

}}  // namespace tessark
"""


def shade_ink_text():
    blocks, means = [], []
    for ch in SHADES:
        # The font's mask is 8-bit ink (PIL's), so each value is a whole 0-255.
        levels = np.rint(L.glyph_mask(ch).astype(np.float64) * 255).astype(int)
        means.append(f"U+{ord(ch):04X} {levels.mean() / 255:.3f}")
        rows = "\n".join("        {" + ", ".join(f"{v:3d}" for v in row) + "},"
                         for row in levels)
        blocks.append(f"    {{  // U+{ord(ch):04X}\n{rows}\n    }},")
    body = "\n".join(blocks)
    return f"""// The ink of the shades U+2591-2593 as DejaVu Sans Mono draws them, pixel
// by pixel: each glyph at 13 px in an 8 x 16 px cell, as the legibility
// measure draws it, 0 (none) to 255 (full), row by row. The font draws dot
// patterns whose mean ink is not the 1/4, 1/2 and 3/4 that the shades are
// named for: {", ".join(means)}. A terminal blends each
// pixel's ink over the background in encoded sRGB, so a shade's light is
// the mean of its pixels' light, not its mean ink's share of the two
// colours. Made by scripts/measure_glyphs.py; do not edit by hand: run the
// script.
#pragma once

#include <cstdint>

namespace tessark {{

inline constexpr int kShadeInkWidth = 8;
inline constexpr int kShadeInkHeight = 16;

// kShadeInk[s][row][column] for the light (0), medium (1) and dark (2) shade.
inline constexpr std::uint8_t kShadeInk[3][kShadeInkHeight][kShadeInkWidth] = {{
{body}
}};

}}  // namespace tessark
"""


def main():
    glyphs = measure()
    made = {TABLE: table_text(glyphs), HEADER: header_text(ramp(glyphs), glyphs),
            SHAPES: shapes_text(), SHADE_INK: shade_ink_text()}
    if "--check" in sys.argv[1:]:
        stale = [p for p, text in made.items()
                 if not os.path.exists(p) or open(p, encoding="utf-8").read() != text]
        for p in stale:
            print(f"measure_glyphs: {os.path.relpath(p, ROOT)} is not what the script makes",
                  file=sys.stderr)
        return 1 if stale else 0
    for path, text in made.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print(ramp(glyphs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
