#include "core/html.h"

#include <cstddef>
#include <cstdint>

namespace tessark {

std::string_view HtmlEscapeOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    const std::string_view escape = HtmlEscapeOf(c);
    // Empty means the character stands for itself.
    if (escape.empty()) {
      out += c;
    } else {
      out += escape;
    }
  }
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at the start of `s`, or 0. Refuses
// overlong forms, surrogates and code points above U+10FFFF.
std::size_t Utf8Length(std::string_view s) {
  // `s` must not be empty.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length;
  unsigned code;
  if (b0 < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E7 8C AB gives 7, 1CC, then 732B.
    code = (code << 6) | (b & 0x3Fu);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8Length(bytes);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is dropped, so a valid character starting at the next byte is still found.
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      const char c = bytes[0];
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        out += kReplacement;
      } else {
        AppendHtmlEscaped(out, bytes.substr(0, 1));
      }
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
}

std::string HtmlColor(RgbColor c) {
  // By hand rather than by printf, which the WebAssembly build makes slow:
  // a page's every span names a colour.
  constexpr char kHex[] = "0123456789abcdef";
  std::string code(7, '#');
  const std::uint8_t channels[] = {c.red, c.green, c.blue};
  for (int i = 0; i < 3; ++i) {
    code[static_cast<std::size_t>(1 + 2 * i)] = kHex[channels[i] >> 4];
    code[static_cast<std::size_t>(2 + 2 * i)] = kHex[channels[i] & 15];
  }
  return code;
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
  // Lines as high as the cells the text was made for, in widths of a
  // character (ch); a fitted picture's font is as large as fills the
  // window's width with its columns, a monospaced character being 0.6 of
  // the font's size wide (as DejaVu Sans Mono, Liberation Mono and Courier).
  char font_size[32];
  if (style.page_fit_columns > 0) {
    std::snprintf(font_size, sizeof font_size, "%.4gvw", 100.0 / (0.6 * style.page_fit_columns));
  } else {
    std::snprintf(font_size, sizeof font_size, "8px");
  }
  char line_height[32];
  std::snprintf(line_height, sizeof line_height, "%.4gch", style.cell_aspect);
  page.append("pre { margin: 0; font-family: monospace; font-size: ")
      .append(font_size)
      .append("; line-height: ")
      .append(line_height)
      .append("; }")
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

}  // namespace tessark
