// A failed system call, raised the one way every file operation of the
// program raises it: as a CFileException (platform/file.h) whose cause is
// sorted from the system's code, carrying that code, the name of the file
// concerned and the call that failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessark {

// `operation` names the failed call (a literal, such as "open" or
// "CreateFileA"); `code` is the system's error code (an errno value on
// POSIX, a Win32 error on Windows); `file_name` may be empty when the
// failure concerns no named file.
[[noreturn]] void ThrowOsError(const char* operation, std::int32_t code,
                               std::string_view file_name);

#ifdef _WIN32
// ThrowOsError with GetLastError()'s code.
[[noreturn]] void ThrowLastError(const char* operation, std::string_view file_name);
#endif

}  // namespace tessark
