// Files as the program writes them: CFile opens a file for writing, writes,
// and closes it; every failure is a CFileException that carries the cause,
// the system's own error code and the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/scoped_handle.h"

class CFileException : public std::exception {
 public:
  // The kinds of file failure; the values are fixed, since error texts and
  // callers number them.
  enum Cause : int {
    none = 0,
    generic = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  static constexpr int kCauseCount = 15;

  // `os_error` is the system's code, -1 where none applies; `file_name` may
  // be empty when the failure concerns no named file; `operation` names the
  // system call that failed (a literal such as "open" or "CreateFileA"),
  // empty when none did. The operation is for whoever debugs a failure: no
  // text for the user mentions it.
  CFileException(Cause cause, std::int32_t os_error, std::string file_name,
                 const char* operation = "");

  Cause cause() const noexcept { return cause_; }
  std::int32_t os_error() const noexcept { return os_error_; }
  const std::string& file_name() const noexcept { return file_name_; }
  const char* operation() const noexcept { return operation_; }

  // "<file>: <cause in plain English>", for logs and the command line.
  const char* what() const noexcept override { return message_.c_str(); }

  // Sorts a system error code (a Win32 error on Windows, an errno value on
  // POSIX) into a cause; codes that no cause claims are `generic`. The
  // platform's table of error codes says which (error_table.h).
  static Cause CauseFromOsError(std::int32_t code) noexcept;

  // The cause in plain English, for instance "access was denied".
  static const char* Describe(Cause cause) noexcept;

#ifdef _WIN32
  // The message for the user, in the ANSI code page: the Windows layer's
  // text for the cause with the file name in place of "%1", or its text for
  // an unnamed file when there is no name; at most 511 bytes. Defined with
  // the layer in platform/framework.
  std::string GetErrorMessage() const;
  // Shows GetErrorMessage() in the layer's message box (`type` as for
  // MessageBoxA, `help_context` what F1 opens meanwhile); the box's answer.
  int ReportError(unsigned int type = 0, unsigned long help_context = 0) const;
#endif

 private:
  Cause cause_;
  std::int32_t os_error_;
  std::string file_name_;
  const char* operation_;
  std::string message_;
};

namespace tessark {

// CFile's handle owner closes through the file-call table (file_calls.h), so
// that a test standing in for the system sees the close as well.
struct CFileHandleTraits {
#ifdef _WIN32
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
#else
  using Handle = int;
  static constexpr Handle Invalid() noexcept { return -1; }
#endif
  static bool Close(Handle handle) noexcept;
};

}  // namespace tessark

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeWrite = 0x0001,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
  };

  // Opens `path` with `flags` (modeWrite, with modeCreate to create or
  // truncate, shareDenyNone to lock nobody out). Throws CFileException.
  CFile(std::string_view path, unsigned flags);
  // The destructor closes a file that is still open, ignoring any failure:
  // use Close() to learn of one. Never throws.
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Writes `size` bytes at the current position; throws on failure and on a
  // short write (diskFull).
  void Write(const void* data, std::size_t size);
  // Closes the file; the object is closed afterwards whatever happens, and
  // only then is a failure thrown.
  void Close();

  // The absolute form of the path, as resolved when the file was opened;
  // empty once closed.
  const std::string& GetFilePath() const { return recorded_name_; }

 private:
  tessark::ScopedHandle<tessark::CFileHandleTraits> handle_;
  std::string recorded_name_;
};
