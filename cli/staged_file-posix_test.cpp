#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/staged_file.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const char* name) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(StagedFilePosix, NewFileGetsReadWriteForAllLessTheUmask) {
  const fs::path dir = FreshFolder("tessark-staged-mode");
  for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}}) {
    const mode_t saved = ::umask(mask);
    {
      StagedFile file((dir / "out.txt").string());
      file.Commit();
    }
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mask;
  }
  fs::remove_all(dir);
}

TEST(StagedFilePosix, AnInterruptRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = FreshFolder("tessark-staged-interrupt");
  EXPECT_EXIT(
      {
        RemoveStagedFilesOnInterrupt();
        StagedFile file((dir / "out.txt").string());
        file.Write("part", 4);
        ::raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessark
