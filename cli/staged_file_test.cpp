/*
 * Runs StagedFile against a real folder through commit, abandonment and refusal, once per staging
 * mode. The fixture gives each test an empty folder of its own. A test writes through a StagedFile
 * in an inner scope, so that the object is gone when the target's contents and the folder's
 * listing are compared; a temporary file left behind would show as an extra name.
 */
#include "cli/staged_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/error_text.h"
#include "platform/file.h"
#include "testing/test_files.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

// Every case both ways the temporary file can be made (the same on
// Windows, which always names it).
class StagedFileTest : public testing::TestWithParam<StagedFile::Staging> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tessark-staged-" + std::to_string(static_cast<int>(GetParam())) + "-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
            "-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    // GoogleTest puts slashes into the names of parameterized suites and tests, so dir_ lies
    // several levels deep and its parents must be made too.
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order; sorted names can be compared with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Target(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_P(StagedFileTest, CommitReplacesTheOldFileWhole) {
  // The old text is far longer than the 8 bytes that replace it, so an overwrite in place would
  // leave a tail of 'o' for the last comparison to catch.
  std::ofstream(dir_ / "out.txt") << std::string(1000, 'o');
  {
    StagedFile file(Target("out.txt"), GetParam());
    // Until the commit the new text is elsewhere in the same folder: in a
    // file of its own name, or of none.
    if (file.temporary().empty()) {
      // Only the old out.txt is listed. The test asks temporary() and not the parameter, since the
      // unnamed mode is used only where supported.
      EXPECT_EQ(Listing().size(), 1u);
    } else {
      EXPECT_EQ(fs::path(file.temporary()).parent_path(), dir_);
      EXPECT_EQ(Listing().size(), 2u);
    }
    file.Write("new", 3);
    file.Write(" text", 5);
    EXPECT_EQ(ReadAll(dir_ / "out.txt"), std::string(1000, 'o'));
    file.Commit();
  }
  EXPECT_EQ(ReadAll(dir_ / "out.txt"), "new text");
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
}

// A new target is published under its own name once complete; one that
// appears while the text is written is replaced whole all the same.
TEST_P(StagedFileTest, ATargetThatAppearsMeanwhileIsReplaced) {
  for (const bool appears : {false, true}) {
    SCOPED_TRACE(appears ? "appears" : "stays absent");
    // Clears the first pass's result, so that both passes open the StagedFile with no target
    // there; removing an absent file is no error.
    fs::remove(dir_ / "out.txt");
    {
      StagedFile file(Target("out.txt"), GetParam());
      file.Write("new text", 8);
      // The stream is a temporary object: it is flushed and closed at the end of this statement,
      // before the commit.
      if (appears) std::ofstream(dir_ / "out.txt") << "someone else's";
      file.Commit();
    }
    EXPECT_EQ(ReadAll(dir_ / "out.txt"), "new text");
    EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
  }
}

TEST_P(StagedFileTest, WithoutCommitNothingChangesAndNothingIsLeft) {
  std::ofstream(dir_ / "out.txt") << "old";
  {
    StagedFile file(Target("out.txt"), GetParam());
    file.Write("half", 4);
  }
  EXPECT_EQ(ReadAll(dir_ / "out.txt"), "old");
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
  {
    StagedFile file(Target("new.txt"), GetParam());
    file.Write("half", 4);
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
}

TEST_P(StagedFileTest, EmptyFileAndARelativeName) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  {
    StagedFile file("plain.txt", GetParam());
    // Holds in both modes: a bare file name has no parent path, and neither has an empty one.
    EXPECT_EQ(fs::path(file.temporary()).parent_path(), fs::path());
    file.Commit();
  }
  // The current directory belongs to the whole process, so it is put back before TearDown deletes
  // dir_.
  fs::current_path(saved);
  EXPECT_TRUE(fs::exists(dir_ / "plain.txt"));
  EXPECT_EQ(fs::file_size(dir_ / "plain.txt"), 0u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"plain.txt"});
}

TEST_P(StagedFileTest, RefusesAFolderAndAMissingFolderNamingTheTarget) {
  fs::create_directory(dir_ / "folder.txt");
  struct Case {
    std::string target;
    const char* words;
  };
  for (const Case& c :
       {Case{Target("folder.txt"), "is a directory"},
        Case{(dir_ / "missing" / "out.txt").string(), "no such file or directory"}}) {
    try {
      StagedFile file(c.target, GetParam());
      // Reached only if the constructor did not throw: the refusal must come before any text is
      // written.
      ADD_FAILURE() << c.target << " was accepted";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.file_name(), c.target);
      EXPECT_EQ(FileErrorText(e), c.words);
    }
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"folder.txt"});
}

INSTANTIATE_TEST_SUITE_P(BothStagings, StagedFileTest,
                         testing::Values(StagedFile::Staging::kUnnamedWhereSupported,
                                         StagedFile::Staging::kNamed));

}  // namespace
}  // namespace tessark
