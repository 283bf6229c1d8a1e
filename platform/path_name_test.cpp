/*
 * Checks path splitting mostly with syntaxes defined here, so the double-byte cases run on every
 * platform whatever its code page. The table test passes the name found by FileNameOf on to
 * FileTitleOf, so each row covers both cuts. The native syntax has one test per platform, chosen
 * at compile time.
 */
#include "platform/path_name.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessark {
namespace {

bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool NoLeadBytes(unsigned char) { return false; }

const PathSyntax kWindowsGbk{"\\/:", &IsGbkLeadByte};
const PathSyntax kPosix{"/", &NoLeadBytes};

struct SplitCase {
  const PathSyntax* syntax;
  const char* full_path;
  const char* file_name;
  const char* file_title;
};

// "\x8A\x5C" is one GBK character whose second byte is the backslash.
TEST(FileNameOf, StepsOverDoubleByteCharacters) {
  // Among the rows are dots in folder names, which must not cut the title, a drive letter with no
  // slash, which splits at the colon, and a name starting with its only dot, whose title is empty.
  const SplitCase cases[] = {
      {&kWindowsGbk, "C:\\pics\\cat.bmp", "cat.bmp", "cat"},
      {&kWindowsGbk, "C:\\pics\\a.b.bmp", "a.b.bmp", "a.b"},
      {&kWindowsGbk, "C:\\x.y\\cat", "cat", "cat"},
      {&kWindowsGbk, "C:cat.bmp", "cat.bmp", "cat"},
      {&kWindowsGbk, "C:/pics/cat.bmp", "cat.bmp", "cat"},
      {&kWindowsGbk, "C:\\pics\\\x8A\x5C.bmp", "\x8A\x5C.bmp", "\x8A\x5C"},
      {&kWindowsGbk,
       "C:\\pics\\a\x8A\x5C"
       "b.bmp",
       "a\x8A\x5C"
       "b.bmp",
       "a\x8A\x5C"
       "b"},
      {&kWindowsGbk, "C:\\\x8A\x5C\\cat.bmp", "cat.bmp", "cat"},
      {&kWindowsGbk, "C:\\pics\\\xC3\xA8", "\xC3\xA8", "\xC3\xA8"},
      {&kPosix, "/home/u/pics/a.b.bmp", "a.b.bmp", "a.b"},
      {&kPosix, "/home/u/x.y/cat", "cat", "cat"},
      {&kPosix, "/tmp/\xE7\x8C\xAB.bmp", "\xE7\x8C\xAB.bmp", "\xE7\x8C\xAB"},
      {&kPosix, "cat.bmp", "cat.bmp", "cat"},
      {&kPosix, "/tmp/.bmp", ".bmp", ""},
  };
  for (const SplitCase& c : cases) {
    const std::string_view name = FileNameOf(c.full_path, *c.syntax);
    EXPECT_EQ(name, c.file_name) << c.full_path;
    EXPECT_EQ(FileTitleOf(name, c.syntax->is_lead_byte), c.file_title) << c.full_path;
  }
}

TEST(FindLastOf, NeverMatchesTheSecondByteOfACharacter) {
  EXPECT_EQ(FindLastOf("a\x8A\x5C", "\\", &IsGbkLeadByte), std::string_view::npos);
  // The same bytes without a lead-byte rule do match, at index 2, which shows that the predicate
  // alone decides.
  EXPECT_EQ(FindLastOf("a\x8A\x5C", "\\", &NoLeadBytes), 2u);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(FindLastOf("a\\\x8A", "\\", &IsGbkLeadByte), 1u);
}

#ifdef _WIN32
TEST(NativePathSyntax, UsesTheAnsiCodePage) {
  // Under another code page 0x8A need not be a lead byte, and the 0x5C after it would then count
  // as a separator.
  if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 936";
  // The literal is split because a hex escape takes in every hex digit that follows, so an
  // adjoining b would become part of \x5C.
  const std::string path =
      "C:\\pics\\a\x8A\x5C"
      "b.bmp";
  EXPECT_EQ(FileNameOf(path),
            "a\x8A\x5C"
            "b.bmp");
  EXPECT_EQ(FileTitleOf(FileNameOf(path)),
            "a\x8A\x5C"
            "b");
}
#else
TEST(NativePathSyntax, SplitsUtf8PathsAtSlashes) {
  EXPECT_EQ(FileNameOf("/a\\b/c.d.bmp"), "c.d.bmp");
  EXPECT_EQ(FileTitleOf("c.d.bmp"), "c.d");
}
#endif

}  // namespace
}  // namespace tessark
