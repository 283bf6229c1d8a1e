/*
 * Repeats WriteFile until the whole buffer is stored, for both sequential writes and writes at an
 * offset. The two entry points differ only in the pointer they give StoreAll: null leaves the
 * position to the handle, otherwise the offset is copied and moved on with each partial write.
 */
#include "platform/write_all.h"

#include <string>

#include "platform/file.h"
#include "platform/os_error.h"

namespace tessark {

namespace {

// The loop of both; `at` is null for writes at the file's position.
void StoreAll(HANDLE handle, const void* data, std::size_t size, const std::uint64_t* at,
              std::string_view file_name, std::int32_t stalled_code) {
  const char* bytes = static_cast<const char*>(data);
  std::uint64_t offset = at != nullptr ? *at : 0;
  while (size > 0) {
    // WriteFile takes a 32-bit count, so a larger size has to be split: 3 GiB needs at least three
    // calls.
    const DWORD ask = size > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(size);
    DWORD stored = 0;
    OVERLAPPED position{};
    // The 64-bit offset goes in as two halves: 0x123456789 becomes low 0x23456789 and high 1.
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!WriteFile(handle, bytes, ask, &stored, at != nullptr ? &position : nullptr)) {
      ThrowOsError("WriteFile", static_cast<std::int32_t>(GetLastError()), file_name);
    }
    // The call succeeded, so there is no system error to report and the caller's code is used;
    // trying again could loop without end.
    if (stored == 0) {
      throw CFileException(CFileException::diskFull, stalled_code, std::string(file_name),
                           "WriteFile");
    }
    bytes += stored;
    size -= stored;
    offset += stored;
  }
}

}  // namespace

void WriteAll(HANDLE handle, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code) {
  StoreAll(handle, data, size, nullptr, file_name, stalled_code);
}

void WriteAllAt(HANDLE handle, const void* data, std::size_t size, std::uint64_t offset,
                std::string_view file_name, std::int32_t stalled_code) {
  StoreAll(handle, data, size, &offset, file_name, stalled_code);
}

}  // namespace tessark
