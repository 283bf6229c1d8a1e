// Writes a character picture in one of the tool's forms: plain text (the
// dialog program's bytes by default), text with 24-bit ANSI colours, or a
// self-contained HTML page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/char_map.h"
#include "core/output_buffer.h"
#include "core/row_source.h"

namespace tessark {

enum class LineEnd { kCrLf, kLf };

// "\r\n" or "\n".
std::string_view LineEndBytes(LineEnd line_end);

struct PictureStyle {
  CharMap map;
  LineEnd line_end = LineEnd::kCrLf;
  bool color = false;  // 24-bit colour: ANSI codes, or coloured spans in HTML
  bool html = false;
  std::string title;  // of the HTML page, bytes of any encoding
};

// The ANSI code that sets a 24-bit foreground colour, "\x1b[38;2;R;G;Bm".
std::string AnsiColorCode(RgbColor c);
// The code that sets the terminal back to its own colours.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";
// "#rrggbb", lower-case hexadecimal.
std::string HtmlColor(RgbColor c);

// The HTML page around the picture's rows; the rows go between the two.
std::string HtmlPageStart(const PictureStyle& style);
std::string HtmlPageEnd(const PictureStyle& style);

// Rows are read and written in pieces of at most this many pixels, so that a
// row of any length takes a buffer of a fixed size (3 MiB); narrower rows
// are read whole.
inline constexpr std::int32_t kRowPiecePixels = 1 << 20;

// Told about every row as soon as it is written, with the row's colours: a
// row longer than kRowPiecePixels in several calls, a piece each, in order.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void RowWritten(std::int32_t y, const RgbColor* pixels, std::int32_t width) = 0;
};

// Writes the whole picture of `rows` to `out`, top row first, each row
// followed by the line end; the HTML page's frame around it. Does not flush.
void WritePicture(const RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const std::vector<RowObserver*>& observers = {});

}  // namespace tessark
