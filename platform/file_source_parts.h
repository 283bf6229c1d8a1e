// What the platforms' input files share (file_source.cpp), and the single
// reads in which they differ (file_source-posix.cpp, file_source-win32.cpp).
// For the file sources' own use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/scoped_handle.h"

namespace tessark {

// One read of the system's: up to `count` bytes of `file` from `offset`
// into `out`; 0 where the file ends. Throws the OS error naming `name`.
std::size_t ReadSomeAt(SystemFile::Handle file, std::uint64_t offset, void* out, std::size_t count,
                       std::string_view name);

// One read of the system's: up to `count` bytes of what `file` (a pipe, a
// terminal) gives next; 0 once its writer is done. Throws the OS error
// naming `name`.
std::size_t ReadSomeNext(SystemFile::Handle file, void* out, std::size_t count,
                         std::string_view name);

// A source over `size` bytes of the regular file `file` from its byte
// `start` on, read at offsets.
std::unique_ptr<ByteSource> PositionedSource(SystemFile file, std::uint64_t size, std::string name,
                                             std::uint64_t start = 0);

// A source over the stream `file` (a pipe), read front to back only as far
// as its reader asks, through a copy in an unnamed temporary file
// (platform/spooled_source.h). `owned` holds `file` when it is the source's
// to close.
std::unique_ptr<ByteSource> StreamSource(SystemFile::Handle file, SystemFile owned,
                                         std::string name);

// A new file open for reading and writing that no name leads to (or none
// after this call), in the system's folder for temporary files, gone once
// closed. Throws the OS error naming `name`.
SystemFile OpenUnnamedTemporary(std::string_view name);

}  // namespace tessark
