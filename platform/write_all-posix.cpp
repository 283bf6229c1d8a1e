/*
 * Repeats write or pwrite until the whole buffer is stored. Both entry points pass StoreAll a
 * lambda that makes one system call, and StoreAll moves its pointer, remaining size and `done`
 * count on by what each call stored. WriteAll ignores `done`, as the descriptor keeps its own
 * position; WriteAllAt adds it to the starting offset.
 */
#include "platform/write_all.h"

#include <cerrno>
#include <limits>
#include <string>

#include "platform/file.h"
#include "platform/os_error.h"

namespace tessark {

namespace {

// The loop of both: `store(bytes, count, done)` stores what it can of
// `count` bytes, `done` bytes into the whole.
template <typename Store>
void StoreAll(const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code, const char* operation, Store store) {
  const char* bytes = static_cast<const char*>(data);
  std::uint64_t done = 0;
  while (size > 0) {
    const ssize_t stored = store(bytes, size, done);
    if (stored < 0) {
      // Nothing has been advanced yet, so the same range is asked for again.
      if (errno == EINTR) continue;
      ThrowOsError(operation, errno, file_name);
    }
    if (stored == 0) {
      throw CFileException(CFileException::diskFull, stalled_code, std::string(file_name),
                           operation);
    }
    bytes += stored;
    size -= static_cast<std::size_t>(stored);
    done += static_cast<std::uint64_t>(stored);
  }
}

}  // namespace

void WriteAll(int fd, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code, WriteCall write) {
  StoreAll(
      data, size, file_name, stalled_code, "write",
      [&](const char* bytes, std::size_t count, std::uint64_t) { return write(fd, bytes, count); });
}

void WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset,
                std::string_view file_name, std::int32_t stalled_code, PwriteCall pwrite) {
  // Subtracting from the maximum keeps offset + size from wrapping. For 10 bytes, max - 10 passes
  // and max - 9 is refused, so the cast to off_t below stays in range.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - size) {
    ThrowOsError("pwrite", EFBIG, file_name);
  }
  StoreAll(data, size, file_name, stalled_code, "pwrite",
           [&](const char* bytes, std::size_t count, std::uint64_t done) {
             return pwrite(fd, bytes, count, static_cast<off_t>(offset + done));
           });
}

}  // namespace tessark
