/*
 * Plain functions shaped like open, write, close and getcwd answer from the test's FakeFiles,
 * noting what they were asked; all but getcwd also log the call. Function pointers carry no
 * context, so they find the answers and the log through two file-level pointers. A ScopedFakeFiles
 * sets both and its destructor nulls them, so calls must fall within its lifetime and two such
 * objects must not overlap.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "testing/fake_file_calls.h"

namespace tessark::test_support {
namespace {

FakeFiles* g_answers = nullptr;
std::vector<std::string>* g_calls = nullptr;

void Log(std::string call) { g_calls->push_back(std::move(call)); }

int FakeOpen(const char* path, int flags, mode_t mode) {
  Log(std::string("open(") + path + ")");
  g_answers->opened_path = path;
  g_answers->open_flags = flags;
  g_answers->open_mode = mode;
  if (g_answers->open_errno != 0) {
    errno = g_answers->open_errno;
    return -1;
  }
  return kFakeFd;
}

ssize_t FakeWrite(int fd, const void* data, std::size_t size) {
  Log("write(" + std::to_string(fd) + ", " + std::to_string(size) + ")");
  EXPECT_EQ(fd, kFakeFd);
  g_answers->write_sizes.push_back(size);
  ssize_t result = static_cast<ssize_t>(size);
  // Prepared results are used up front to back: with {3, -1}, a first write of 10 bytes stores 3,
  // the second fails with write_errno and the third stores all it is given. A prepared result must
  // not exceed the size asked for, since that many bytes are read from data.
  if (!g_answers->writes.empty()) {
    result = g_answers->writes.front();
    g_answers->writes.erase(g_answers->writes.begin());
  }
  if (result < 0) {
    errno = g_answers->write_errno;
    return -1;
  }
  g_answers->stored.append(static_cast<const char*>(data), static_cast<std::size_t>(result));
  return result;
}

int FakeClose(int fd) {
  Log("close(" + std::to_string(fd) + ")");
  EXPECT_EQ(fd, kFakeFd);
  // Set whatever the result, so a close that succeeds overwrites errno too, with 0 unless the test
  // chose otherwise.
  errno = g_answers->close_errno;
  return g_answers->close_result;
}

char* FakeGetcwd(char* buffer, std::size_t size) {
  std::strncpy(buffer, "/work/dir", size);
  return buffer;
}

}  // namespace

ScopedFakeFiles::ScopedFakeFiles(FakeFiles& answers, std::vector<std::string>& calls)
    // CFile neither writes at offsets nor sets space aside.
    : table_({&FakeOpen, &FakeWrite, &FakeClose, &FakeGetcwd, nullptr, nullptr}) {
  g_answers = &answers;
  g_calls = &calls;
}

ScopedFakeFiles::~ScopedFakeFiles() {
  g_answers = nullptr;
  g_calls = nullptr;
}

}  // namespace tessark::test_support
