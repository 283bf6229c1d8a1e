/*
 * Turns rows of pixels into text, choosing one writer by the style. Plain lines are written here,
 * piece by piece through RowFormatter; shapes, symbols, colours and dithering go to their own
 * writers. WritePicture adds the HTML frame and handles the whole picture, while WritePictureLines
 * writes a band of lines and refuses the styles that carry state from line to line.
 */
#include "core/picture_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/cell_writer.h"
#include "core/shape_chars.h"
#include "core/symbol_cells.h"
#include "core/html.h"

namespace tessark {


namespace {

// One character that needs escaping sends the whole picture down the slower path, so the ramp is
// checked once and not for each pixel.
bool RampNeedsEscaping(const std::string& ramp) {
  for (char c : ramp) {
    if (!HtmlEscapeOf(c).empty()) return true;
  }
  return false;
}

// One row in the chosen form, without its line end.
class RowFormatter {
 public:
  // Keeps a reference to the style, which must outlive the formatter.
  explicit RowFormatter(const PictureStyle& style)
      : style_(style), escape_(style.html && RampNeedsEscaping(style.map.ramp())) {}

  void Write(const RgbColor* pixels, std::int32_t width, OutputBuffer& out) const {
    const auto n = static_cast<std::size_t>(width);
    if (escape_) {
      // An escaped character takes several bytes, so the row's size is not known beforehand and
      // the characters are appended singly.
      for (std::size_t x = 0; x < n; ++x) AppendPageChar(out, style_.map.CharOf(pixels[x]), true);
    } else {
      // One byte a pixel, mapped straight into the buffer. Without the Commit the next Reserve
      // would hand out the same room again.
      style_.map.MapRow(pixels, n, out.Reserve(n));
      out.Commit(n);
    }
  }

 private:
  const PictureStyle& style_;
  bool escape_;
};

}  // namespace

namespace {

// The plain lines of rows first .. last - 1, each with its line end.
void WritePlainLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                     std::int32_t last, OutputBuffer& out, const WriteObservers& observers,
                     std::int32_t piece) {
  const std::string_view line_end = LineEndBytes(style.line_end);
  const RowFormatter formatter(style);
  // The characters of one pixel do not depend on its neighbours here.
  RowPieces pieces(rows, piece);
  // Left empty without a steps observer, since the loop then never touches it.
  std::vector<std::uint32_t> steps(observers.steps ? static_cast<std::size_t>(pieces.size()) : 0);
  for (std::int32_t y = first; y < last; ++y) {
    pieces.ForEach(y, [&](std::int32_t, const RgbColor* pixels, std::int32_t n) {
      formatter.Write(pixels, n, out);
      if (observers.steps) {
        style.map.StepsOfRow(pixels, static_cast<std::size_t>(n), steps.data());
        observers.steps->StepsWritten(steps.data(), static_cast<std::size_t>(n));
      }
    });
    // Outside ForEach, because a wide row arrives in several pieces but gets one line end.
    out.Append(line_end);
    if (observers.progress) observers.progress(y + 1);
  }
}

}  // namespace

void WritePicture(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const WriteObservers& observers, std::int32_t piece) {
  // Checked before the page start is appended, so a refused picture leaves the output untouched.
  if (style.dither && rows.width() > kMaxDitherWidth) {
    throw std::length_error(kDitherWidthRefusal);
  }
  if (style.html) out.Append(HtmlPageStart(style));
  // The order decides where settings overlap: shape wins over any colour mode, and symbols over
  // dithering. Dithering without colour also goes to WriteCellRows.
  if (style.shape) {
    WriteShapeRows(rows, style, out, observers);
  } else if (style.color && style.color->mode == ColorMode::kSymbols) {
    WriteSymbolRows(rows, style, out, observers);
  } else if (style.color || style.dither) {
    WriteCellRows(rows, style, out, observers, piece);
  } else {
    WritePlainLines(rows, style, 0, rows.height(), out, observers, piece);
  }
  if (style.html) out.Append(HtmlPageEnd(style));
}

void WritePictureLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                       std::int32_t last, OutputBuffer& out) {
  if (style.dither || style.shape || (style.color && style.color->mode == ColorMode::kSymbols)) {
    throw std::logic_error("dithered, shaped and symbol lines depend on the lines above");
  }
  if (style.color) {
    WriteCellLines(rows, style, first, last, out);
  } else {
    // The page frame is left out, but style.html still decides whether characters are escaped. No
    // observers are told of a band's rows.
    WritePlainLines(rows, style, first, last, out, WriteObservers{}, kRowPiecePixels);
  }
}

}  // namespace tessark
