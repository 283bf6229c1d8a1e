/*
 * Turns the calling thread's last Win32 error into the exception that ThrowOsError raises.
 */
#include <windows.h>

#include <cstdint>

#include "platform/os_error.h"

namespace tessark {

void ThrowLastError(const char* operation, std::string_view file_name) {
  ThrowOsError(operation, static_cast<std::int32_t>(GetLastError()), file_name);
}

}  // namespace tessark
