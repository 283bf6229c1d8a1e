// WriteTextFile against a stand-in for the Win32 file calls: the exact calls
// and arguments, and the failures a real system will not produce on demand.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "platform/file.h"
#include "testing/fake_file_calls.h"

namespace tessark {
namespace {

// The fake both supplies the results of the Win32 calls and records their arguments, and sys_ is
// the way to both. It refers into fake_, so the order of the two members matters.
class TextFileWin32Test : public testing::Test {
 protected:
  // Hands the exception back by value for field-by-field checks. When nothing is thrown it records
  // a test failure and returns a placeholder with cause none, so the checks after it still run.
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

using Calls = std::vector<std::string>;

TEST_F(TextFileWin32Test, MakesExactlyTheseCallsWithTheseArguments) {
  WriteTextFile("pics\\cat.txt", "#\r\n");
  EXPECT_EQ(CallsMade(), (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
  // Room for 259 bytes and the terminating null.
  EXPECT_EQ(sys_.full_path_buffer, 260u);
  // The file is created under the path as passed; the resolved name serves only for the exceptions
  // of later failures.
  EXPECT_EQ(sys_.created_path, "pics\\cat.txt");
  EXPECT_EQ(sys_.access, static_cast<DWORD>(GENERIC_WRITE));
  // Others may read and write the file while it is open, but without FILE_SHARE_DELETE they cannot
  // delete or rename it.
  EXPECT_EQ(sys_.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  // Child processes can inherit the handle, and with no descriptor the file gets default security.
  EXPECT_TRUE(sys_.security_inherits);
  EXPECT_FALSE(sys_.security_has_descriptor);
  EXPECT_EQ(sys_.disposition, static_cast<DWORD>(CREATE_ALWAYS));
  EXPECT_EQ(sys_.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(sys_.template_file, nullptr);
  // Three bytes for "#\r\n": the line ending goes out as it is, with no translation.
  EXPECT_EQ(sys_.write_sizes, (std::vector<DWORD>{3}));
  EXPECT_FALSE(sys_.overlapped);
}

TEST_F(TextFileWin32Test, EmptyTextMakesNoWriteCall) {
  WriteTextFile("cat.txt", "");
  EXPECT_EQ(CallsMade(), (Calls{"GetFullPathNameA", "CreateFileA", "CloseHandle"}));
}

struct CreateFailure {
  DWORD error;
  CFileException::Cause cause;
};

TEST_F(TextFileWin32Test, RefusedCreationCarriesCauseCodeAndThePathAsPassed) {
  // The last code has no cause of its own and falls back to generic.
  const CreateFailure cases[] = {
      {3, CFileException::badPath},
      {5, CFileException::accessDenied},
      {32, CFileException::sharingViolation},
      {1000, CFileException::generic},
  };
  for (const CreateFailure& c : cases) {
    Reset();
    sys_.create_error = c.error;
    const CFileException e = Failure("pics\\cat.txt", "#\r\n");
    EXPECT_EQ(e.cause(), c.cause) << c.error;
    // The exception keeps the code as a signed 32-bit number, hence the cast from DWORD.
    EXPECT_EQ(e.os_error(), static_cast<std::int32_t>(c.error));
    EXPECT_EQ(e.file_name(), "pics\\cat.txt");
    // CloseHandle is missing because no handle was obtained.
    EXPECT_EQ(CallsMade(), (Calls{"GetFullPathNameA", "CreateFileA"}));
  }
}

TEST_F(TextFileWin32Test, ShortWriteIsDiskFullWithTheRecordedNameAndNoSecondWrite) {
  // The call succeeds but takes only 2 of the 10 bytes. Unlike the POSIX side, which writes the
  // rest in further calls, this is final at once, and with no system code the exception carries
  // -1.
  sys_.written_limit = 2;
  const CFileException e = Failure("cat.txt", "0123456789");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), -1);
  EXPECT_EQ(e.file_name(), "C:\\work\\cat.txt");
  EXPECT_EQ(CallsMade(), (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
}

TEST_F(TextFileWin32Test, FailedWriteCarriesItsCode) {
  sys_.write_fails = true;
  // This code maps to diskFull as well, so only os_error tells this failure from a short write:
  // 112 here, -1 there.
  sys_.write_error = 112;
  const CFileException e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), 112);
  EXPECT_EQ(e.file_name(), "C:\\work\\cat.txt");
}

TEST_F(TextFileWin32Test, FailedWriteWithCodeZeroCountsAsAShortWrite) {
  sys_.write_fails = true;
  // A failed call that leaves no code has nothing to map, so it ends in the same cause and -1 as a
  // short write.
  sys_.write_error = 0;
  const CFileException e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), -1);
}

TEST_F(TextFileWin32Test, FailedCloseRaisesAfterClosingWithoutAFileName) {
  sys_.close_fails = true;
  sys_.close_error = 6;
  const CFileException e = Failure("cat.txt", "#\r\n");
  // The close code goes through the general mapping from code to cause, so the cause can read
  // oddly for a file that was just written.
  EXPECT_EQ(e.cause(), CFileException::fileNotFound);
  EXPECT_EQ(e.os_error(), 6);
  EXPECT_EQ(e.file_name(), "");
  // Closed once only, also while the failure travels.
  EXPECT_EQ(CallsMade(), (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
}

TEST_F(TextFileWin32Test, FailedCloseWithoutACodeRaisesNothing) {
  sys_.close_fails = true;
  // Zero means no code to report, so the failed close is passed over.
  sys_.close_error = 0;
  EXPECT_NO_THROW(WriteTextFile("cat.txt", "#\r\n"));
}

TEST_F(TextFileWin32Test, UnresolvableNameIsRecordedAsThePathCutTo259Bytes) {
  // The path and the prefix it resolves to do not fit the buffer.
  sys_.written_limit = 0;
  // At 280 bytes the path alone exceeds the 260-byte buffer. The write is made to fail, not the
  // creation, because a refused creation reports the path as passed and would not show the
  // recorded name.
  const std::string path(280, 'a');
  const CFileException e = Failure(path, "#");
  EXPECT_EQ(e.file_name(), path.substr(0, 259));
}

}  // namespace
}  // namespace tessark
