// The symbols colour mode: each character cell shows 2 x 4 pixels, and its
// glyph (a space, a half block, a quadrant or a shade) is chosen together
// with its two colours, so that a cell can draw an edge or a corner, and a
// shade can mix two of a few colours into a third.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/output_buffer.h"
#include "core/picture_style.h"
#include "core/row_source.h"
#include "core/write_observers.h"

namespace tessark {

// Pixels of the picture that one cell shows: 2 wide, 4 high.
inline constexpr int kSymbolCellWidth = 2;
inline constexpr int kSymbolCellHeight = 4;

// The cell that a 2 x 4 block of pixels becomes: its glyph (UTF-8) and its
// colours, the foreground drawing the glyph's ink.
struct SymbolCell {
  std::string_view glyph;
  CellColor fg;
  CellColor bg;
};

// Chooses cells for one line of blocks: `pixels` holds 4 rows of `width`
// pixels each (row after row), and `cells` gets (width + 1) / 2 cells.
// Keeps the error that it diffuses from line to line (at 16 and 256
// colours a share of each cell's remaining mean colour goes to the cells
// right and below, none from a smooth area), and each line's cell colours
// to tell a smooth area on the next, so one chooser makes one picture's
// lines in order.
class SymbolChooser {
 public:
  SymbolChooser(ColorDepth depth, SymbolSets sets, std::int32_t width);
  ~SymbolChooser();
  SymbolChooser(const SymbolChooser&) = delete;
  SymbolChooser& operator=(const SymbolChooser&) = delete;

  void Line(const RgbColor* pixels, SymbolCell* cells);

 private:
  struct Impl;
  Impl* impl_;
};

// Writes the picture of `rows` in the symbols mode (`style.color` set, its
// mode kSymbols), as ANSI codes or HTML spans, each line followed by the
// line end; ANSI lines end with a reset. Every pixel's ramp step is told to
// the step observer, row after row. Throws std::length_error for rows wider
// than kMaxDitherWidth (the error runs along whole rows).
void WriteSymbolRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                     const WriteObservers& observers);

}  // namespace tessark
