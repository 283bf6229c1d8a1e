#include "core/picture_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/cell_writer.h"
#include "core/html.h"

namespace tessark {

std::string_view LineEndBytes(LineEnd line_end) {
  return line_end == LineEnd::kCrLf ? std::string_view("\r\n") : std::string_view("\n");
}

std::string HtmlColor(RgbColor c) {
  char code[8];
  std::snprintf(code, sizeof code, "#%02x%02x%02x", unsigned{c.red}, unsigned{c.green},
                unsigned{c.blue});
  return std::string(code, 7);
}

std::string HtmlPageStart(const PictureStyle& style) {
  const std::string_view nl = LineEndBytes(style.line_end);
  const bool dark = style.map.inverted();
  std::string page;
  page.append("<!DOCTYPE html>").append(nl);
  page.append("<html>").append(nl);
  page.append("<head>").append(nl);
  page.append("<meta charset=\"utf-8\">").append(nl);
  page.append("<title>");
  AppendHtmlText(page, style.title);
  page.append("</title>").append(nl);
  page.append("<style>").append(nl);
  page.append(dark ? "body { margin: 0; background: #000; color: #fff; }"
                   : "body { margin: 0; background: #fff; color: #000; }")
      .append(nl);
  page.append("pre { margin: 0; font-family: monospace; font-size: 8px; line-height: 1; }")
      .append(nl);
  page.append("</style>").append(nl);
  page.append("</head>").append(nl);
  page.append("<body>").append(nl);
  // A line end straight after <pre> is dropped by every HTML parser, so the
  // first row starts on the line after it.
  page.append("<pre>").append(nl);
  return page;
}

std::string HtmlPageEnd(const PictureStyle& style) {
  const std::string_view nl = LineEndBytes(style.line_end);
  std::string page;
  page.append("</pre>").append(nl);
  page.append("</body>").append(nl);
  page.append("</html>").append(nl);
  return page;
}

void AppendPageChar(OutputBuffer& out, char c, bool html) {
  const std::string_view escape = html ? HtmlEscapeOf(c) : std::string_view();
  if (escape.empty()) {
    out.Append(c);
  } else {
    out.Append(escape);
  }
}

namespace {

bool RampNeedsEscaping(const std::string& ramp) {
  for (char c : ramp) {
    if (!HtmlEscapeOf(c).empty()) return true;
  }
  return false;
}

// One row in the chosen form, without its line end.
class RowFormatter {
 public:
  explicit RowFormatter(const PictureStyle& style)
      : style_(style), escape_(style.html && RampNeedsEscaping(style.map.ramp())) {}

  void Write(const RgbColor* pixels, std::int32_t width, OutputBuffer& out) const {
    const auto n = static_cast<std::size_t>(width);
    if (escape_) {
      for (std::size_t x = 0; x < n; ++x) AppendPageChar(out, style_.map.CharOf(pixels[x]), true);
    } else {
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
                     std::int32_t last, OutputBuffer& out,
                     const std::vector<RowObserver*>& observers, std::int32_t piece) {
  const std::string_view line_end = LineEndBytes(style.line_end);
  const RowFormatter formatter(style);
  // The characters of one pixel do not depend on its neighbours here.
  RowPieces pieces(rows, piece);
  for (std::int32_t y = first; y < last; ++y) {
    bool empty = true;
    pieces.ForEach(y, [&](std::int32_t, const RgbColor* pixels, std::int32_t n) {
      formatter.Write(pixels, n, out);
      for (RowObserver* observer : observers) observer->RowWritten(y, pixels, n);
      empty = false;
    });
    if (empty) {
      for (RowObserver* observer : observers) observer->RowWritten(y, nullptr, 0);
    }
    out.Append(line_end);
  }
}

}  // namespace

void WritePicture(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const std::vector<RowObserver*>& observers, std::int32_t piece) {
  if (style.dither && rows.width() > kMaxDitherWidth) {
    throw std::length_error(kDitherWidthRefusal);
  }
  if (style.html) out.Append(HtmlPageStart(style));
  if (style.color || style.dither) {
    WriteCellRows(rows, style, out, observers, piece);
  } else {
    WritePlainLines(rows, style, 0, rows.height(), out, observers, piece);
  }
  if (style.html) out.Append(HtmlPageEnd(style));
}

void WritePictureLines(RowSource& rows, const PictureStyle& style, std::int32_t first,
                       std::int32_t last, OutputBuffer& out) {
  if (style.dither) throw std::logic_error("dithered lines depend on the lines above");
  if (style.color) {
    WriteCellLines(rows, style, first, last, out);
  } else {
    WritePlainLines(rows, style, first, last, out, {}, kRowPiecePixels);
  }
}

}  // namespace tessark
