#include "core/cell_writer.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "core/dither.h"

namespace tessark {

std::string AnsiColorCode(const CellColor& color, ColorDepth depth, bool background) {
  char code[24];
  int n = 0;
  if (depth == ColorDepth::k24Bit) {
    n = std::snprintf(code, sizeof code, "\x1b[%d;2;%u;%u;%um", background ? 48 : 38,
                      unsigned{color.rgb.red}, unsigned{color.rgb.green}, unsigned{color.rgb.blue});
  } else if (depth == ColorDepth::k256) {
    n = std::snprintf(code, sizeof code, "\x1b[%d;5;%um", background ? 48 : 38,
                      unsigned{color.index});
  } else {
    const unsigned base = (color.index < 8 ? 30u : 90u) + (background ? 10u : 0u);
    n = std::snprintf(code, sizeof code, "\x1b[%um", base + color.index % 8u);
  }
  return std::string(code, static_cast<std::size_t>(n));
}

namespace {

constexpr std::string_view kAnsiDefaultBackground = "\x1b[49m";

// One character cell of a line: a glyph (a ramp character, or the upper
// half block) and the colours it is drawn in, if any.
struct Cell {
  char glyph = ' ';
  bool half_block = false;
  std::optional<CellColor> fg;
  std::optional<CellColor> bg;
};

void AppendGlyph(const Cell& cell, bool html, OutputBuffer& out) {
  if (cell.half_block) {
    out.Append(kUpperHalfBlock);
    return;
  }
  AppendPageChar(out, cell.glyph, html);
}

// Codes only where the colours change; a reset at the end of every line
// that set any, so that the terminal is never left coloured.
void WriteAnsiLine(const std::vector<Cell>& cells, ColorDepth depth, OutputBuffer& out) {
  std::optional<CellColor> fg, bg;
  bool coloured = false;
  for (const Cell& cell : cells) {
    if (cell.fg && cell.fg != fg) out.Append(AnsiColorCode(*cell.fg, depth)), coloured = true;
    if (cell.bg && cell.bg != bg) {
      out.Append(AnsiColorCode(*cell.bg, depth, true)), coloured = true;
    } else if (!cell.bg && bg) {
      out.Append(kAnsiDefaultBackground);
    }
    fg = cell.fg, bg = cell.bg;
    AppendGlyph(cell, false, out);
  }
  if (coloured) out.Append(kAnsiReset);
}

// One span per run of cells drawn in the same colours.
void WriteHtmlLine(const std::vector<Cell>& cells, OutputBuffer& out) {
  std::size_t x = 0;
  while (x < cells.size()) {
    const Cell& first = cells[x];
    std::size_t end = x + 1;
    while (end < cells.size() && cells[end].fg == first.fg && cells[end].bg == first.bg) ++end;
    const bool span = first.fg || first.bg;
    if (span) {
      out.Append("<span style=\"");
      if (first.fg) out.Append("color:"), out.Append(HtmlColor(first.fg->rgb));
      if (first.fg && first.bg) out.Append(";");
      if (first.bg) out.Append("background:"), out.Append(HtmlColor(first.bg->rgb));
      out.Append("\">");
    }
    for (std::size_t i = x; i < end; ++i) AppendGlyph(cells[i], true, out);
    if (span) out.Append("</span>");
    x = end;
  }
}

// Turns source rows into lines of cells for one style.
class CellMaker {
 public:
  CellMaker(const PictureStyle& style, std::int32_t width)
      : style_(style),
        width_(width),
        palette_(style.color ? style.depth : ColorDepth::k24Bit),
        light_ink_(style.map.ramp(), !style.map.inverted()),
        steps_(static_cast<std::size_t>(width)),
        colors_(static_cast<std::size_t>(width)) {
    if (style.dither && !(style.color && style.mode == ColorMode::kBlocks)) {
      step_dither_ = std::make_unique<StepDither>(style.map.steps(), width);
    }
    if (style.dither && style.color && style.depth != ColorDepth::k24Bit) {
      color_dither_ = std::make_unique<ColorDither>(palette_, width);
    }
  }

  // Pixel rows taken for each line of cells.
  int RowsPerLine() const { return style_.color && style_.mode == ColorMode::kBlocks ? 2 : 1; }

  // The line of one pixel row, or of two in the half-block mode (`below`
  // null for the last line of a picture with an odd number of rows).
  void Make(const RgbColor* pixels, const RgbColor* below, std::vector<Cell>& cells) {
    cells.assign(static_cast<std::size_t>(width_), Cell{});
    if (!style_.color) {
      Levels(pixels);
      for (std::size_t x = 0; x < cells.size(); ++x) cells[x].glyph = Glyph(style_.map, pixels, x);
      return;
    }
    if (style_.mode == ColorMode::kBlocks) {
      Colors(pixels);
      for (std::size_t x = 0; x < cells.size(); ++x) {
        cells[x].half_block = true;
        cells[x].fg = colors_[x];
      }
      if (below) {
        Colors(below);
        for (std::size_t x = 0; x < cells.size(); ++x) cells[x].bg = colors_[x];
      }
      return;
    }
    Levels(pixels);
    Colors(pixels);
    for (std::size_t x = 0; x < cells.size(); ++x) {
      if (style_.mode == ColorMode::kChars) {
        cells[x].glyph = Glyph(style_.map, pixels, x);
        cells[x].fg = colors_[x];
        continue;
      }
      // Coloured cells: ink in contrast to the cell, dark on light cells
      // and light on dark ones, the ramp read the other way round for light
      // ink so that darker still means less light.
      const bool light_cell = Brightness(colors_[x].rgb) >= 128;
      cells[x].glyph = Glyph(light_cell ? style_.map : light_ink_, pixels, x);
      cells[x].fg = palette_.Nearest(InkFor(colors_[x].rgb, light_cell));
      // A palette of few colours may have nothing between: then black or white.
      if (cells[x].fg == colors_[x]) cells[x].fg = light_cell ? palette_.Black() : palette_.White();
      cells[x].bg = colors_[x];
    }
  }

 private:
  // Ink halfway from the cell's colour to black (on a light cell) or to
  // white (on a dark one): the character stands out, but in the cell's own
  // hue, so that the picture is not strewn with black and white marks.
  static RgbColor InkFor(RgbColor cell, bool light_cell) {
    const auto half = [light_cell](std::uint8_t v) {
      return static_cast<std::uint8_t>(light_cell ? v / 2 : v + (255 - v) / 2);
    };
    return {half(cell.red), half(cell.green), half(cell.blue)};
  }

  void Levels(const RgbColor* pixels) {
    if (step_dither_) step_dither_->Row(pixels, steps_.data());
  }

  void Colors(const RgbColor* pixels) {
    if (color_dither_) {
      color_dither_->Row(pixels, colors_.data());
      return;
    }
    for (std::size_t x = 0; x < colors_.size(); ++x) colors_[x] = palette_.Nearest(pixels[x]);
  }

  char Glyph(const CharMap& map, const RgbColor* pixels, std::size_t x) const {
    return step_dither_ ? map.CharOfLevel(steps_[x]) : map.CharOf(pixels[x]);
  }

  const PictureStyle& style_;
  std::int32_t width_;
  Palette palette_;
  CharMap light_ink_;
  std::unique_ptr<StepDither> step_dither_;
  std::unique_ptr<ColorDither> color_dither_;
  std::vector<std::uint32_t> steps_;
  std::vector<CellColor> colors_;
};

void WriteLines(const RowSource& rows, const PictureStyle& style, CellMaker& maker,
                OutputBuffer& out, const std::vector<RowObserver*>& observers) {
  const std::int32_t height = rows.height();
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  const std::string_view line_end = LineEndBytes(style.line_end);
  const auto n = static_cast<std::size_t>(width);
  std::vector<RgbColor> top(n), bottom(n);
  std::vector<Cell> cells;
  for (std::int32_t y = 0; y < height; y += maker.RowsPerLine()) {
    const bool pair = maker.RowsPerLine() == 2 && y + 1 < height;
    if (width > 0) {
      rows.ReadRow(y, top.data());
      if (pair) rows.ReadRow(y + 1, bottom.data());
    }
    maker.Make(top.data(), pair ? bottom.data() : nullptr, cells);
    if (style.html) {
      WriteHtmlLine(cells, out);
    } else {
      WriteAnsiLine(cells, style.color ? style.depth : ColorDepth::k24Bit, out);
    }
    out.Append(line_end);
    for (RowObserver* observer : observers) {
      observer->RowWritten(y, top.data(), width);
      if (pair) observer->RowWritten(y + 1, bottom.data(), width);
    }
  }
}

}  // namespace

void WriteCellRows(const RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                   const std::vector<RowObserver*>& observers) {
  CellMaker maker(style, rows.width() > 0 ? rows.width() : 0);
  try {
    WriteLines(rows, style, maker, out, observers);
  } catch (...) {
    // What went out may stop in the middle of a coloured line: end it with
    // a reset all the same, so that a terminal is never left coloured.
    if (style.color && !style.html) {
      try {
        out.Append(kAnsiReset);
        out.Flush();
      } catch (...) {
        // The output itself failed; nothing more reaches it.
      }
    }
    throw;
  }
}

}  // namespace tessark
