// Where an output path leads: one of the process's own descriptors (a name
// such as /dev/stdout, which the shell's redirection stands behind), or the
// file that its symbolic links finally name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_source.h"

namespace tessark {

// The number of the process's own open descriptor that `path` names
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, as the
// system spells them), or nothing. Opening such a name would open the file
// behind the descriptor afresh, at its start and without its mode (a shell's
// `>>` appends); writing through the descriptor itself does neither. Always
// nothing on Windows.
std::optional<int> OwnDescriptorNamed(std::string_view path);

// Writes all bytes through the process's descriptor `descriptor`. Throws
// CFileException naming `name`, EBADF for a standard stream that was closed
// when the process started.
void WriteToDescriptor(int descriptor, const void* data, std::size_t size, std::string_view name);

// The identity of the regular file behind the descriptor, or nothing (a
// pipe, a terminal, a closed descriptor; always nothing on Windows).
std::optional<FileId> FileIdOfDescriptor(int descriptor);

// The file that `path` finally names once symbolic links are followed, the
// last one included, whether or not that file exists: the file a new text
// for `path` replaces. A link's relative target counts from the link's own
// folder. Throws CFileException naming `path` for a loop (ELOOP) or a link
// that cannot be read. On Windows, `path` itself.
std::string FollowLinks(const std::string& path);

}  // namespace tessark
