// The shape look (--shape): each cell's printable ASCII character chosen for
// what its shape draws, not for its ink alone. A cell shows 2 x 4 pixels;
// each character's ink on that grid comes from the font (glyph_shapes.h).
// The choice starts from each cell's least-squares match, then passes over
// the cells, replacing a character where that lowers the error between the
// blurred text and the blurred picture plus a term that keeps each cell's
// mean tone, so that neighbouring cells draw an edge between them. The blur
// is of light, as the eye's is: each block's ink counts as the light it
// takes away from white paper or gives on a black terminal, which for the
// anti-aliased edges of strokes is not their coverage; the cell's tone, how
// much of it is inked, is its coverage. The ink of the densest glyph spans
// a narrow range of lightness (on paper it takes away a third of the
// light), so the picture's local contrast is raised before the choice.
#pragma once

#include <cstdint>
#include <vector>

#include "core/output_buffer.h"
#include "core/picture_style.h"
#include "core/row_source.h"
#include "core/write_observers.h"

namespace tessark {

inline constexpr int kShapeCellWidth = 2;
inline constexpr int kShapeCellHeight = 4;

// The passes over all cells after the first match; three gave nearly all
// of what more would.
inline constexpr int kShapePasses = 3;

// The most cells a shaped picture may have: it is chosen whole, 8 pixels'
// worth of floats a cell held at once three times (about 100 MB here).
inline constexpr std::int64_t kMaxShapeCells = std::int64_t{1} << 20;
inline constexpr const char* kShapeSizeRefusal =
    "too large for --shape (at most 1048576 characters)";

// What the text is read on: dark ink on white paper, or light ink on a
// black terminal (an inverted map).
enum class ShapePaper { kWhite, kBlack };

// How much each pixel's departure from the mean ink of its neighbourhood
// (the pixels within kShapeNeighbourhood of it across and down, 2 x 4 a
// cell) is raised, clamped to none and full ink.
inline constexpr float kShapeLocalContrast = 0.5f;
inline constexpr int kShapeNeighbourhood = 6;

// The characters for a picture of `columns` x `lines` cells whose ink is
// `ink` (0 none .. 1 full, 8 values a cell: its 2 x 4 pixels row by row,
// cells row by row), to be read on `paper`: one printable ASCII character a
// cell, row by row.
std::vector<char> ChooseShapes(const std::vector<float>& ink, std::int32_t columns,
                               std::int32_t lines, ShapePaper paper = ShapePaper::kWhite,
                               int passes = kShapePasses);

// Writes the picture of `rows` (2 x 4 pixels a cell) in the shape look:
// plain text, or coloured characters (each cell in its mean colour) where
// `style.color` asks, as ANSI codes or HTML. The darker a pixel, the more
// ink, or the less with an inverted map. Every pixel's ramp step is told to
// the step observer. Throws std::length_error with kShapeSizeRefusal, before
// anything is written, for more than kMaxShapeCells cells.
void WriteShapeRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                    const WriteObservers& observers);

}  // namespace tessark
