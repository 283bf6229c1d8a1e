/*
 * Answers the five Win32 calls in the table from the test's FakeFiles, and keeps there the
 * arguments, the bytes written and the last error. The functions share that state through two
 * file-level pointers, valid only while a ScopedFakeFiles lives. CreateFileA advances a counter
 * that names the current handle, and the write and close calls check against it. A call that is
 * told to fail stores its error for GetLastError to return; successes leave the previous error
 * standing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testing/fake_file_calls.h"
#include "testing/fake_gdi-win32.h"

namespace tessark::test_support {
namespace {

FakeFiles* g_answers = nullptr;
std::vector<std::string>* g_calls = nullptr;

// CreateFileA's handles are numbered by its calls: "file1", "file2".
HANDLE MadeUpFile(int number) { return FakeHandle<HANDLE>(kFakeFile, number); }

void Log(std::string call) { g_calls->push_back(std::move(call)); }

// Only the handle of the latest CreateFileA passes: once a second file is created, "file1" fails
// the test although it was given out earlier.
void ExpectOurs(HANDLE handle) {
  EXPECT_EQ(handle, MadeUpFile(g_answers->creates)) << FakeHandleName(handle);
}

DWORD WINAPI FakeGetFullPathName(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (!g_answers->brief_log) Log(std::string("GetFullPathNameA(") + path + ")");
  g_answers->full_path_buffer = size;
  const std::string full = g_answers->full_path_prefix + path;
  // The terminator needs room too, and the two results count differently. With the default prefix
  // of 8 characters and "a.bmp", the path has 13: a buffer of 13 is left untouched and 14 is
  // returned, while a buffer of 14 is filled and 13 is returned.
  if (full.size() >= size) return static_cast<DWORD>(full.size() + 1);
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (file_part != nullptr) *file_part = nullptr;
  return static_cast<DWORD>(full.size());
}

HANDLE WINAPI FakeCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                             DWORD disposition, DWORD attributes, HANDLE template_file) {
  // GENERIC_WRITE as 1, so that the log reads "CreateFileA(C:\pics\cat.txt, 1, 3, 2)".
  Log(std::string("CreateFileA(") + path + ", " + std::to_string(access == GENERIC_WRITE) + ", " +
      std::to_string(share) + ", " + std::to_string(disposition) + ")");
  FakeFiles& f = *g_answers;
  // Counted before the failure check, so a failed create uses up a number as well and the next
  // success is "file2".
  ++f.creates;
  f.created_path = path;
  f.access = access;
  f.share = share;
  f.disposition = disposition;
  f.attributes = attributes;
  f.template_file = template_file;
  // Without security attributes both fields keep their earlier values, by default no inheritance
  // and a descriptor present.
  if (sa != nullptr) {
    f.security_inherits = sa->bInheritHandle != FALSE;
    f.security_has_descriptor = sa->lpSecurityDescriptor != nullptr;
  }
  if (f.create_error != 0) {
    f.last_error = f.create_error;
    return INVALID_HANDLE_VALUE;
  }
  return MadeUpFile(f.creates);
}

BOOL WINAPI FakeWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
  Log("WriteFile(" + FakeHandleName(file) + ", " + std::to_string(size) + ")");
  ExpectOurs(file);
  FakeFiles& f = *g_answers;
  f.write_sizes.push_back(size);
  f.overlapped = overlapped != nullptr;
  // A failure stores nothing, yet its size is already in write_sizes.
  if (f.write_fails) {
    *written = 0;
    f.last_error = f.write_error;
    return FALSE;
  }
  *written = size < f.written_limit ? size : f.written_limit;
  // A short write still returns TRUE: 10 bytes against a limit of 4 store 4 and report 4, so the
  // caller can notice only by the count.
  f.written.append(static_cast<const char*>(data), *written);
  return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE file) {
  Log("CloseHandle(" + FakeHandleName(file) + ")");
  ExpectOurs(file);
  if (g_answers->close_fails) {
    g_answers->last_error = g_answers->close_error;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI FakeGetLastError() { return g_answers->last_error; }

}  // namespace

ScopedFakeFiles::ScopedFakeFiles(FakeFiles& answers, std::vector<std::string>& calls)
    : table_({&FakeGetFullPathName, &FakeCreateFile, &FakeWriteFile, &FakeCloseHandle,
              &FakeGetLastError}) {
  g_answers = &answers;
  g_calls = &calls;
}

ScopedFakeFiles::~ScopedFakeFiles() {
  g_answers = nullptr;
  g_calls = nullptr;
}

}  // namespace tessark::test_support
