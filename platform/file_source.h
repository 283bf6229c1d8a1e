// Input files as byte sources. A regular file is read with positioned reads
// (pread, or ReadFile at an offset), so a decoder can fetch rows in any order
// without the file ever being held in memory. A pipe, which cannot be read
// at an offset, is read only as far as the decoder asks: its first bytes
// from memory, so that a stream that is no bitmap is refused after them;
// past those, through a copy in an unnamed temporary file
// (platform/spooled_source.h). Memory stays bounded either way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/byte_source.h"

namespace tessark {

// Opens `path` for reading. Throws CFileException carrying the system's
// error code and `path` (a folder gives "is a directory").
std::unique_ptr<ByteSource> OpenInputFile(std::string_view path);

// The process's standard input as a byte source. Throws CFileException
// naming "standard input" on a read failure (also from a later read, or
// when the temporary copy cannot be made or written).
std::unique_ptr<ByteSource> OpenStandardInput();

// Whether standard input is a terminal (a console on Windows), where a
// bitmap never comes from and a read would wait for typing.
bool StandardInputIsTerminal();

// What tells one file from another: the volume and the file's number on it,
// so two names (links, case variants, relative and absolute forms) of one
// file compare equal.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of the file at `path`, or nothing when there is none (or it
// cannot be inspected).
std::optional<FileId> FileIdOf(std::string_view path);

// The identity of the file behind standard input, when it is a file.
std::optional<FileId> FileIdOfStandardInput();

}  // namespace tessark
