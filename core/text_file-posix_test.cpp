// WriteTextFile against a stand-in for the POSIX calls, for the failures a
// real system will not produce on demand.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "platform/file.h"
#include "platform/file_calls.h"

namespace tessark {
namespace {

// What the stand-in system does and what it was asked.
struct FakeSystem {
  int open_errno = 0;           // nonzero: open fails with it
  std::vector<ssize_t> writes;  // results of successive writes; empty: store all
  int write_errno = 0;          // errno for a write result of -1
  int close_result = 0;
  int close_errno = 0;

  std::vector<std::string> calls;
  std::string opened_path;
  int open_flags = 0;
  mode_t open_mode = 0;
  std::vector<std::size_t> write_sizes;
  std::string stored;
};
FakeSystem* fake = nullptr;

constexpr int kFd = 42;

// The arguments are recorded before the outcome is decided, so a refused open shows up in the log
// too.
int FakeOpen(const char* path, int flags, mode_t mode) {
  fake->calls.push_back("open");
  fake->opened_path = path;
  fake->open_flags = flags;
  fake->open_mode = mode;
  if (fake->open_errno != 0) {
    errno = fake->open_errno;
    return -1;
  }
  return kFd;
}

ssize_t FakeWrite(int fd, const void* data, std::size_t size) {
  fake->calls.push_back("write");
  EXPECT_EQ(fd, kFd);
  fake->write_sizes.push_back(size);
  ssize_t result = static_cast<ssize_t>(size);
  // Scripted results are used up from the front; once none are left, a write stores all it is
  // offered.
  if (!fake->writes.empty()) {
    result = fake->writes.front();
    fake->writes.erase(fake->writes.begin());
  }
  if (result < 0) {
    errno = fake->write_errno;
    return -1;
  }
  // Only the accepted bytes are kept, so a caller that resumes at the wrong offset leaves the
  // wrong text in stored.
  fake->stored.append(static_cast<const char*>(data), static_cast<std::size_t>(result));
  return result;
}

int FakeClose(int fd) {
  fake->calls.push_back("close");
  EXPECT_EQ(fd, kFd);
  // errno is set whatever the result, so a test can pair a result of -1 with code 0.
  errno = fake->close_errno;
  return fake->close_result;
}

char* FakeGetcwd(char* buffer, std::size_t size) {
  std::strncpy(buffer, "/work/dir", size);
  return buffer;
}

class TextFilePosixTest : public testing::Test {
 protected:
  TextFilePosixTest()
      : calls_({&FakeOpen, &FakeWrite, &FakeClose, &FakeGetcwd, SystemFileCalls().pwrite,
                SystemFileCalls().preallocate}) {
    fake = &sys_;
  }
  ~TextFilePosixTest() override { fake = nullptr; }

  // Hands the exception back by value for the test to examine. If nothing is thrown, the test is
  // marked failed but goes on with a cause of none.
  CFileException Failure(const std::string& path, const std::string& text) {
    try {
      WriteTextFile(path, text);
    } catch (const CFileException& e) {
      return e;
    }
    ADD_FAILURE() << "no exception";
    return CFileException(CFileException::none, 0, "");
  }

  FakeSystem sys_;
  ScopedFileCalls calls_;
};

TEST_F(TextFilePosixTest, OpensForWritingWithCreateAndTruncateAndNoLock) {
  WriteTextFile("cat.txt", "#\r\n");
  EXPECT_EQ(sys_.opened_path, "cat.txt");
  // The access mode is a value within a mask, not a flag of its own, so it is compared after
  // masking.
  EXPECT_EQ(sys_.open_flags & O_ACCMODE, O_WRONLY);
  EXPECT_TRUE(sys_.open_flags & O_CREAT);
  EXPECT_TRUE(sys_.open_flags & O_TRUNC);
  EXPECT_FALSE(sys_.open_flags & O_APPEND);
  EXPECT_EQ(sys_.open_mode, 0666u);
  EXPECT_EQ(sys_.calls, (std::vector<std::string>{"open", "write", "close"}));
  EXPECT_EQ(sys_.stored, "#\r\n");
}

TEST_F(TextFilePosixTest, EmptyTextMakesNoWriteCall) {
  WriteTextFile("cat.txt", "");
  // The file is still opened with truncation, so empty text leaves an empty file, not the old
  // contents.
  EXPECT_EQ(sys_.calls, (std::vector<std::string>{"open", "close"}));
}

struct OpenFailure {
  int error;
  CFileException::Cause cause;
};

TEST_F(TextFilePosixTest, RefusedCreationCarriesCauseCodeAndThePathAsPassed) {
  const OpenFailure cases[] = {
      {ENOENT, CFileException::badPath},      {ENOTDIR, CFileException::badPath},
      {EACCES, CFileException::accessDenied}, {EROFS, CFileException::accessDenied},
      {EISDIR, CFileException::accessDenied}, {EMFILE, CFileException::tooManyOpenFiles},
      {ENOSPC, CFileException::diskFull},     {ETXTBSY, CFileException::sharingViolation},
      {EINVAL, CFileException::generic},
  };
  for (const OpenFailure& c : cases) {
    // A fresh system for each case; otherwise the calls of earlier cases would pile up in the log
    // compared below.
    sys_ = FakeSystem{};
    sys_.open_errno = c.error;
    const CFileException e = Failure("pics/cat.txt", "#\r\n");
    EXPECT_EQ(e.cause(), c.cause) << std::strerror(c.error);
    EXPECT_EQ(e.os_error(), c.error);
    EXPECT_EQ(e.file_name(), "pics/cat.txt");
    // No close follows, since a refused open gives no descriptor to close.
    EXPECT_EQ(sys_.calls, (std::vector<std::string>{"open"}));
  }
}

TEST_F(TextFilePosixTest, PartialWritesContinueUntilEverythingIsStored) {
  sys_.writes = {2, 3};
  WriteTextFile("cat.txt", "0123456789");
  // Each write offers what is left: 10, then 10 - 2 = 8, then 8 - 3 = 5. The script is empty by
  // then, so the third write stores all five.
  EXPECT_EQ(sys_.write_sizes, (std::vector<std::size_t>{10, 8, 5}));
  EXPECT_EQ(sys_.stored, "0123456789");
}

TEST_F(TextFilePosixTest, WriteThatStoresNothingMoreIsDiskFullWithTheRecordedName) {
  // Four of ten bytes are stored, then none: a result of 0 ends the attempt instead of being
  // retried. There is no system code to report, hence the -1 below.
  sys_.writes = {4, 0};
  const CFileException e = Failure("cat.txt", "0123456789");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), -1);
  // Unlike a refused open, which reports the path as passed, a failed write reports it joined to
  // the directory from FakeGetcwd.
  EXPECT_EQ(e.file_name(), "/work/dir/cat.txt");
  // The file is closed while the failure travels.
  EXPECT_EQ(sys_.calls.back(), "close");
}

TEST_F(TextFilePosixTest, WriteErrorCarriesItsCode) {
  sys_.writes = {-1};
  sys_.write_errno = ENOSPC;
  CFileException e = Failure("/abs/cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), ENOSPC);
  // An absolute path is recorded without the working directory in front.
  EXPECT_EQ(e.file_name(), "/abs/cat.txt");

  // The first failure used up its scripted result and left its calls in the log, so the second
  // starts anew.
  sys_ = FakeSystem{};
  sys_.writes = {-1};
  sys_.write_errno = EIO;
  e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::hardIO);
  EXPECT_EQ(sys_.calls, (std::vector<std::string>{"open", "write", "close"}));
}

TEST_F(TextFilePosixTest, FailedCloseRaisesWithoutAFileNameAndClosesOnce) {
  sys_.close_result = -1;
  sys_.close_errno = EIO;
  const CFileException e = Failure("cat.txt", "#\r\n");
  EXPECT_EQ(e.cause(), CFileException::hardIO);
  EXPECT_EQ(e.os_error(), EIO);
  EXPECT_EQ(e.file_name(), "");
  // A second close while the exception unwinds would show here as an extra entry.
  EXPECT_EQ(sys_.calls, (std::vector<std::string>{"open", "write", "close"}));
}

// The code decides, not the result: a close returning -1 with errno 0 passes as success.
TEST_F(TextFilePosixTest, FailedCloseWithoutACodeRaisesNothing) {
  sys_.close_result = -1;
  sys_.close_errno = 0;
  EXPECT_NO_THROW(WriteTextFile("cat.txt", "#\r\n"));
}

}  // namespace
}  // namespace tessark
