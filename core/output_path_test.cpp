/*
 * Checks the naming of the output path and the splitting beneath it, mostly by tables of paths and
 * expected parts. The table of splits passes its own PathSyntax, so Windows and POSIX rules both
 * run on either platform. Tests that rest on the native separators have a separate form for each
 * platform.
 */
#include "core/output_path.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessark {
namespace {

struct OutputCase {
  const char* full_path;
  const char* file_name;
  const char* file_title;
  const char* expected;
};

// Each name here ends its path, so the folder comes from the lengths alone and the native
// separators do not matter: Windows and POSIX paths can share the table.
TEST(MakeOutputPath, Table) {
  const OutputCase cases[] = {
      {"C:\\pics\\cat.bmp", "cat.bmp", "cat", "C:\\pics\\cat.txt"},
      {"C:\\cat.bmp", "cat.bmp", "cat", "C:\\cat.txt"},
      {"C:\\pics\\a.b.bmp", "a.b.bmp", "a.b", "C:\\pics\\a.b.txt"},
      {"C:\\pics\\cat", "cat", "cat", "C:\\pics\\cat.txt"},
      {"C:\\pics\\CAT.BMP", "CAT.BMP", "CAT", "C:\\pics\\CAT.txt"},
      {"C:\\x.y\\cat", "cat", "cat", "C:\\x.y\\cat.txt"},
      {"C:\\cat.bmp files\\cat.bmp", "cat.bmp", "cat", "C:\\cat.bmp files\\cat.txt"},
      // A name that is only an extension has an empty title.
      {"C:\\pics\\.bmp", ".bmp", "", "C:\\pics\\.txt"},
      // The chosen file's own extension is .txt: the result is the file itself.
      {"C:\\pics\\notes.txt", "notes.txt", "notes", "C:\\pics\\notes.txt"},
      {"/home/u/pics/cat.bmp", "cat.bmp", "cat", "/home/u/pics/cat.txt"},
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(MakeOutputPath(c.full_path, c.file_name, c.file_title), c.expected) << c.full_path;
  }
}

// The path does not end in the cut name, so the folder runs to the last native separator; a
// backslash would not count as one on POSIX. The title is used as given.
TEST(MakeOutputPath, NameThatDoesNotEndThePathTakesTheFolderFromThePath) {
  // A file chooser that cut a long name: the folder still comes from the
  // full path, never from a miscounted prefix.
#ifdef _WIN32
  EXPECT_EQ(MakeOutputPath("C:\\pics\\a-very-long-name.bmp", "a-very-lo", "a-very-lo"),
            "C:\\pics\\a-very-lo.txt");
#else
  EXPECT_EQ(MakeOutputPath("/pics/a-very-long-name.bmp", "a-very-lo", "a-very-lo"),
            "/pics/a-very-lo.txt");
#endif
}

// A fixed range instead of the system's code page, so the double-byte cases give the same result
// on every machine.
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
  // In the case with the folder "\x8A\x5C", the first 0x5C belongs to the character and the next
  // one is the separator.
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
    // Takes the name found above, not the expected one, so a wrong split can show in both checks.
    EXPECT_EQ(FileTitleOf(name, c.syntax->is_lead_byte), c.file_title) << c.full_path;
  }
}

TEST(FindLastOf, NeverMatchesTheSecondByteOfACharacter) {
  EXPECT_EQ(FindLastOf("a\x8A\x5C", "\\", &IsGbkLeadByte), std::string_view::npos);
  // The same bytes read singly: the 0x5C at position 2 now counts as a backslash.
  EXPECT_EQ(FindLastOf("a\x8A\x5C", "\\", &NoLeadBytes), 2u);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(FindLastOf("a\\\x8A", "\\", &IsGbkLeadByte), 1u);
}

#ifdef _WIN32
TEST(NativePathSyntax, UsesTheAnsiCodePage) {
  // Under another code page 0x8A 0x5C need not be one character, and the expected split would not
  // hold.
  if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 936";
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
// The backslash is an ordinary byte here, so the folder is "/a\b/".
TEST(NativePathSyntax, SplitsUtf8PathsAtSlashes) {
  EXPECT_EQ(FileNameOf("/a\\b/c.d.bmp"), "c.d.bmp");
  EXPECT_EQ(FileTitleOf("c.d.bmp"), "c.d");
}
#endif

}  // namespace
}  // namespace tessark
