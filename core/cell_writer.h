// The rows of a character picture in the looks beyond plain text: dithered
// characters, and the colour modes (coloured characters, coloured cells,
// half blocks), as ANSI codes or as HTML spans. WritePicture hands rows here
// only when a style asks for colour or dithering, so the plain path stays
// as fast as it is.
#pragma once

#include <string>
#include <string_view>

#include "core/output_buffer.h"
#include "core/palette.h"
#include "core/picture_style.h"
#include "core/row_source.h"
#include "core/write_observers.h"

namespace tessark {

// The ANSI code that sets the foreground (or background) colour in the
// codes of the depth: "\x1b[38;2;R;G;Bm", "\x1b[38;5;Nm", or "\x1b[3Nm" /
// "\x1b[9Nm" for the basic sixteen (40-47 and 100-107 for backgrounds).
std::string AnsiColorCode(const CellColor& color, ColorDepth depth, bool background = false);

// The code that sets the terminal back to its own colours.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";

// The character the half-block mode writes for two pixels, one above the
// other: the upper half block, in the top pixel's colour over the bottom's.
inline constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";

// After the rows failed part-way through the lines written to `out`: where
// they are ANSI lines, the reset all the same, so that what went out never
// leaves a terminal coloured, and what was written passed on; else nothing.
// Never throws: an output that fails takes nothing more.
void EndLinesAfterFailure(const PictureStyle& style, OutputBuffer& out) noexcept;

// The lines of the picture of `rows`, each followed by the line end; ANSI
// lines end with a reset. Rows are read and made into cells in pieces of
// `piece` pixels, dithered rows whole (see WritePicture). The step observer
// hears of every piece of every source row; in the half-block mode the
// pieces of the two rows of a line alternate (dithered rows come whole, so
// their steps are told row after row).
void WriteCellRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                   const WriteObservers& observers, std::int32_t piece = kRowPiecePixels);

// The lines of rows first .. last - 1 as WriteCellRows writes them (see
// WritePictureLines), without observers. Not for dithered styles.
void WriteCellLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                    std::int32_t last, OutputBuffer& out);

}  // namespace tessark
