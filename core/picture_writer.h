// Writes a character picture in one of the tool's forms: plain text (the
// dialog program's bytes by default), text with ANSI colours, or a
// self-contained HTML page; dithered or not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/char_map.h"
#include "core/output_buffer.h"
#include "core/palette.h"
#include "core/row_source.h"

namespace tessark {

enum class LineEnd { kCrLf, kLf };

// "\r\n" or "\n".
std::string_view LineEndBytes(LineEnd line_end);

// How colour is shown: coloured characters; coloured cells (the colour as
// the background, a ramp character in contrast on it); or half blocks, two
// pixel rows to a line, the upper pixel's colour over the lower's.
enum class ColorMode { kChars, kCells, kBlocks };

struct PictureStyle {
  CharMap map;
  LineEnd line_end = LineEnd::kCrLf;
  bool color = false;  // ANSI codes, or coloured spans in HTML, in `mode` and `depth`
  bool html = false;
  std::string title;  // of the HTML page, bytes of any encoding
  ColorMode mode = ColorMode::kChars;
  ColorDepth depth = ColorDepth::k24Bit;
  bool dither = false;  // diffuse the error of the ramp steps (and of the colours)
};

// The code that sets the terminal back to its own colours.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";
// "#rrggbb", lower-case hexadecimal.
std::string HtmlColor(RgbColor c);

// Appends one character of the picture, escaped when it goes into HTML.
void AppendPageChar(OutputBuffer& out, char c, bool html);

// The HTML page around the picture's rows; the rows go between the two.
std::string HtmlPageStart(const PictureStyle& style);
std::string HtmlPageEnd(const PictureStyle& style);

// Rows are read and written in pieces of kRowPiecePixels (row_source.h),
// in every form; dithered rows are the exception: the error that runs along
// a row needs the row's width, so they go a whole row at a time and are
// refused beyond kMaxDitherWidth (std::length_error, before anything is
// written).
inline constexpr std::int32_t kMaxDitherWidth = 1 << 19;
inline constexpr const char* kDitherWidthRefusal =
    "too wide to dither (at most 524288 pixels a row)";

// Told about every row as soon as it is written, with the row's colours: a
// row longer than kRowPiecePixels in several calls, a piece each, in order.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void RowWritten(std::int32_t y, const RgbColor* pixels, std::int32_t width) = 0;
};

// Writes the whole picture of `rows` to `out`, top row first, each row
// followed by the line end; the HTML page's frame around it. Does not flush.
// Rows are read in pieces of `piece` pixels (a multiple of 8; smaller than
// kRowPiecePixels only in tests, which show that the text does not depend on
// it). Throws std::length_error for a dithered picture wider than
// kMaxDitherWidth, before writing anything.
void WritePicture(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const std::vector<RowObserver*>& observers = {},
                  std::int32_t piece = kRowPiecePixels);

// The lines of rows first .. last - 1 just as WritePicture writes them, each
// followed by its line end, without the HTML page around them: a picture
// written a band of lines at a time has WritePicture's bytes. In the
// half-block mode a line is two rows, so `first` is even. Not for dithered
// styles, whose lines depend on the lines above (std::logic_error).
void WritePictureLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                       std::int32_t last, OutputBuffer& out);

}  // namespace tessark
