#include "platform/framework/app_names.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

// Lead bytes of code page 936, independent of the machine's code page.
bool Gbk(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

struct NamesCase {
  const char* path;
  const char* title;
  const char* help_path;
};

class DeriveAppNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(DeriveAppNamesTest, CutsAtTheLastDotAndTakesTheNameAfterTheLastSeparator) {
  const NamesCase& c = GetParam();
  const AppNames names = DeriveAppNames(c.path, &Gbk);
  EXPECT_EQ(names.title, c.title);
  EXPECT_EQ(names.help_path, c.help_path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeriveAppNamesTest,
    ::testing::Values(NamesCase{"C:\\Tools\\conv.exe", "conv", "C:\\Tools\\conv.HLP"},
                      NamesCase{"C:\\Tools\\bmp.old.exe", "bmp.old", "C:\\Tools\\bmp.old.HLP"},
                      NamesCase{"C:/Tools/conv.exe", "conv", "C:/Tools/conv.HLP"},
                      NamesCase{"C:conv.exe", "conv", "C:conv.HLP"},
                      NamesCase{"conv.exe", "conv", "conv.HLP"},
                      // 0x95 0x5C is one character whose second byte is a backslash.
                      NamesCase{"C:\\Tools\\\x95\x5C.exe", "\x95\x5C", "C:\\Tools\\\x95\x5C.HLP"},
                      NamesCase{"C:\\\xD7\xAA\xBB\xBB\x5C\x95\x5C\\a\x95\x5C"
                                "b.exe",
                                "a\x95\x5C"
                                "b",
                                "C:\\\xD7\xAA\xBB\xBB\x5C\x95\x5C\\a\x95\x5C"
                                "b.HLP"},
                      // A dot in a folder's name is not the program's extension.
                      NamesCase{"C:\\my.tools\\conv", "conv", "C:\\my.tools\\conv.HLP"},
                      NamesCase{"C:\\Tools\\.exe", "", "C:\\Tools\\.HLP"}));

TEST(DeriveAppNames, WithoutDoubleByteSteppingTheTrailByteWouldCutTheName) {
  // The same path read byte by byte: shows what the stepping protects.
  const AppNames names =
      DeriveAppNames("C:\\Tools\\\x95\x5C.exe", [](unsigned char) { return false; });
  EXPECT_EQ(names.title, "");
}

}  // namespace
}  // namespace tessark
