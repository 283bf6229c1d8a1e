// A stand-in for the system's file calls through which CFile writes
// (platform/file_calls.h). It answers as the test says, makes up the
// handles it gives, records what it was asked and logs every call with its
// arguments, so that tests can check the exact calls and their order and
// provoke the failures a real system will not produce on demand.
#pragma once

#include <string>
#include <vector>

#include "platform/file_calls.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>

#include <cstddef>
#endif

namespace tessark::test_support {

#ifdef _WIN32
// What the stand-in answers, and what it was asked. CreateFileA gives the
// made-up handles "file1", "file2", ... (fake_gdi-win32.h) numbered by its
// calls, so that a log tells the handles of successive runs apart.
struct FakeFiles {
  DWORD create_error = 0;  // nonzero: CreateFileA fails with it
  bool write_fails = false;
  DWORD write_error = 0;           // GetLastError after a failed WriteFile
  DWORD written_limit = MAXDWORD;  // WriteFile stores at most this much
  bool close_fails = false;
  DWORD close_error = 0;
  // GetFullPathNameA resolves a path to this prefix and the path, or
  // answers with the size it needs when that does not fit.
  std::string full_path_prefix = "C:\\work\\";
  // A log of a whole command rather than of the file calls:
  // GetFullPathNameA is not logged. GetLastError never is.
  bool brief_log = false;

  DWORD last_error = 0;
  int creates = 0;
  DWORD full_path_buffer = 0;
  std::string created_path;
  DWORD access = 0, share = 0, disposition = 0, attributes = 0;
  bool security_inherits = false;
  bool security_has_descriptor = true;
  HANDLE template_file = INVALID_HANDLE_VALUE;
  std::vector<DWORD> write_sizes;
  bool overlapped = true;
  std::string written;  // every byte WriteFile stored
};

#else
// What the stand-in answers, and what it was asked. open gives descriptor
// kFakeFd; the working folder is /work/dir.
struct FakeFiles {
  int open_errno = 0;           // nonzero: open fails with it
  std::vector<ssize_t> writes;  // results of successive writes; when none are left, all is stored
  int write_errno = 0;          // errno for a write result of -1
  int close_result = 0;
  int close_errno = 0;

  std::string opened_path;
  int open_flags = 0;
  mode_t open_mode = 0;
  std::vector<std::size_t> write_sizes;
  std::string stored;
};

inline constexpr int kFakeFd = 42;
#endif

// The names of logged calls, without their arguments: {"open", "write"}.
std::vector<std::string> CallNames(const std::vector<std::string>& calls);

// Makes `answers` the system's file calls, logging each call to `calls`,
// for the lifetime of the object. Both must outlive it; either may be
// assigned anew meanwhile (a fresh run). A call on a handle the stand-in
// did not give fails the test.
class ScopedFakeFiles {
 public:
  ScopedFakeFiles(FakeFiles& answers, std::vector<std::string>& calls);
  ~ScopedFakeFiles();
  ScopedFakeFiles(const ScopedFakeFiles&) = delete;
  ScopedFakeFiles& operator=(const ScopedFakeFiles&) = delete;

 private:
  ScopedFileCalls table_;
};

// The stand-in with a log of its own, for tests of the file calls alone.
class FakeFileSystem {
 public:
  // The names of the calls made so far.
  std::vector<std::string> CallsMade() const { return CallNames(log); }
  // A fresh run: the answers as they start, nothing asked yet.
  void Reset() {
    answers = FakeFiles{};
    log.clear();
  }

  FakeFiles answers;
  std::vector<std::string> log;

 private:
  ScopedFakeFiles scope_{answers, log};
};

}  // namespace tessark::test_support
