// Writing a whole buffer to a file, a pipe or a terminal, which may each
// store fewer bytes than asked without any error: the write goes on until
// everything is stored, the system stores nothing more, or it reports an
// error. Both failures are thrown as CFileException naming `file_name`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tessark {

#ifdef _WIN32
// WriteFile at most 1 GiB a call. A failed call throws its error code; a
// call that stores nothing throws CFileException(diskFull, stalled_code).
void WriteAll(HANDLE handle, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code = -1);
// The same at `offset` of the file (WriteFile with an OVERLAPPED offset).
// Several threads may write separate ranges of one handle at once.
void WriteAllAt(HANDLE handle, const void* data, std::size_t size, std::uint64_t offset,
                std::string_view file_name, std::int32_t stalled_code = -1);
#else
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// `write` a write(2) alike, called again after a signal interrupted it
// (EINTR). A failed call throws its errno; a call that stores nothing
// throws CFileException(diskFull, stalled_code).
void WriteAll(int fd, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code = -1, WriteCall write = &::write);

using PwriteCall = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);

// The same at `offset` of the file with a pwrite(2) alike, which leaves the
// file's position alone, so that several threads may write separate ranges
// of one file at once. An end past the largest offset throws EFBIG.
void WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset,
                std::string_view file_name, std::int32_t stalled_code = -1,
                PwriteCall pwrite = &::pwrite);
#endif

}  // namespace tessark
