/*
 * Feeds ParseBackgroundAnswer literal byte strings, so no terminal is needed: one table of answers
 * that must give a colour, one of input that must give none.
 */
#include "platform/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

namespace tessark {
namespace {

TEST(ParseBackgroundAnswer, ReadsTheColourOfEitherEnding) {
  struct Case {
    std::string bytes;
    double red, green, blue;
  };
  // The divisor follows the digit count: 80 is 128 / 255, but 8000 is 32768 / 65535, a slightly
  // smaller value. The last two cases have other bytes after and before the answer.
  const Case cases[] = {
      {"\x1b]11;rgb:0000/0000/0000\x1b\\", 0, 0, 0},
      {"\x1b]11;rgb:ffff/ffff/ffff\a", 1, 1, 1},
      {"\x1b]11;rgb:ff/80/00\x1b\\", 1, 128 / 255.0, 0},
      {"\x1b]11;rgb:f/0/8\a", 1, 0, 8 / 15.0},
      {"\x1b]11;rgb:FFFF/8000/0000\x1b\\\x1b[?62;22c", 1, 0x8000 / 65535.0, 0},
      {"typed\x1b]11;rgb:1c1c/1c1c/1c1c\x1b\\", 0x1c1c / 65535.0, 0x1c1c / 65535.0,
       0x1c1c / 65535.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    const auto color = ParseBackgroundAnswer(c.bytes);
    // Stops here on an empty result, which the lines below would dereference.
    ASSERT_TRUE(color);
    EXPECT_DOUBLE_EQ(color->red, c.red);
    EXPECT_DOUBLE_EQ(color->green, c.green);
    EXPECT_DOUBLE_EQ(color->blue, c.blue);
  }
}

TEST(ParseBackgroundAnswer, NoneWithoutAWholeAnswer) {
  // In the cut-off case ff is a valid channel by itself; only the missing ending refuses it.
  for (const std::string& bytes : {
           std::string("\x1b[?62;22c"),                   // the attributes alone
           std::string("\x1b]11;rgb:ffff/ffff/ff"),       // cut off
           std::string("\x1b]11;rgb:ffff/ffff\x1b\\"),    // two channels
           std::string("\x1b]11;rgb:fffff/0/0\x1b\\"),    // five digits
           std::string("\x1b]10;rgb:ffff/ffff/ffff\a"),   // the foreground's
           std::string("\x1b]11;rgb:gg/00/00\a"),         // not hexadecimal
           std::string(""),
       }) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(ParseBackgroundAnswer(bytes));
  }
}

}  // namespace
}  // namespace tessark
