#include "platform/framework/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessark {
namespace {

bool Gbk(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

struct FormatCase {
  const char* pattern;
  const char* insert;
  const char* expected;
};

class FormatMessageTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageTextTest, PutsTheInsertInPlaceOfPercentOne) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatMessageText(c.pattern, c.insert, &Gbk), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageTextTest,
    ::testing::Values(FormatCase{"\xB6\xD4 %1 \xB5\xC4", "C:\\out\\cat.txt",
                                 "\xB6\xD4 C:\\out\\cat.txt \xB5\xC4"},
                      FormatCase{"%1", "x", "x"},
                      FormatCase{"no insert here", "x", "no insert here"},
                      FormatCase{"%1 and %1", "a", "a and a"},
                      FormatCase{"%2 stays, 100% stays, %", "a", "%2 stays, 100% stays, %"},
                      // The insert is not scanned again.
                      FormatCase{"[%1]", "%1", "[%1]"},
                      // "%1" that is the trail and next byte of a character is no insert.
                      FormatCase{"\x81%1", "x", "\x81%1"}));

TEST(FormatMessageText, IsCutAt511Bytes) {
  const std::string name(600, 'n');
  const std::string text = FormatMessageText("open %1.", name, &Gbk);
  EXPECT_EQ(text.size(), 511u);
  EXPECT_EQ(text, "open " + std::string(506, 'n'));
  EXPECT_EQ(FormatMessageText("%1", std::string(511, 'a'), &Gbk).size(), 511u);
}

TEST(FormatMessageText, NeverSplitsADoubleByteCharacterAtTheCut) {
  // 'a' then double-byte characters: byte 511 would be a lead byte.
  std::string name = "a";
  for (int i = 0; i < 300; ++i) name += "\xCE\xC4";
  const std::string text = FormatMessageText("%1", name, &Gbk);
  EXPECT_EQ(text.size(), 511u);  // 'a' and 255 characters
  const std::string even = FormatMessageText("%1", name.substr(1), &Gbk);
  EXPECT_EQ(even.size(), 510u);  // 255 whole characters; the 256th would need byte 512
}

TEST(CutAtCharacter, KeepsShortTextsWhole) {
  EXPECT_EQ(CutAtCharacter("abc", 3, &Gbk), "abc");
  EXPECT_EQ(CutAtCharacter("abc", 2, &Gbk), "ab");
  EXPECT_EQ(CutAtCharacter("a\xCE\xC4", 2, &Gbk), "a");
  EXPECT_EQ(CutAtCharacter("", 0, &Gbk), "");
}

TEST(FilterFromBars, TurnsBarsIntoZeroBytesButNotTrailBytes) {
  using namespace std::string_literals;
  EXPECT_EQ(FilterFromBars("\xCE\xBB\xCD\xBC(*.bmp)|*.bmp||", &Gbk),
            "\xCE\xBB\xCD\xBC(*.bmp)\0*.bmp\0\0"s);
  // 0x81 0x7C is one character whose second byte is '|'.
  EXPECT_EQ(FilterFromBars("\x81|x|*.x||", &Gbk), "\x81|x\0*.x\0\0"s);
  EXPECT_EQ(FilterFromBars("", &Gbk), "");
}

}  // namespace
}  // namespace tessark
