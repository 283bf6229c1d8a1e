#!/usr/bin/python3
"""Renders a character picture as a terminal would show it, into a PNG.

  render_text.py [--font-size N] [--dark] [--title TEXT] TEXT_FILE PNG_FILE

Reads UTF-8 text with ANSI colour codes (SGR: reset, 30-37, 90-97, 40-47,
100-107, 39, 49, 38/48;5;N and 38/48;2;R;G;B) and draws each character in a
cell of DejaVu Sans Mono, backgrounds as filled cells and the half blocks
U+2580 / U+2584, the quadrants, the side halves and the sextants
U+1FB00-1FB3B as exact fills, so that lines join without the gaps a font's
own line spacing leaves. Light paper and dark ink by default (the
ramp's dark characters are dark); --dark for a dark terminal.
"""
import argparse
import re

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
BASIC = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
         (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
SGR = re.compile(r"\x1b\[([0-9;]*)m")
# Which of the upper left, upper right, lower left and lower right quarters
# each quadrant (and each side's half block) fills.
QUADRANTS = {"\u2596": "0010", "\u2597": "0001", "\u2598": "1000", "\u2599": "1011",
             "\u259a": "1001", "\u259b": "1110", "\u259c": "1101", "\u259d": "0100",
             "\u259e": "0110", "\u259f": "0111", "\u258c": "1010", "\u2590": "0101"}


def color_256(n):
    if n < 16:
        return BASIC[n]
    if n < 232:
        n -= 16
        levels = [0, 95, 135, 175, 215, 255]
        return (levels[n // 36], levels[n // 6 % 6], levels[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)


def parse(text, palette=None):
    """Lines of cells (character, foreground or None, background or None).

    A palette colour (the 16 basic ones, or one of 256) is given as
    palette(index), by default the colour a terminal shows for it."""
    palette = palette or color_256
    lines, fg, bg = [], None, None
    for raw in text.replace("\r\n", "\n").split("\n"):
        cells, pos = [], 0
        for m in list(SGR.finditer(raw)) + [None]:
            end = m.start() if m else len(raw)
            cells += [(c, fg, bg) for c in raw[pos:end]]
            if not m:
                break
            pos = m.end()
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0:
                    fg = bg = None
                elif c == 39:
                    fg = None
                elif c == 49:
                    bg = None
                elif 30 <= c <= 37:
                    fg = palette(c - 30)
                elif 90 <= c <= 97:
                    fg = palette(c - 90 + 8)
                elif 40 <= c <= 47:
                    bg = palette(c - 40)
                elif 100 <= c <= 107:
                    bg = palette(c - 100 + 8)
                elif c in (38, 48) and i + 1 < len(codes):
                    if codes[i + 1] == 5:
                        value, i = palette(codes[i + 2]), i + 2
                    else:
                        value, i = tuple(codes[i + 2:i + 5]), i + 4
                    if c == 38:
                        fg = value
                    else:
                        bg = value
                i += 1
        lines.append(cells)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--font-size", type=int, default=12)
    ap.add_argument("--dark", action="store_true")
    ap.add_argument("--title")
    ap.add_argument("text")
    ap.add_argument("png")
    args = ap.parse_args()
    with open(args.text, encoding="utf-8", errors="replace") as f:
        lines = parse(f.read())
    font = ImageFont.truetype(FONT, args.font_size)
    cell_w = round(font.getlength("M"))
    cell_h = round(cell_w * 2)  # the cell aspect a terminal has, about 2
    paper, ink = ((0, 0, 0), (229, 229, 229)) if args.dark else ((255, 255, 255), (0, 0, 0))
    title_h = 0
    title_font = None
    if args.title:
        title_font = ImageFont.truetype(FONT_BOLD, 14)
        title_h = 22
    columns = max((len(l) for l in lines), default=1)
    width = max(columns * cell_w, 1)
    if title_font:
        width = max(width, round(title_font.getlength(args.title)) + 8)
    image = Image.new("RGB", (width, title_h + len(lines) * cell_h), paper)
    draw = ImageDraw.Draw(image)
    if title_font:
        draw.text((4, 3), args.title, font=title_font, fill=ink)
    for row, cells in enumerate(lines):
        top = title_h + row * cell_h
        for col, (ch, fg, bg) in enumerate(cells):
            left = col * cell_w
            box = (left, top, left + cell_w - 1, top + cell_h - 1)
            if bg is not None:
                draw.rectangle(box, fill=bg)
            color = fg if fg is not None else ink
            half = top + cell_h // 2
            quarter = QUADRANTS.get(ch)
            if quarter:
                # Quadrants and the left and right halves as exact fills, as
                # terminals draw them.
                mid_x = left + cell_w // 2
                boxes = [(left, top, mid_x - 1, half - 1), (mid_x, top, left + cell_w - 1, half - 1),
                         (left, half, mid_x - 1, top + cell_h - 1),
                         (mid_x, half, left + cell_w - 1, top + cell_h - 1)]
                for on, b in zip(quarter, boxes):
                    if on == "1":
                        draw.rectangle(b, fill=color)
            elif ch == "\u2580":
                draw.rectangle((left, top, left + cell_w - 1, half - 1), fill=color)
            elif ch == "\u2584":
                draw.rectangle((left, half, left + cell_w - 1, top + cell_h - 1), fill=color)
            elif ch == "\u2588":
                draw.rectangle(box, fill=color)
            elif 0x1FB00 <= ord(ch) <= 0x1FB3B:
                # Sextants as exact fills of thirds of the cell, as terminals
                # that have them draw them (no installed font does).
                # The patterns 1-62 of six bits, less the side halves (21, 42).
                pattern = ord(ch) - 0x1FB00 + 1
                pattern += pattern >= 21
                pattern += pattern >= 42
                mid_x = left + cell_w // 2
                rows = [top + round(cell_h * k / 3) for k in range(4)]
                for bit in range(6):
                    if pattern >> bit & 1:
                        r, c = bit // 2, bit % 2
                        x0, x1 = (left, mid_x - 1) if c == 0 else (mid_x, left + cell_w - 1)
                        draw.rectangle((x0, rows[r], x1, rows[r + 1] - 1), fill=color)
            elif ch != " ":
                draw.text((left + cell_w / 2, top + cell_h / 2), ch, font=font, fill=color,
                          anchor="mm")
    image.save(args.png)


if __name__ == "__main__":
    main()
