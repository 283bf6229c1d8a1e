#include "platform/write_all.h"

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/os_error.h"

namespace tessark {

void WriteAll(int fd, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code, WriteCall write) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t stored = write(fd, bytes, size);
    if (stored < 0) {
      if (errno == EINTR) continue;
      ThrowOsError("write", errno, file_name);
    }
    if (stored == 0) {
      throw CFileException(CFileException::diskFull, stalled_code, std::string(file_name), "write");
    }
    bytes += stored;
    size -= static_cast<std::size_t>(stored);
  }
}

}  // namespace tessark
