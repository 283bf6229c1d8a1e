// The HTML of a picture's page: text made safe for it, colours as it
// names them, and the page around the picture's rows.
#pragma once

#include <string>
#include <string_view>

#include "core/output_buffer.h"
#include "core/picture_style.h"
#include "core/raster.h"

namespace tessark {

// The HTML for one character of page text: "&amp;", "&lt;", "&gt;",
// "&quot;" and "&#39;" for the five that need it, else the character itself
// (empty for none).
std::string_view HtmlEscapeOf(char c);

// Appends `text` to `out` with every character escaped as above.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// Appends bytes of unknown encoding (a file name) as page text in UTF-8:
// escaped as above, with every byte that is not part of a valid UTF-8
// character, and every control character, shown as U+FFFD.
void AppendHtmlText(std::string& out, std::string_view bytes);

// Appends one character of the picture, escaped when it goes into HTML.
void AppendPageChar(OutputBuffer& out, char c, bool html);

// "#rrggbb", lower-case hexadecimal.
std::string HtmlColor(RgbColor c);

// The HTML page around the picture's rows; the rows go between the two.
std::string HtmlPageStart(const PictureStyle& style);
std::string HtmlPageEnd(const PictureStyle& style);

}  // namespace tessark
