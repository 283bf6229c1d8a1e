#include "platform/write_all.h"

#include <string>

#include "platform/file.h"
#include "platform/os_error.h"

namespace tessark {

void WriteAll(HANDLE handle, const void* data, std::size_t size, std::string_view file_name,
              std::int32_t stalled_code) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD ask = size > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(size);
    DWORD stored = 0;
    if (!WriteFile(handle, bytes, ask, &stored, nullptr)) {
      ThrowOsError("WriteFile", static_cast<std::int32_t>(GetLastError()), file_name);
    }
    if (stored == 0) {
      throw CFileException(CFileException::diskFull, stalled_code, std::string(file_name),
                           "WriteFile");
    }
    bytes += stored;
    size -= stored;
  }
}

}  // namespace tessark
