#!/usr/bin/python3
"""Tests of the legibility measure (bench/legibility.py) on small pictures it
makes itself: an exact rendering scores top, the same cells shuffled or an
unrelated picture about zero, a negative below zero; glyphs are drawn where
terminals draw them; CIEDE2000 gives the published figures."""
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import legibility as L  # noqa: E402

COLUMNS, ROWS = 40, 20
RAMP = "@%#*+=-:. "  # darkest first


def make_photo(kind):
    """A colour picture of the grid's size in pixels, linear RGB 0..1."""
    h, w = ROWS * L.CELL_H, COLUMNS * L.CELL_W
    y, x = np.mgrid[0:h, 0:w] / np.array([h, w])[:, None, None]
    if kind == "disc":
        # Discs of several colours and sizes, a band of fine stripes and a
        # gradient: structure at the scales of a cell and of the picture, as
        # a photograph has (a smooth picture scores well against anything).
        picture = np.stack([0.1 + 0.2 * x, 0.2 + 0.5 * y, 0.6 - 0.4 * x], -1)
        rng = np.random.default_rng(3)
        for _ in range(14):
            cx, cy, r = rng.random(), rng.random(), 0.04 + 0.12 * rng.random()
            picture[(x - cx) ** 2 + ((y - cy) * h / w) ** 2 < r * r] = rng.random(3) ** 2
        band = (y > 0.8) & (y < 0.9)
        picture[band] *= (np.floor(x * w / 6) % 2)[band][:, None]
    else:  # diagonal stripes in yellow and violet
        stripes = (np.floor((x * 3 + y * 2) * 3) % 2)[..., None]
        picture = stripes * np.array([0.8, 0.7, 0.1]) + (1 - stripes) * np.array([0.2, 0.05, 0.4])
    return picture


def save(picture, folder, name):
    path = os.path.join(folder, name + ".png")
    Image.fromarray(np.round(L.to_srgb(picture) * 255).astype(np.uint8), "RGB").save(path)
    return path


def half_blocks(picture, order=None):
    """24-bit half blocks of the picture's half-cell means (order: a permutation of the cells)."""
    halves = L.to_srgb(L.shrink(picture, 8))
    rgb = np.round(halves * 255).astype(int)
    top, bottom = rgb[0::2].reshape(-1, 3), rgb[1::2].reshape(-1, 3)
    if order is not None:
        top, bottom = top[order], bottom[order]
    lines = []
    for r in range(ROWS):
        cells = []
        for c in range(COLUMNS):
            t, b = top[r * COLUMNS + c], bottom[r * COLUMNS + c]
            cells.append("\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm\u2580" % (*t, *b))
        lines.append("".join(cells) + "\x1b[0m")
    return "\n".join(lines) + "\n"


def plain(picture, ramp):
    """Plain text: each cell's luminance through the ramp, dark characters for dark cells."""
    luminance = L.shrink(picture, 1) @ np.array([0.2126, 0.7152, 0.0722])
    cells = luminance.reshape(ROWS, L.CELL_H, COLUMNS, L.CELL_W).mean((1, 3))
    lightness = L.to_srgb(cells)
    index = np.minimum((lightness * len(ramp)).astype(int), len(ramp) - 1)
    return "\n".join("".join(ramp[i] for i in row) for row in index) + "\n"


class Scores(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.disc = make_photo("disc")
        cls.disc_path = save(cls.disc, cls.folder, "disc")
        cls.stripes_path = save(make_photo("stripes"), cls.folder, "stripes")

    def test_the_picture_against_itself_scores_one(self):
        result = L.score(self.disc, L.to_srgb(self.disc), True)
        for key in ("tone", "ssim", "colour", "score"):
            self.assertAlmostEqual(result[key], 1.0, places=2, msg=key)

    def test_exact_half_blocks_score_top_and_their_cells_shuffled_near_zero(self):
        exact = L.measure(self.disc_path, half_blocks(self.disc))
        self.assertGreater(exact["score"], 0.9)
        order = np.random.default_rng(7).permutation(ROWS * COLUMNS)
        shuffled = L.measure(self.disc_path, half_blocks(self.disc, order))
        self.assertLess(abs(shuffled["tone"]), 0.15)
        self.assertLess(shuffled["score"], 0.15)
        self.assertEqual(shuffled["colour"], 0.0)  # no better than one flat colour

    def test_an_unrelated_picture_scores_near_zero(self):
        result = L.measure(self.stripes_path, half_blocks(self.disc))
        self.assertLess(abs(result["score"]), 0.15)

    def test_plain_text_scores_by_polarity_and_ramp(self):
        text = plain(self.disc, RAMP)
        on_paper = L.measure(self.disc_path, text)
        on_dark = L.measure(self.disc_path, text, dark=True)
        reversed_on_dark = L.measure(self.disc_path, plain(self.disc, RAMP[::-1]), dark=True)
        flat = L.measure(self.disc_path, "\n".join(["+" * COLUMNS] * ROWS) + "\n")
        self.assertGreater(on_paper["score"], 0.5)
        self.assertLess(on_dark["tone"], -0.5)  # a negative
        self.assertGreater(reversed_on_dark["score"], 0.4)
        self.assertAlmostEqual(flat["tone"], 0.0)
        self.assertLess(flat["score"], on_paper["score"] - 0.3)
        self.assertNotIn("colour", on_paper)

    def test_missing_lines_are_paper_and_extra_lines_are_cut(self):
        text = half_blocks(self.disc)
        lines = text.split("\n")
        short = "\n".join(lines[:ROWS // 2]) + "\n"
        full = L.measure(self.disc_path, text)
        cut = L.measure(self.disc_path, short, columns=COLUMNS, rows=ROWS)
        longer = L.measure(self.disc_path, text + text, columns=COLUMNS, rows=ROWS)
        self.assertLess(cut["score"], full["score"] - 0.2)
        self.assertAlmostEqual(longer["score"], full["score"], places=6)


class NoGlyphs(unittest.TestCase):
    def test_the_mediums_tones_bound_a_plain_text(self):
        picture = make_photo("disc")
        paper_range, dark_range = L.medium_range(), L.medium_range(dark=True)
        self.assertEqual(round(paper_range[0]), 100)
        self.assertTrue(80 < paper_range[1] < 90, paper_range)  # the densest glyph on white
        self.assertEqual(round(dark_range[0]), 0)
        self.assertTrue(40 < dark_range[1] < 50, dark_range)
        for dark in (False, True):
            cell = L.score(picture, L.no_glyphs(picture, dark), False)
            pixel = L.score(picture, L.no_glyphs(picture, dark, per_cell=False), False)
            ramp = RAMP[::-1] if dark else RAMP
            drawn = L.draw(L.parse(plain(picture, ramp))[0], COLUMNS, ROWS, dark)
            text = L.score(picture, drawn.astype(np.float64), False)
            self.assertGreater(cell["tone"], 0.99, dark)
            self.assertGreater(cell["score"], text["score"], dark)
            self.assertGreater(pixel["ssim"], cell["ssim"], dark)


class Roughness(unittest.TestCase):
    """Speckle on smooth areas: a gentle gradient drawn exactly, and drawn in
    cells of two far colours that mix to about the cell's own."""

    @classmethod
    def setUpClass(cls):
        h, w = ROWS * L.CELL_H, COLUMNS * L.CELL_W
        y, x = np.mgrid[0:h, 0:w] / np.array([h, w])[:, None, None]
        cls.gradient = np.stack([0.3 + 0.1 * x, 0.25 + 0.05 * y, 0.2 + 0.0 * x], -1)

    def test_the_picture_against_itself_is_as_rough_as_it(self):
        text, photo, count = L.roughness(self.gradient, self.gradient)
        self.assertGreater(count, ROWS * COLUMNS // 2)
        self.assertAlmostEqual(text, photo, places=6)
        self.assertLess(photo, 0.5)

    def test_cells_of_other_colours_that_mix_to_the_same_are_rough(self):
        # Each cell's colour moved off its own by a random amount, alternate
        # cells nudged the other way: the area's mean is nearly kept.
        exact = L.draw(L.parse(half_blocks(self.gradient))[0], COLUMNS, ROWS)
        rng = np.random.default_rng(5)
        speckled = self.gradient.copy()
        for r in range(ROWS):
            for c in range(COLUMNS):
                push = rng.normal(0, 0.03, 3) * (1 if (r + c) % 2 else -1)
                block = speckled[r * L.CELL_H:(r + 1) * L.CELL_H, c * L.CELL_W:(c + 1) * L.CELL_W]
                block += push
        speckled = np.clip(speckled, 0, 1)
        drawn = L.draw(L.parse(half_blocks(speckled))[0], COLUMNS, ROWS)
        smooth, photo, _ = L.roughness(self.gradient, L.to_linear(exact.astype(np.float64)))
        rough, _, _ = L.roughness(self.gradient, L.to_linear(drawn.astype(np.float64)))
        self.assertLess(smooth, photo + 0.5)
        self.assertGreater(rough, smooth + 2)

    def test_a_picture_without_smooth_cells_has_no_figure(self):
        h, w = ROWS * L.CELL_H, COLUMNS * L.CELL_W
        y, x = np.mgrid[0:h, 0:w]
        checks = np.repeat(((x // 4 + y // 4) % 2)[..., None].astype(np.float64), 3, -1)
        self.assertEqual(L.roughness(checks, checks), (None, None, 0))


class Drawing(unittest.TestCase):
    def test_block_elements_are_exact_fills(self):
        cases = [  # character, rows and columns of the 16 x 8 cell that are inked
            ("\u2580", slice(0, 8), slice(0, 8)),
            ("\u2584", slice(8, 16), slice(0, 8)),
            ("\u258c", slice(0, 16), slice(0, 4)),
            ("\u2590", slice(0, 16), slice(4, 8)),
            ("\u2598", slice(0, 8), slice(0, 4)),
            ("\u2597", slice(8, 16), slice(4, 8)),
            ("\U0001fb00", slice(0, 5), slice(0, 4)),   # sextant: top left third
            ("\U0001fb0f", slice(11, 16), slice(0, 4)),  # sextant 16: bottom left
            ("\u2588", slice(0, 16), slice(0, 8)),
        ]
        for ch, rows, columns in cases:
            with self.subTest(ch=hex(ord(ch))):
                expected = np.zeros((16, 8))
                expected[rows, columns] = 1
                np.testing.assert_array_equal(L.glyph_mask(ch), expected)

    def test_quadrant_pairs_make_a_full_cell(self):
        for a, b in [("\u259a", "\u259e"), ("\u2599", "\u259d"), ("\u259b", "\u2597")]:
            np.testing.assert_array_equal(L.glyph_mask(a) + L.glyph_mask(b), np.ones((16, 8)))

    def test_shades_are_the_fonts_unless_exact(self):
        for i, ch in enumerate("\u2591\u2592\u2593", 1):
            drawn, exact = L.glyph_mask(ch), L.glyph_mask(ch, exact_shades=True)
            np.testing.assert_allclose(exact, i / 4)
            self.assertGreater(drawn.std(), 0.2)  # a pattern of dots, not a fill
            self.assertLess(abs(drawn.mean() - i / 4), 0.12)

    def test_glyphs_are_drawn_in_the_cell(self):
        self.assertEqual(L.glyph_mask(" ").sum(), 0)
        dot, at = L.glyph_mask("."), L.glyph_mask("@")
        self.assertGreater(at.sum(), 4 * dot.sum())
        self.assertGreater(dot[8:].sum(), 0.9 * dot.sum())  # a full stop sits low

    def test_colour_codes(self):
        cases = [
            ("\x1b[31mx", (205, 0, 0), None),
            ("\x1b[97;44mx", (255, 255, 255), (0, 0, 238)),
            ("\x1b[38;5;196mx", (255, 0, 0), None),
            ("\x1b[48;5;244mx", None, (128, 128, 128)),
            ("\x1b[38;2;1;2;3;48;2;4;5;6mx", (1, 2, 3), (4, 5, 6)),
            ("\x1b[31m\x1b[0mx", None, None),
            ("\x1b[31;42m\x1b[39mx", None, (0, 205, 0)),
        ]
        for text, fg, bg in cases:
            with self.subTest(text=repr(text)):
                lines, _ = L.parse(text)
                self.assertEqual(lines, [[("x", fg, bg)]])
        self.assertFalse(L.parse("ab\ncd\n")[1])
        self.assertTrue(L.parse("\x1b[31mab\x1b[0m\n")[1])


class Ciede2000(unittest.TestCase):
    def test_published_pairs(self):
        pairs = [  # Sharma, Wu and Dalal's test data
            ((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
            ((50, 3.1571, -77.2803), (50, 0, -82.7485), 2.8615),
            ((50, 0, 0), (50, -1, 2), 2.3669),
            ((50, 2.5, 0), (73, 25, -18), 27.1492),
            ((50, 2.5, 0), (50, 0, -2.5), 4.3065),
        ]
        for a, b, expected in pairs:
            with self.subTest(a=a, b=b):
                self.assertAlmostEqual(float(L.ciede2000(np.array(a, float), np.array(b, float))),
                                       expected, places=4)


if __name__ == "__main__":
    unittest.main()
