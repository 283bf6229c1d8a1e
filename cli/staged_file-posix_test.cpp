#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli/staged_file.h"
#include "platform/console.h"
#include "platform/error_text.h"
#include "platform/file.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

// The unprivileged user and group that tests run as where they need one.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

fs::path FreshFolder(const char* name) {
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

void Replace(const fs::path& target, std::string_view text,
             StagedFile::Staging staging = StagedFile::Staging::kUnnamedWhereSupported) {
  StagedFile file(target.string(), staging);
  file.Write(text.data(), text.size());
  file.Commit();
}

// A process started with standard error closed: the first file it opens
// takes descriptor 2, so that an error line meant for standard error lands
// in an output being written, which is then committed with it. Once the
// closed streams hold the null device, the output has its own number and
// the line is refused as standard error's.
TEST(StagedFilePosix, AnOutputNeverTakesAClosedStandardStreamsNumber) {
  for (const bool named : {false, true}) {
    const fs::path dir = FreshFolder("tessark-staged-closed-stderr");
    const fs::path target = dir / "out.txt";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(STDERR_FILENO);
      OpenClosedStandardStreams();
      int code = 0;
      {
        StagedFile file(target.string(), named ? StagedFile::Staging::kNamed
                                               : StagedFile::Staging::kUnnamedWhereSupported);
        file.Write("text\n", 5);
        try {
          WriteStandard(StandardStream::kError, "tessark: junk.png: not a picture file\n", 38);
          code = 3;  // written somewhere
        } catch (const CFileException& e) {
          if (e.file_name() != "standard error") code = 4;
        }
        file.Commit();
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Contents(target), "text\n");
    fs::remove_all(dir);
  }
}

TEST(StagedFilePosix, NewFileGetsReadWriteForAllLessTheUmask) {
  const fs::path dir = FreshFolder("tessark-staged-mode");
  for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}}) {
    fs::remove(dir / "out.txt");
    const mode_t saved = ::umask(mask);
    Replace(dir / "out.txt", "");
    ::umask(saved);
    EXPECT_EQ(StatOf(dir / "out.txt").st_mode & 07777, mode) << std::oct << mask;
  }
  fs::remove_all(dir);
}

// The old file's mode, not the umask's, whichever way the file is staged:
// a private file stays private.
TEST(StagedFilePosix, ReplacingKeepsTheModeAndTheOwner) {
  const fs::path dir = FreshFolder("tessark-staged-keep");
  const fs::path out = dir / "out.txt";
  const bool root = ::geteuid() == 0;
  for (auto staging : {StagedFile::Staging::kUnnamedWhereSupported, StagedFile::Staging::kNamed}) {
    for (const mode_t mode : std::vector<mode_t>{0600, 0640, 0444, 0751, 02755}) {
      SCOPED_TRACE(testing::Message()
                   << std::oct << mode << " staging " << static_cast<int>(staging));
      { std::ofstream(out) << "old"; }
      // Owner first: a change of owner clears the set-ID bits.
      if (root) {
        ASSERT_EQ(::chown(out.c_str(), kNobody, kNogroup), 0);
      }
      ASSERT_EQ(::chmod(out.c_str(), mode), 0);
      Replace(out, "new", staging);
      EXPECT_EQ(Contents(out), "new");
      const struct stat info = StatOf(out);
      EXPECT_EQ(info.st_mode & 07777, mode);
      if (root) {
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, kNogroup);
      }
      EXPECT_EQ(Entries(dir), 1u);
      fs::remove(out);
    }
  }
  if (!root) std::cout << "[ SKIPPED  ] the owner part: it needs root to give a file away\n";
  fs::remove_all(dir);
}

// As a user who may not give the file away: the text is that user's, the
// mode stays, set-ID bits go. And a folder that user may not write is
// refused naming the file, the old file untouched. Run as nobody in a child
// process, since root ignores permission bits.
TEST(StagedFilePosix, AnUnprivilegedUserKeepsTheModeButNotTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = FreshFolder("tessark-staged-nobody");
  const fs::path shared = dir / "shared";
  const fs::path closed = dir / "closed";
  fs::create_directories(shared);
  fs::create_directories(closed);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  for (const fs::path& folder : {shared, closed}) {
    { std::ofstream(folder / "out.txt") << "old"; }
    ASSERT_EQ(::chmod((folder / "out.txt").c_str(), 06666), 0);
  }
  EXPECT_EXIT(
      {
        if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) std::_Exit(10);
        Replace(shared / "out.txt", "new");
        try {
          Replace(closed / "out.txt", "new");
          std::_Exit(11);
        } catch (const CFileException& e) {
          if (e.file_name() != (closed / "out.txt").string()) std::_Exit(12);
          if (FileErrorText(e) != "permission denied") std::_Exit(13);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  const struct stat info = StatOf(shared / "out.txt");
  EXPECT_EQ(Contents(shared / "out.txt"), "new");
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0666);
  EXPECT_EQ(Contents(closed / "out.txt"), "old");
  EXPECT_EQ(Entries(shared), 1u);
  EXPECT_EQ(Entries(closed), 1u);
  fs::remove_all(dir);
}

TEST(StagedFilePosix, ALinkStaysALinkAndItsFileGetsTheText) {
  const fs::path dir = FreshFolder("tessark-staged-link");
  fs::create_directories(dir / "sub");
  { std::ofstream(dir / "sub" / "real.txt") << "old"; }
  // A chain of relative links, each counted from its own folder.
  fs::create_symlink("sub/hop.txt", dir / "link.txt");
  fs::create_symlink("real.txt", dir / "sub" / "hop.txt");
  // A link to a file that does not exist yet.
  fs::create_symlink("sub/new.txt", dir / "dangling.txt");
  Replace(dir / "link.txt", "new");
  Replace(dir / "dangling.txt", "created");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "hop.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(Contents(dir / "sub" / "real.txt"), "new");
  EXPECT_EQ(Contents(dir / "sub" / "new.txt"), "created");
  EXPECT_EQ(Entries(dir), 3u);
  EXPECT_EQ(Entries(dir / "sub"), 3u);

  // A loop has no file at its end.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_THROW(Replace(dir / "loop-a", "x"), CFileException);
  EXPECT_EQ(Entries(dir), 5u);
  fs::remove_all(dir);
}

// Replacing one name of a file with several gives that name a file of its
// own; the other names keep the old text.
TEST(StagedFilePosix, AHardLinkIsSplit) {
  const fs::path dir = FreshFolder("tessark-staged-hard");
  { std::ofstream(dir / "out.txt") << "old"; }
  fs::create_hard_link(dir / "out.txt", dir / "other.txt");
  Replace(dir / "out.txt", "new");
  EXPECT_EQ(Contents(dir / "out.txt"), "new");
  EXPECT_EQ(Contents(dir / "other.txt"), "old");
  EXPECT_EQ(StatOf(dir / "out.txt").st_nlink, 1u);
  EXPECT_EQ(StatOf(dir / "other.txt").st_nlink, 1u);
  EXPECT_EQ(Entries(dir), 2u);
  fs::remove_all(dir);
}

// Where the file system has unnamed files, nothing appears in the folder
// until the text is complete, so not even SIGKILL leaves one behind then.
TEST(StagedFilePosix, TheTemporaryFileHasNoNameWhileWritten) {
  const fs::path dir = FreshFolder("tessark-staged-unnamed");
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << dir << " has no unnamed files (O_TMPFILE)";
  ::close(probe);
  {
    StagedFile file((dir / "out.txt").string());
    file.Write("text", 4);
    EXPECT_EQ(file.temporary(), "");
    EXPECT_EQ(Entries(dir), 0u);
    file.Commit();
  }
  EXPECT_EQ(Contents(dir / "out.txt"), "text");
  EXPECT_EQ(Entries(dir), 1u);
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
  EXPECT_EQ(Entries(dir), 1u);
  fs::remove_all(dir);
}

// Every signal that ends a process removes a named temporary file first.
TEST(StagedFilePosix, ASignalRemovesTheTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = FreshFolder("tessark-staged-interrupt");
  for (int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(signal_number));
    EXPECT_EXIT(
        {
          RemoveStagedFilesOnInterrupt();
          StagedFile file((dir / "out.txt").string(), StagedFile::Staging::kNamed);
          file.Write("part", 4);
          if (Entries(dir) != 1) std::_Exit(1);  // the named file must be there to remove
          ::raise(signal_number);
        },
        testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(Entries(dir), 0u);
  }
  fs::remove_all(dir);
}

// Past the file-size limit: an error naming the file, the old file kept,
// nothing left behind; not a silent death by SIGXFSZ.
TEST(StagedFilePosix, TheFileSizeLimitIsAnErrorForTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = FreshFolder("tessark-staged-fsize");
  const fs::path out = dir / "out.txt";
  { std::ofstream(out) << "old"; }
  for (auto staging : {StagedFile::Staging::kUnnamedWhereSupported, StagedFile::Staging::kNamed}) {
    EXPECT_EXIT(
        {
          RemoveStagedFilesOnInterrupt();
          rlimit limit{};
          limit.rlim_cur = limit.rlim_max = 1000;
          if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(10);
          try {
            Replace(out, std::string(5000, 'x'), staging);
          } catch (const CFileException& e) {
            std::_Exit(e.file_name() == out.string() && FileErrorText(e) == "file too large" ? 3
                                                                                             : 4);
          }
          std::_Exit(5);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(Contents(out), "old");
    EXPECT_EQ(Entries(dir), 1u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tessark
