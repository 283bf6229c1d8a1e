// The system calls through which CFile reaches files, gathered in one table
// so that tests can stand in for the system and provoke its failures.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>

#include <cstddef>
#endif

namespace tessark {

#ifdef _WIN32
struct FileCalls {
  DWORD(WINAPI* get_full_path_name)(LPCSTR, DWORD, LPSTR, LPSTR*);
  HANDLE(WINAPI* create_file)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* write_file)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* close_handle)(HANDLE);
  DWORD(WINAPI* get_last_error)();
};
#else
struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*close)(int fd);
  char* (*getcwd)(char* buffer, std::size_t size);
  ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
  // Sets aside `size` bytes from offset 0 without writing them, as Linux's
  // fallocate(2) does; -1 with EOPNOTSUPP where the system or the file
  // system cannot (never by writing zeros, as posix_fallocate would).
  int (*preallocate)(int fd, off_t size);
};
#endif

// The table CFile calls through; the real system's unless a test changed it.
FileCalls& ActiveFileCalls();
// The real system's table.
const FileCalls& SystemFileCalls();

// Replaces the active table for the lifetime of the object.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(const FileCalls& calls) : saved_(ActiveFileCalls()) {
    ActiveFileCalls() = calls;
  }
  ~ScopedFileCalls() { ActiveFileCalls() = saved_; }
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileCalls saved_;
};

}  // namespace tessark
