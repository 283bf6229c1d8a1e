// WriteTextFile against a stand-in for the POSIX calls, for the failures a
// real system will not produce on demand.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "platform/file.h"
#include "testing/fake_file_calls.h"

namespace tessark {
namespace {

// Tests set the answers of the faked calls through sys_, run WriteTextFile, then read what was
// recorded from the same object. sys_ refers into fake_, so fake_ has to be declared first.
class TextFilePosixTest : public testing::Test {
 protected:
  // Returns a copy of the exception so that a test can check its cause, code and name separately.
  // If nothing is thrown, the test is marked failed but runs on with an exception whose cause is
  // none.
  CFileException Failure(const std::string& path, const std::string& text) {
    try {
      WriteTextFile(path, text);
    } catch (const CFileException& e) {
      return e;
    }
    ADD_FAILURE() << "no exception";
    return CFileException(CFileException::none, 0, "");
  }

  std::vector<std::string> CallsMade() const { return fake_.CallsMade(); }
  void Reset() { fake_.Reset(); }

  test_support::FakeFileSystem fake_;
  test_support::FakeFiles& sys_ = fake_.answers;
};

TEST_F(TextFilePosixTest, OpensForWritingWithCreateAndTruncateAndNoLock) {
  WriteTextFile("cat.txt", "#\r\n");
  EXPECT_EQ(sys_.opened_path, "cat.txt");
  // The access mode is a field of values, not single bits, so it is masked out and compared whole.
  EXPECT_EQ(sys_.open_flags & O_ACCMODE, O_WRONLY);
  EXPECT_TRUE(sys_.open_flags & O_CREAT);
  EXPECT_TRUE(sys_.open_flags & O_TRUNC);
  EXPECT_FALSE(sys_.open_flags & O_APPEND);
  // The mode asked for, before the process's umask takes bits away.
  EXPECT_EQ(sys_.open_mode, 0666u);
  EXPECT_EQ(CallsMade(), (std::vector<std::string>{"open", "write", "close"}));
  EXPECT_EQ(sys_.stored, "#\r\n");
}

TEST_F(TextFilePosixTest, EmptyTextMakesNoWriteCall) {
  WriteTextFile("cat.txt", "");
  // A write that stores 0 bytes means a full disk further down, so an empty text must not make
  // one.
  EXPECT_EQ(CallsMade(), (std::vector<std::string>{"open", "close"}));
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
    // Clears the calls of the round before; otherwise the list checked below would hold more than
    // one open.
    Reset();
    sys_.open_errno = c.error;
    const CFileException e = Failure("pics/cat.txt", "#\r\n");
    EXPECT_EQ(e.cause(), c.cause) << std::strerror(c.error);
    EXPECT_EQ(e.os_error(), c.error);
    // Still relative: a refused open reports the path as the caller gave it, while a failed write
    // reports the absolute one.
    EXPECT_EQ(e.file_name(), "pics/cat.txt");
    // There is no close, because no descriptor was obtained.
    EXPECT_EQ(CallsMade(), (std::vector<std::string>{"open"}));
  }
}

TEST_F(TextFilePosixTest, PartialWritesContinueUntilEverythingIsStored) {
  // The first write takes 2 of 10 bytes and the second 3 of the remaining 8, so the third asks for
  // 5. With the list used up, that one is taken whole.
  sys_.writes = {2, 3};
  WriteTextFile("cat.txt", "0123456789");
  EXPECT_EQ(sys_.write_sizes, (std::vector<std::size_t>{10, 8, 5}));
  EXPECT_EQ(sys_.stored, "0123456789");
}

TEST_F(TextFilePosixTest, WriteThatStoresNothingMoreIsDiskFullWithTheRecordedName) {
  // After 4 bytes the next write returns 0, which is no error and sets no errno. The code is
  // therefore -1, and the cause comes from the lack of progress.
  sys_.writes = {4, 0};
  const CFileException e = Failure("cat.txt", "0123456789");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), -1);
  EXPECT_EQ(e.file_name(), "/work/dir/cat.txt");
  // The file is closed while the failure travels.
  EXPECT_EQ(CallsMade().back(), "close");
}

TEST_F(TextFilePosixTest, WriteErrorCarriesItsCode) {
  // Here -1 makes the call itself fail with write_errno, so the cause is derived from that code.
  sys_.writes = {-1};
  sys_.write_errno = ENOSPC;
  CFileException e = Failure("/abs/cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), ENOSPC);
  EXPECT_EQ(e.file_name(), "/abs/cat.txt");

  // Drops the first failure's calls, so that the list at the end describes the second one alone.
  Reset();
  sys_.writes = {-1};
  sys_.write_errno = EIO;
  e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::hardIO);
  EXPECT_EQ(CallsMade(), (std::vector<std::string>{"open", "write", "close"}));
}

TEST_F(TextFilePosixTest, FailedCloseRaisesWithoutAFileNameAndClosesOnce) {
  sys_.close_result = -1;
  sys_.close_errno = EIO;
  const CFileException e = Failure("cat.txt", "#\r\n");
  EXPECT_EQ(e.cause(), CFileException::hardIO);
  EXPECT_EQ(e.os_error(), EIO);
  EXPECT_EQ(e.file_name(), "");
  // The single close is the failed one: the descriptor is not closed again while the exception
  // leaves.
  EXPECT_EQ(CallsMade(), (std::vector<std::string>{"open", "write", "close"}));
}

TEST_F(TextFilePosixTest, FailedCloseWithoutACodeRaisesNothing) {
  // With errno at 0 there is no code to report, and the failed close passes without an exception.
  sys_.close_result = -1;
  sys_.close_errno = 0;
  EXPECT_NO_THROW(WriteTextFile("cat.txt", "#\r\n"));
}

}  // namespace
}  // namespace tessark
