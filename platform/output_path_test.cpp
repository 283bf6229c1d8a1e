#include "platform/output_path.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

struct OutputCase {
  const char* full_path;
  const char* file_name;
  const char* file_title;
  const char* expected;
};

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

}  // namespace
}  // namespace tessark
