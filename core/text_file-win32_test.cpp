// WriteTextFile against a stand-in for the Win32 file calls: the exact calls
// and arguments, and the failures a real system will not produce on demand.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "platform/file.h"
#include "platform/file_calls.h"

namespace tessark {
namespace {

// The fields above last_error script the outcome; those below it record the calls. Several
// recorded fields start at the opposite of what the tests expect, such as overlapped at true and
// template_file at INVALID_HANDLE_VALUE, so an argument that never arrives cannot pass for a
// correct one.
struct FakeSystem {
  DWORD create_error = 0;  // nonzero: CreateFileA fails with it
  bool write_fails = false;
  DWORD write_error = 0;
  DWORD written_limit = MAXDWORD;  // WriteFile stores at most this much
  bool close_fails = false;
  DWORD close_error = 0;
  DWORD full_path_result = 0;  // 0: resolve to "C:\\work\\" + path

  DWORD last_error = 0;
  std::vector<std::string> calls;
  DWORD full_path_buffer = 0;
  std::string created_path;
  DWORD access = 0, share = 0, disposition = 0, attributes = 0;
  bool security_inherits = false;
  bool security_has_descriptor = true;
  HANDLE template_file = INVALID_HANDLE_VALUE;
  std::vector<DWORD> write_sizes;
  bool overlapped = true;
};
FakeSystem* fake = nullptr;

// Const and not constexpr, because a reinterpret_cast is not allowed in a constant expression.
HANDLE const kHandle = reinterpret_cast<HANDLE>(0x1234);

DWORD WINAPI FakeGetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
  fake->calls.push_back("GetFullPathNameA");
  fake->full_path_buffer = size;
  // A scripted result leaves the buffer unwritten, as when the real call finds it too small and
  // returns the size it needs.
  if (fake->full_path_result != 0) return fake->full_path_result;
  const std::string full = std::string("C:\\work\\") + path;
  std::strcpy(buffer, full.c_str());
  if (file_part) *file_part = buffer;
  // The length without the terminator, which is what the real call returns on success.
  return static_cast<DWORD>(full.size());
}

HANDLE WINAPI FakeCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                             DWORD disposition, DWORD attributes, HANDLE template_file) {
  fake->calls.push_back("CreateFileA");
  fake->created_path = path;
  fake->access = access;
  fake->share = share;
  fake->disposition = disposition;
  fake->attributes = attributes;
  fake->template_file = template_file;
  // With no security attributes passed, the recorded defaults stay and fail the expectations on
  // them.
  if (sa) {
    fake->security_inherits = sa->bInheritHandle != FALSE;
    fake->security_has_descriptor = sa->lpSecurityDescriptor != nullptr;
  }
  if (fake->create_error != 0) {
    fake->last_error = fake->create_error;
    return INVALID_HANDLE_VALUE;
  }
  return kHandle;
}

BOOL WINAPI FakeWriteFile(HANDLE h, LPCVOID, DWORD size, LPDWORD written, LPOVERLAPPED ov) {
  fake->calls.push_back("WriteFile");
  EXPECT_EQ(h, kHandle);
  fake->write_sizes.push_back(size);
  fake->overlapped = ov != nullptr;
  if (fake->write_fails) {
    *written = 0;
    fake->last_error = fake->write_error;
    return FALSE;
  }
  *written = size < fake->written_limit ? size : fake->written_limit;
  // A short write still counts as success, so the caller can notice it only by comparing the
  // written count with the size.
  return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE h) {
  fake->calls.push_back("CloseHandle");
  EXPECT_EQ(h, kHandle);
  if (fake->close_fails) {
    fake->last_error = fake->close_error;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI FakeGetLastError() { return fake->last_error; }

class TextFileWin32Test : public testing::Test {
 protected:
  TextFileWin32Test()
      : calls_({&FakeGetFullPathName, &FakeCreateFile, &FakeWriteFile, &FakeCloseHandle,
                &FakeGetLastError}) {
    fake = &sys_;
  }
  ~TextFileWin32Test() override { fake = nullptr; }

  // Returns the exception for inspection; when none comes, records a test failure and returns a
  // cause of none so that the test can finish.
  CFileException Failure(const std::string& path, const std::string& text) {
    try {
      WriteTextFile(path, text);
    } catch (const CFileException& e) {
      return e;
    }
    ADD_FAILURE() << "no exception";
    return CFileException(CFileException::none, 0, "");
  }

  // Declared before calls_, so it is destroyed after it.
  FakeSystem sys_;
  ScopedFileCalls calls_;
};

using Calls = std::vector<std::string>;

TEST_F(TextFileWin32Test, MakesExactlyTheseCallsWithTheseArguments) {
  WriteTextFile("pics\\cat.txt", "#\r\n");
  EXPECT_EQ(sys_.calls, (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
  // MAX_PATH, which counts the terminator.
  EXPECT_EQ(sys_.full_path_buffer, 260u);
  // The file is created under the path as passed; the resolved name only serves the error reports.
  EXPECT_EQ(sys_.created_path, "pics\\cat.txt");
  EXPECT_EQ(sys_.access, static_cast<DWORD>(GENERIC_WRITE));
  EXPECT_EQ(sys_.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_TRUE(sys_.security_inherits);
  EXPECT_FALSE(sys_.security_has_descriptor);
  EXPECT_EQ(sys_.disposition, static_cast<DWORD>(CREATE_ALWAYS));
  EXPECT_EQ(sys_.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(sys_.template_file, nullptr);
  // The number sign, CR and LF go out as three bytes, with no translation of line ends.
  EXPECT_EQ(sys_.write_sizes, (std::vector<DWORD>{3}));
  EXPECT_FALSE(sys_.overlapped);
}

TEST_F(TextFileWin32Test, EmptyTextMakesNoWriteCall) {
  WriteTextFile("cat.txt", "");
  // The file is still created with CREATE_ALWAYS, so empty text leaves an empty file.
  EXPECT_EQ(sys_.calls, (Calls{"GetFullPathNameA", "CreateFileA", "CloseHandle"}));
}

struct CreateFailure {
  DWORD error;
  CFileException::Cause cause;
};

TEST_F(TextFileWin32Test, RefusedCreationCarriesCauseCodeAndThePathAsPassed) {
  // The last case shows that a code without a specific cause becomes generic; the code itself is
  // still carried.
  const CreateFailure cases[] = {
      {3, CFileException::badPath},
      {5, CFileException::accessDenied},
      {32, CFileException::sharingViolation},
      {1000, CFileException::generic},
  };
  for (const CreateFailure& c : cases) {
    // Clears the calls logged by the previous case; fake keeps pointing at the same object.
    sys_ = FakeSystem{};
    sys_.create_error = c.error;
    const CFileException e = Failure("pics\\cat.txt", "#\r\n");
    EXPECT_EQ(e.cause(), c.cause) << c.error;
    EXPECT_EQ(e.os_error(), static_cast<std::int32_t>(c.error));
    EXPECT_EQ(e.file_name(), "pics\\cat.txt");
    // A refused creation gives no handle, so CloseHandle must not be called.
    EXPECT_EQ(sys_.calls, (Calls{"GetFullPathNameA", "CreateFileA"}));
  }
}

TEST_F(TextFileWin32Test, ShortWriteIsDiskFullWithTheRecordedNameAndNoSecondWrite) {
  // WriteFile reports success with 2 of 10 bytes stored. Where the POSIX side would go on with the
  // other eight, here the shortfall is an error at once.
  sys_.written_limit = 2;
  const CFileException e = Failure("cat.txt", "0123456789");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  // No system call failed, so there is no code to carry and -1 takes its place.
  EXPECT_EQ(e.os_error(), -1);
  EXPECT_EQ(e.file_name(), "C:\\work\\cat.txt");
  EXPECT_EQ(sys_.calls, (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
}

TEST_F(TextFileWin32Test, FailedWriteCarriesItsCode) {
  sys_.write_fails = true;
  // The same cause as a short write, but with the system's code kept instead of -1.
  sys_.write_error = 112;
  const CFileException e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), 112);
  EXPECT_EQ(e.file_name(), "C:\\work\\cat.txt");
}

// Without a code, a failed write cannot be told from one that stored too little, so it gives
// diskFull and -1 as well.
TEST_F(TextFileWin32Test, FailedWriteWithCodeZeroCountsAsAShortWrite) {
  sys_.write_fails = true;
  sys_.write_error = 0;
  const CFileException e = Failure("cat.txt", "0123");
  EXPECT_EQ(e.cause(), CFileException::diskFull);
  EXPECT_EQ(e.os_error(), -1);
}

TEST_F(TextFileWin32Test, FailedCloseRaisesAfterClosingWithoutAFileName) {
  sys_.close_fails = true;
  sys_.close_error = 6;
  const CFileException e = Failure("cat.txt", "#\r\n");
  // The cause follows from the code alone, whichever call failed: 6 gives fileNotFound even for a
  // close.
  EXPECT_EQ(e.cause(), CFileException::fileNotFound);
  EXPECT_EQ(e.os_error(), 6);
  EXPECT_EQ(e.file_name(), "");
  // Closed once only, also while the failure travels.
  EXPECT_EQ(sys_.calls, (Calls{"GetFullPathNameA", "CreateFileA", "WriteFile", "CloseHandle"}));
}

// A close that fails with code 0 is taken as success.
TEST_F(TextFileWin32Test, FailedCloseWithoutACodeRaisesNothing) {
  sys_.close_fails = true;
  sys_.close_error = 0;
  EXPECT_NO_THROW(WriteTextFile("cat.txt", "#\r\n"));
}

TEST_F(TextFileWin32Test, UnresolvableNameIsRecordedAsThePathCutTo259Bytes) {
  sys_.full_path_result = 300;  // the buffer was too small
  // The recorded name is visible only in a failure after creation, so the write is made to store
  // nothing.
  sys_.written_limit = 0;
  const std::string path(280, 'a');
  const CFileException e = Failure(path, "#");
  // 260 bytes of buffer less the terminator leave 259 of the 280 characters.
  EXPECT_EQ(e.file_name(), path.substr(0, 259));
}

}  // namespace
}  // namespace tessark
