// Writes a character picture in one of the tool's forms: plain text (the
// dialog program's bytes by default), text with ANSI colours, or a
// self-contained HTML page; dithered or not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/output_buffer.h"
#include "core/picture_style.h"
#include "core/row_source.h"
#include "core/write_observers.h"

namespace tessark {

// Writes the whole picture of `rows` to `out`, top row first, each row
// followed by the line end; the HTML page's frame around it. Does not flush.
// Rows are read in pieces of `piece` pixels (a multiple of 8; smaller than
// kRowPiecePixels only in tests, which show that the text does not depend on
// it); dithered rows go whole (picture_style.h). Throws std::length_error
// for a dithered picture wider than kMaxDitherWidth, before writing
// anything.
void WritePicture(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const WriteObservers& observers = {}, std::int32_t piece = kRowPiecePixels);

// The lines of rows first .. last - 1 just as WritePicture writes them, each
// followed by its line end, without the HTML page around them: a picture
// written a band of lines at a time has WritePicture's bytes. In the
// half-block mode a line is two rows, so `first` is even. Not for dithered
// styles, whose lines depend on the lines above (std::logic_error).
void WritePictureLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                       std::int32_t last, OutputBuffer& out);

}  // namespace tessark
