#include "core/html.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

struct TextCase {
  const char* in;
  const char* out;
};

// Some literals are split in two because a hex escape takes in every hex digit after it: FF
// followed by the letter a would otherwise read as one escape.
const TextCase kTexts[] = {
    {"cat.bmp", "cat.bmp"},
    {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
    {"&amp;", "&amp;amp;"},
    {"\xE7\x8C\xAB.bmp", "\xE7\x8C\xAB.bmp"},  // a valid UTF-8 character stays
    {"\xF0\x9F\x90\x88", "\xF0\x9F\x90\x88"},  // four bytes too
    {"\xFF"
     "a",
     "\xEF\xBF\xBD"
     "a"},                                                     // not UTF-8
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
    {"\xE7\x8C", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"\xC3\xA9<", "\xC3\xA9&lt;"},
    {"a\x01"
     "b\x7F",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"},                                 // control characters
    {"\xB2\xE2.bmp", "\xEF\xBF\xBD\xEF\xBF\xBD.bmp"},  // a GBK name
};

// The page's lines are as high as the text's cells, in character widths;
// a fitted page's font fills the window's width with its columns.
TEST(HtmlPageStart, CellsOfTheTextsShape) {
  struct Case {
    double aspect;
    std::int32_t fit_columns;
    const char* css;
  };
  const Case cases[] = {
      {2.0, 0, "pre { margin: 0; font-family: monospace; font-size: 8px; line-height: 2ch; }\n"},
      {1.5, 0, "font-size: 8px; line-height: 1.5ch; }"},
      {2.0, 80, "font-size: 2.083vw; line-height: 2ch; }"},
      {1.25, 100, "font-size: 1.667vw; line-height: 1.25ch; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    PictureStyle style;
    style.line_end = LineEnd::kLf;
    style.cell_aspect = c.aspect;
    style.page_fit_columns = c.fit_columns;
    EXPECT_NE(HtmlPageStart(style).find(c.css), std::string::npos) << HtmlPageStart(style);
  }
}

TEST(AppendHtmlText, EscapesAndReplacesWhatIsNotUtf8) {
  for (const TextCase& c : kTexts) {
    // Starting from "[" shows that the function appends and keeps what was there.
    std::string out = "[";
    AppendHtmlText(out, c.in);
    EXPECT_EQ(out, std::string("[") + c.out) << c.in;
  }
}

TEST(AppendHtmlEscaped, EscapesTheFiveAndNothingElse) {
  std::string out;
  // The closing FF byte stays as it is: this function does not check for UTF-8.
  AppendHtmlEscaped(out, "#M@HX$%+/;:=-,. <>&\"'\xFF");
  EXPECT_EQ(out, "#M@HX$%+/;:=-,. &lt;&gt;&amp;&quot;&#39;\xFF");
}

}  // namespace
}  // namespace tessark
