/*
 * Exercises input files through real files on disk: reads at offsets, the errors of a failed open,
 * and whether two paths lead to the same file. The fixture gives each of its tests a fresh folder
 * holding a ten-byte data.bin and removes it afterwards. The last test checks only the wording of
 * errors, so it does without the fixture.
 */
#include "platform/file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error_text.h"
#include "platform/file.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

class FileSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder's name, so tests of this fixture do not touch
    // each other's files.
    dir_ = fs::temp_directory_path() /
           ("tessark-source-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was broken off may have left its folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "data.bin", std::ios::binary) << "0123456789";
  }
  void TearDown() override {
    // With an error_code, a removal that fails does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(FileSourceTest, ReadsAtAnyOffsetAndStopsAtTheEnd) {
  const auto source = OpenInputFile((dir_ / "data.bin").string());
  EXPECT_EQ(source->size(), 10u);
  char out[8] = {};
  EXPECT_EQ(source->ReadAt(6, out, 3), 3u);
  EXPECT_EQ(std::string(out, 3), "678");
  EXPECT_EQ(source->ReadAt(0, out, 2), 2u);
  EXPECT_EQ(std::string(out, 2), "01");
  // Eight bytes are asked for at offset 8 of 10, so only the last two can come.
  EXPECT_EQ(source->ReadAt(8, out, 8), 2u);
  EXPECT_EQ(std::string(out, 2), "89");
  EXPECT_EQ(source->ReadAt(10, out, 1), 0u);
  // An offset far past the end reads as the end does: 0 bytes and no error.
  EXPECT_EQ(source->ReadAt(1u << 20, out, 1), 0u);
}

TEST_F(FileSourceTest, FailuresNameThePathAndTheCause) {
  fs::create_directory(dir_ / "folder");
  struct Case {
    fs::path path;
    const char* words;
  };
  for (const Case& c : {Case{dir_ / "missing.bmp", "no such file or directory"},
                        Case{dir_ / "nofolder" / "x.bmp", "no such file or directory"},
                        Case{dir_ / "folder", "is a directory"}}) {
    try {
      OpenInputFile(c.path.string());
      // Reached only when the open did not throw.
      ADD_FAILURE() << c.path << " opened";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.file_name(), c.path.string());
      EXPECT_GT(e.os_error(), 0);
      EXPECT_EQ(FileErrorText(e), c.words);
    }
  }
}

TEST_F(FileSourceTest, OneFileUnderTwoNamesHasOneIdentity) {
  std::ofstream(dir_ / "other.bin") << "0123456789";
  const auto a = FileIdOf((dir_ / "data.bin").string());
  ASSERT_TRUE(a.has_value());
  // The "." changes the spelling of the path but not the file, so the identity must not depend on
  // the text.
  EXPECT_EQ(FileIdOf((dir_ / "." / "data.bin").string()), a);
  EXPECT_NE(FileIdOf((dir_ / "other.bin").string()), a);
  EXPECT_FALSE(FileIdOf((dir_ / "missing").string()).has_value());
  std::error_code linked;
  fs::create_hard_link(dir_ / "data.bin", dir_ / "link.bin", linked);
  // Not every file system allows hard links; where the link fails, this check is left out.
  if (!linked) {
    EXPECT_EQ(FileIdOf((dir_ / "link.bin").string()), a);
  }
}

TEST(SystemErrorText, PlainWordsAndANumberForTheRest) {
  EXPECT_EQ(SystemErrorText(123456), "system error 123456");
  EXPECT_EQ(FileErrorText(CFileException(CFileException::diskFull, -1, "x")), "the disk is full");
}

}  // namespace
}  // namespace tessark
