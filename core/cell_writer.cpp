#include "core/cell_writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/dither.h"
#include "core/html.h"

namespace tessark {

namespace {

// Appends `value` (0 to 255) in decimal, as printf's %u writes it: one
// colour code a cell is the text's most frequent piece, and the WebAssembly
// build's printf is slow.
void AppendDecimal(std::string& text, unsigned value) {
  if (value >= 100) text += static_cast<char>('0' + value / 100);
  if (value >= 10) text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string AnsiColorCode(const CellColor& color, ColorDepth depth, bool background) {
  std::string code = "\x1b[";
  if (depth == ColorDepth::k16) {
    const unsigned base = (color.index < 8 ? 30u : 90u) + (background ? 10u : 0u);
    AppendDecimal(code, base + color.index % 8u);
  } else {
    code += background ? "48" : "38";
    if (depth == ColorDepth::k24Bit) {
      code += ";2;";
      AppendDecimal(code, color.rgb.red);
      code += ';';
      AppendDecimal(code, color.rgb.green);
      code += ';';
      AppendDecimal(code, color.rgb.blue);
    } else {
      code += ";5;";
      AppendDecimal(code, color.index);
    }
  }
  code += 'm';
  return code;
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

// Writes one line of cells, given a piece at a time, with codes only where
// the colours change (ANSI) or one span per run of cells drawn in the same
// colours (HTML); a run goes on across pieces, so that the text does not
// depend on where a row was cut.
class LineWriter {
 public:
  LineWriter(bool html, ColorDepth depth, OutputBuffer& out)
      : html_(html), depth_(depth), out_(out) {}

  void Write(const Cell* cells, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) html_ ? Html(cells[x]) : Ansi(cells[x]);
  }

  // Ends the line: the last span closed; a reset on an ANSI line that set
  // any colour, so that the terminal is never left coloured.
  void End() {
    if (html_ && started_ && (fg_.set || bg_.set)) out_.Append("</span>");
    if (!html_ && coloured_) out_.Append(kAnsiReset);
    fg_ = bg_ = std::nullopt;
    started_ = coloured_ = false;
  }

 private:
  void Ansi(const Cell& cell) {
    if (cell.fg && !fg_.Is(cell.fg)) out_.Append(AnsiColorCode(*cell.fg, depth_)), coloured_ = true;
    if (cell.bg && !bg_.Is(cell.bg)) {
      out_.Append(AnsiColorCode(*cell.bg, depth_, true)), coloured_ = true;
    } else if (!cell.bg && bg_.set) {
      out_.Append(kAnsiDefaultBackground);
    }
    fg_ = cell.fg, bg_ = cell.bg;
    AppendGlyph(cell, false, out_);
  }

  void Html(const Cell& cell) {
    if (!started_ || !fg_.Is(cell.fg) || !bg_.Is(cell.bg)) {
      if (started_ && (fg_.set || bg_.set)) out_.Append("</span>");
      if (cell.fg || cell.bg) {
        out_.Append("<span style=\"");
        if (cell.fg) out_.Append("color:"), out_.Append(HtmlColor(cell.fg->rgb));
        if (cell.fg && cell.bg) out_.Append(";");
        if (cell.bg) out_.Append("background:"), out_.Append(HtmlColor(cell.bg->rgb));
        out_.Append("\">");
      }
      fg_ = cell.fg, bg_ = cell.bg;
      started_ = true;
    }
    AppendGlyph(cell, true, out_);
  }

  bool html_;
  ColorDepth depth_;
  OutputBuffer& out_;
  // A colour or none, kept plainly (an optional member here draws a false
  // warning of an uninitialised read from g++ 12).
  struct Color {
    bool set = false;
    CellColor color;
    Color& operator=(const std::optional<CellColor>& c) {
      set = c.has_value(), color = c.value_or(CellColor{});
      return *this;
    }
    bool Is(const std::optional<CellColor>& c) const { return c ? set && color == *c : !set; }
  };

  Color fg_, bg_;          // of the cell before, or of the open span
  bool started_ = false;   // a cell of the line has been written (HTML)
  bool coloured_ = false;  // a colour code has been written (ANSI)
};

// Turns source rows into lines of cells for one style.
class CellMaker {
 public:
  // Pieces of at most `piece` pixels; a dithered row must come whole, in
  // one piece of `width` pixels, since the error runs along the whole row.
  CellMaker(const PictureStyle& style, std::int32_t width, std::int32_t piece)
      : style_(style),
        palette_(style.color ? style.color->depth : ColorDepth::k24Bit),
        light_ink_(style.map.ramp(), !style.map.inverted()),
        steps_(static_cast<std::size_t>(piece)),
        colors_(static_cast<std::size_t>(piece)) {
    if (style.dither && RowsPerLine() == 1) {
      step_dither_ = std::make_unique<StepDither>(style.map.steps(), width);
    }
    if (style.dither && style.color && style.color->depth != ColorDepth::k24Bit) {
      color_dither_ = std::make_unique<ColorDither>(palette_, width);
    }
    // Half blocks draw no ramp steps, but the steps are told all the same,
    // dithered as the other modes dither them.
    if (style.dither && RowsPerLine() == 2) {
      told_dither_ = std::make_unique<StepDither>(style.map.steps(), width);
    }
  }

  // Pixel rows taken for each line of cells.
  int RowsPerLine() const { return PixelRowsPerLine(style_.color); }

  // Tells `observer` the ramp steps of `count` pixels of one pixel row,
  // the row just made into cells (for half blocks, either of its two).
  void TellSteps(const RgbColor* pixels, std::int32_t count, StepObserver& observer) {
    const auto n = static_cast<std::size_t>(count);
    told_.resize(n);
    if (told_dither_) {
      told_dither_->Row(pixels, told_.data());
      for (std::uint32_t& level : told_) level = static_cast<std::uint32_t>(style_.map.StepOfLevel(level));
    } else if (step_dither_) {
      for (std::size_t x = 0; x < n; ++x) {
        told_[x] = static_cast<std::uint32_t>(style_.map.StepOfLevel(steps_[x]));
      }
    } else {
      style_.map.StepsOfRow(pixels, n, told_.data());
    }
    observer.StepsWritten(told_.data(), n);
  }

  // The cells of `count` pixels of one pixel row, or of two in the
  // half-block mode (`below` null for the last line of a picture with an
  // odd number of rows, whose lower halves are the paper's).
  void Make(const RgbColor* pixels, const RgbColor* below, std::int32_t count,
            std::vector<Cell>& cells) {
    count_ = static_cast<std::size_t>(count);
    cells.assign(count_, Cell{});
    if (!style_.color) {
      Levels(pixels);
      for (std::size_t x = 0; x < cells.size(); ++x) cells[x].glyph = Glyph(style_.map, pixels, x);
      return;
    }
    if (style_.color->mode == ColorMode::kBlocks) {
      Colors(pixels);
      for (std::size_t x = 0; x < cells.size(); ++x) {
        cells[x].half_block = true;
        cells[x].fg = colors_[x];
      }
      if (below) {
        Colors(below);
        for (std::size_t x = 0; x < cells.size(); ++x) cells[x].bg = colors_[x];
      } else {
        // The last line of an odd number of rows: its lower half is the
        // look's paper (black for light ink, else white), not whatever
        // background the terminal has.
        const CellColor paper = style_.map.inverted() ? palette_.Black() : palette_.White();
        for (std::size_t x = 0; x < cells.size(); ++x) cells[x].bg = paper;
      }
      return;
    }
    Levels(pixels);
    Colors(pixels);
    for (std::size_t x = 0; x < cells.size(); ++x) {
      if (style_.color->mode == ColorMode::kChars) {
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
    for (std::size_t x = 0; x < count_; ++x) colors_[x] = palette_.Nearest(pixels[x]);
  }

  char Glyph(const CharMap& map, const RgbColor* pixels, std::size_t x) const {
    return step_dither_ ? map.CharOfLevel(steps_[x]) : map.CharOf(pixels[x]);
  }

  const PictureStyle& style_;
  std::size_t count_ = 0;  // of the piece being made
  Palette palette_;
  CharMap light_ink_;
  std::unique_ptr<StepDither> step_dither_;
  std::unique_ptr<ColorDither> color_dither_;
  std::unique_ptr<StepDither> told_dither_;  // for half blocks, the steps told alone
  std::vector<std::uint32_t> steps_;
  std::vector<std::uint32_t> told_;
  std::vector<CellColor> colors_;
};

// The lines of rows first .. last - 1 (first a line's first row).
void WriteLines(RowSource& rows, const PictureStyle& style, CellMaker& maker,
                std::int32_t first, std::int32_t last, OutputBuffer& out,
                const WriteObservers& observers, std::int32_t piece) {
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  const std::string_view line_end = LineEndBytes(style.line_end);
  RowPieces top(rows, piece);
  std::optional<RowPieces> bottom;
  if (maker.RowsPerLine() == 2) bottom.emplace(rows, piece);
  LineWriter line(style.html, style.color ? style.color->depth : ColorDepth::k24Bit, out);
  std::vector<Cell> cells;
  for (std::int32_t y = first; y < last; y += maker.RowsPerLine()) {
    const bool pair = maker.RowsPerLine() == 2 && y + 1 < last;
    for (std::int32_t x = 0; x < width; x += top.size()) {
      const std::int32_t n = std::min(top.size(), width - x);
      const RgbColor* upper = top.Read(y, x, n);
      const RgbColor* lower = pair ? bottom->Read(y + 1, x, n) : nullptr;
      maker.Make(upper, lower, n, cells);
      line.Write(cells.data(), cells.size());
      if (observers.steps) {
        maker.TellSteps(upper, n, *observers.steps);
        if (pair) maker.TellSteps(lower, n, *observers.steps);
      }
    }
    line.End();
    out.Append(line_end);
    if (observers.progress) observers.progress(pair ? y + 2 : y + 1);
  }
}

}  // namespace

void WriteCellRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                   const WriteObservers& observers, std::int32_t piece) {
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  if (style.dither && width > kMaxDitherWidth) throw std::length_error(kDitherWidthRefusal);
  // A dithered row goes whole: the error runs along all of it.
  if (style.dither) piece = kMaxDitherWidth;
  CellMaker maker(style, width, std::min(width, piece));
  try {
    WriteLines(rows, style, maker, 0, rows.height(), out, observers, piece);
  } catch (...) {
    EndLinesAfterFailure(style, out);
    throw;
  }
}

void EndLinesAfterFailure(const PictureStyle& style, OutputBuffer& out) noexcept {
  // What went out may stop in the middle of a coloured line.
  if (!style.color || style.html) return;
  try {
    out.Append(kAnsiReset);
    out.Flush();
  } catch (...) {
    // The output itself failed; nothing more reaches it.
  }
}

void WriteCellLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                    std::int32_t last, OutputBuffer& out) {
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  CellMaker maker(style, width, std::min(width, kRowPiecePixels));
  WriteLines(rows, style, maker, first, last, out, WriteObservers{}, kRowPiecePixels);
}

}  // namespace tessark
