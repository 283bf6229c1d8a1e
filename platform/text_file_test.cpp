// WriteTextFile on real files of the system it runs on.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under the system's temporary directory, named by a steady clock
// reading and removed with its contents afterwards.
class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() / ("tessark-text-file-" + std::to_string(stamp));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Reads in binary mode so that line ends arrive untranslated; a file that cannot be opened reads
  // as an empty string.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(TextFileTest, WritesEveryByteUnchanged) {
  std::string text = "#M\r\n. \r\n";
  // The zero byte is appended on its own, because a literal assigned to the string would end at
  // it.
  text.push_back('\0');
  text += "\n\r\x7f";
  const std::string path = PathOf("cat.txt");
  WriteTextFile(path, text);
  EXPECT_EQ(Contents(path), text);
}

TEST_F(TextFileTest, ReplacesALongerFileEntirely) {
  const std::string path = PathOf("cat.txt");
  // Without truncation, 997 of these 1000 bytes would remain behind the 3 of the second write.
  WriteTextFile(path, std::string(1000, 'x'));
  WriteTextFile(path, "#\r\n");
  EXPECT_EQ(Contents(path), "#\r\n");
  EXPECT_EQ(fs::file_size(path), 3u);
}

TEST_F(TextFileTest, EmptyTextLeavesAnEmptyFile) {
  const std::string fresh = PathOf("fresh.txt");
  // No byte is written here, so opening alone has to create the file.
  WriteTextFile(fresh, "");
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(fresh), 0u);

  const std::string old = PathOf("old.txt");
  WriteTextFile(old, "something");
  WriteTextFile(old, "");
  EXPECT_EQ(fs::file_size(old), 0u);
}

TEST_F(TextFileTest, MissingFolderIsABadPathNamingThePathAsPassed) {
  const std::string path = PathOf("no-such-folder/cat.txt");
  try {
    WriteTextFile(path, "#\r\n");
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.cause(), CFileException::badPath);
    EXPECT_EQ(e.file_name(), path);
#ifdef _WIN32
    // Windows error 3 is a path not found; a missing file in an existing folder would be 2.
    EXPECT_EQ(e.os_error(), 3);
#else
    EXPECT_EQ(e.os_error(), ENOENT);
#endif
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(TextFileTest, DirectoryInTheWayIsAccessDeniedAndStaysAsItWas) {
  const std::string path = PathOf("cat.txt");
  fs::create_directory(path);
  // The inner folder shows that the failed call neither removed nor emptied the directory.
  fs::create_directory(dir_ / "cat.txt" / "inside");
  try {
    WriteTextFile(path, "#\r\n");
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.cause(), CFileException::accessDenied);
    EXPECT_EQ(e.file_name(), path);
    // The code differs between systems, so just a positive value is asked for.
    EXPECT_GT(e.os_error(), 0);
  }
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::is_directory(dir_ / "cat.txt" / "inside"));
}

}  // namespace
}  // namespace tessark
