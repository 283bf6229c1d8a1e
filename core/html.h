// Text made safe for an HTML page.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace tessark
