#include "core/picture_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/html.h"

namespace tessark {

std::string_view LineEndBytes(LineEnd line_end) {
  return line_end == LineEnd::kCrLf ? std::string_view("\r\n") : std::string_view("\n");
}

std::string AnsiColorCode(RgbColor c) {
  char code[24];
  const int n = std::snprintf(code, sizeof code, "\x1b[38;2;%u;%u;%um", unsigned{c.red},
                              unsigned{c.green}, unsigned{c.blue});
  return std::string(code, static_cast<std::size_t>(n));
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

namespace {

bool RampNeedsEscaping(const std::string& ramp) {
  for (char c : ramp) {
    if (!HtmlEscapeOf(c).empty()) return true;
  }
  return false;
}

void AppendEscapedChar(OutputBuffer& out, char c) {
  const std::string_view escape = HtmlEscapeOf(c);
  if (escape.empty()) {
    out.Append(c);
  } else {
    out.Append(escape);
  }
}

// One row in the chosen form, without its line end, written a piece at a
// time: a colour run that goes on into the next piece goes on in the text
// too, so the text is the same however the row is cut.
class RowFormatter {
 public:
  explicit RowFormatter(const PictureStyle& style)
      : style_(style), escape_(style.html && RampNeedsEscaping(style.map.ramp())) {}

  void Write(const RgbColor* pixels, std::int32_t width, OutputBuffer& out) {
    const auto n = static_cast<std::size_t>(width);
    if (style_.color) {
      WriteColored(pixels, n, out);
    } else if (escape_) {
      for (std::size_t x = 0; x < n; ++x) AppendEscapedChar(out, style_.map.CharOf(pixels[x]));
    } else {
      style_.map.MapRow(pixels, n, out.Reserve(n));
      out.Commit(n);
    }
  }

  // After the row's last piece.
  void EndRow(OutputBuffer& out) {
    if (!in_run_) return;
    out.Append(style_.html ? std::string_view("</span>") : kAnsiReset);
    in_run_ = false;
  }

 private:
  // One colour code per run of equal colours.
  void WriteColored(const RgbColor* pixels, std::size_t n, OutputBuffer& out) {
    std::size_t x = 0;
    while (x < n) {
      std::size_t end = x + 1;
      while (end < n && pixels[end] == pixels[x]) ++end;
      if (!in_run_ || pixels[x] != run_colour_) {
        if (style_.html) {
          if (in_run_) out.Append("</span>");
          out.Append("<span style=\"color:");
          out.Append(HtmlColor(pixels[x]));
          out.Append("\">");
        } else {
          out.Append(AnsiColorCode(pixels[x]));
        }
        in_run_ = true;
        run_colour_ = pixels[x];
      }
      if (style_.html) {
        for (std::size_t i = x; i < end; ++i) AppendEscapedChar(out, style_.map.CharOf(pixels[i]));
      } else {
        const char c = style_.map.CharOf(pixels[x]);
        std::memset(out.Reserve(end - x), c, end - x);
        out.Commit(end - x);
      }
      x = end;
    }
  }

  const PictureStyle& style_;
  bool escape_;
  bool in_run_ = false;  // a colour run is open
  RgbColor run_colour_{};
};

}  // namespace

void WritePicture(const RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                  const std::vector<RowObserver*>& observers) {
  if (style.html) out.Append(HtmlPageStart(style));
  const std::int32_t height = rows.height();
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  const std::string_view line_end = LineEndBytes(style.line_end);
  RowFormatter formatter(style);
  const std::int32_t piece = std::min(width, kRowPiecePixels);
  std::vector<RgbColor> pixels(static_cast<std::size_t>(piece));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; x += piece) {
      const std::int32_t n = std::min(piece, width - x);
      if (n == width) {
        rows.ReadRow(y, pixels.data());
      } else {
        rows.ReadRowPart(y, x, n, pixels.data());
      }
      formatter.Write(pixels.data(), n, out);
      for (RowObserver* observer : observers) observer->RowWritten(y, pixels.data(), n);
    }
    if (width == 0) {
      for (RowObserver* observer : observers) observer->RowWritten(y, pixels.data(), 0);
    }
    formatter.EndRow(out);
    out.Append(line_end);
  }
  if (style.html) out.Append(HtmlPageEnd(style));
}

}  // namespace tessark
