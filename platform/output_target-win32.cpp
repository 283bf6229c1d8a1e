#include "platform/output_target.h"

#include <windows.h>

#include "platform/os_error.h"

namespace tessark {

std::optional<int> OwnDescriptorNamed(std::string_view) { return std::nullopt; }

void WriteToDescriptor(int, const void*, std::size_t, std::string_view name) {
  ThrowOsError("WriteFile", ERROR_INVALID_HANDLE, name);
}

std::optional<FileId> FileIdOfDescriptor(int) { return std::nullopt; }

std::string FollowLinks(const std::string& path) { return path; }

}  // namespace tessark
