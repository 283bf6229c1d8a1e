#include "platform/same_file_name.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

// Code page 936's lead bytes, fixed here so that the cases do not depend on
// the code page of the machine running them.
bool Gbk(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

TEST(SameFileName, FoldsOnlyTheCaseOfSingleByteLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\pics\\cat.txt", "C:\\pics\\cat.txt", true},
      {"C:\\pics\\cat.TXT", "C:\\pics\\cat.txt", true},
      {"c:\\PICS\\Cat.Txt", "C:\\pics\\cAT.tXT", true},
      {"C:\\pics\\cat.bmp", "C:\\pics\\cat.txt", false},
      {"C:\\pics\\cat.txt", "C:\\pics\\cat.txt.txt", false},
      {"C:\\pics\\cat", "C:\\pics\\cat.txt", false},
      {"", "", true},
      // Not letters: no folding between '@' and '`', '[' and '{'.
      {"C:\\@[.txt", "C:\\`{.txt", false},
      // 0x81 0x61 and 0x81 0x41 are two different double-byte characters
      // whose trail bytes read as 'a' and 'A'.
      {"C:\\\x81"
       "a.txt",
       "C:\\\x81"
       "A.txt",
       false},
      {"C:\\\x81"
       "a.TXT",
       "C:\\\x81"
       "a.txt",
       true},
      // A lead byte at the very end stands alone.
      {"C:\\x\x81", "C:\\X\x81", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " | " << c.b);
    EXPECT_EQ(SameFileName(c.a, c.b, &Gbk), c.same);
    EXPECT_EQ(SameFileName(c.b, c.a, &Gbk), c.same);
  }
}

}  // namespace
}  // namespace tessark
