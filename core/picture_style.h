// How a character picture looks: its characters, line ends, colours, and
// whether it is dithered or an HTML page. What every writer reads; the
// rows it is made of come separately (row_source.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/char_map.h"
#include "core/palette.h"

namespace tessark {

enum class LineEnd { kCrLf, kLf };

// "\r\n" or "\n".
inline std::string_view LineEndBytes(LineEnd line_end) {
  return line_end == LineEnd::kCrLf ? std::string_view("\r\n") : std::string_view("\n");
}

// How colour is shown: coloured characters; coloured cells (the colour as
// the background, a ramp character in contrast on it); half blocks, two
// pixel rows to a line, the upper pixel's colour over the lower's; or
// symbols, 2 x 4 pixels a cell, its glyph and both colours chosen together
// (symbol_cells.h).
enum class ColorMode { kChars, kCells, kBlocks, kSymbols };

// The glyphs the symbols mode may choose from, besides the space: the half
// blocks (U+2580, U+2584, U+258C, U+2590), the quadrants (U+2596-259F),
// the shades (U+2591-2593) and the sextants (U+1FB00-1FB3B, 2 x 3 to a
// cell). The sextants are not in the default: few fonts draw them.
enum SymbolSets : unsigned {
  kSymbolHalves = 1,
  kSymbolQuadrants = 2,
  kSymbolShades = 4,
  kSymbolSextants = 8,
  kSymbolDefaultSets = kSymbolHalves | kSymbolQuadrants | kSymbolShades,
};

// Colour as ANSI codes, or as coloured spans in HTML: the mode, and the
// colours the codes can name.
struct ColorStyle {
  ColorMode mode = ColorMode::kChars;
  ColorDepth depth = ColorDepth::k24Bit;
};

struct PictureStyle {
  CharMap map;
  LineEnd line_end = LineEnd::kCrLf;
  std::optional<ColorStyle> color;  // none: the characters alone
  bool html = false;
  std::string title;    // of the HTML page, bytes of any encoding
  bool dither = false;  // diffuse the error of the ramp steps (and of the colours)
  // The HTML page's cells: their height over their width, the shape the
  // text was made for (--aspect); and, for a fitted picture, its columns,
  // which then fill the window's width (0: the page's own font size).
  double cell_aspect = 2.0;
  std::int32_t page_fit_columns = 0;
  SymbolSets symbol_sets = kSymbolDefaultSets;  // of the symbols mode
  bool shape = false;  // characters chosen by shape, 2 x 4 pixels a cell (shape_chars.h)
};

// Rows are read and written in pieces of kRowPiecePixels (row_source.h),
// in every style but the dithered ones: the error that runs along a row
// needs the row's width, so a dithered row goes whole, and a picture wider
// than kMaxDitherWidth is refused (std::length_error, with this text, before
// anything is written).
inline constexpr std::int32_t kMaxDitherWidth = 1 << 19;
inline constexpr const char* kDitherWidthRefusal =
    "too wide to dither (at most 524288 pixels a row)";

// The pixel rows that one line of text shows: two for half blocks, four for
// symbols, else one.
inline int PixelRowsPerLine(const std::optional<ColorStyle>& color) {
  if (color && color->mode == ColorMode::kSymbols) return 4;
  return color && color->mode == ColorMode::kBlocks ? 2 : 1;
}

// The pixels of a row that one character shows: two for symbols, else one.
inline int PixelColumnsPerCell(const std::optional<ColorStyle>& color) {
  return color && color->mode == ColorMode::kSymbols ? 2 : 1;
}

}  // namespace tessark
