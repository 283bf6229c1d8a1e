#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

TEST(StagedFilePosix, ALinkStaysALinkAndItsFileIsReplaced) {
  const fs::path dir = FreshFolder("tessark-staged-link");
  { std::ofstream(dir / "real.txt") << "old"; }
  fs::create_symlink("real.txt", dir / "link.txt");
  {
    StagedFile file((dir / "link.txt").string());
    file.Write("new", 3);
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  std::ifstream in(dir / "real.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

// Renaming over a device or a pipe would put a plain file in its place (as
// root even over /dev/null); such a target is written straight into.
TEST(StagedFilePosix, APipeIsWrittenIntoNotReplaced) {
  const fs::path dir = FreshFolder("tessark-staged-fifo");
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  {
    StagedFile file(fifo.string());
    EXPECT_EQ(file.temporary(), "");
    file.Write("through", 7);
    file.Commit();
  }
  reader.join();
  EXPECT_EQ(received, "through");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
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
