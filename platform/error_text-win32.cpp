#include <windows.h>

#include "platform/error_text.h"

namespace tessark {

std::string SystemErrorText(std::int32_t code) {
  struct Entry {
    DWORD code;
    const char* text;
  };
  // The system's own texts follow the user's language; these match the
  // POSIX build's words for the same failures.
  static constexpr Entry kTexts[] = {
      {ERROR_ACCESS_DENIED, "permission denied"},
      {ERROR_FILE_NOT_FOUND, "no such file or directory"},
      {ERROR_PATH_NOT_FOUND, "no such file or directory"},
      {ERROR_INVALID_DRIVE, "no such file or directory"},
      {ERROR_BAD_NETPATH, "no such file or directory"},
      {ERROR_DIRECTORY, "is a directory"},
      {ERROR_WRITE_PROTECT, "read-only file system"},
      {ERROR_DISK_FULL, "no space left on the device"},
      {ERROR_HANDLE_DISK_FULL, "no space left on the device"},
      {ERROR_INVALID_NAME, "invalid file name"},
      {ERROR_FILENAME_EXCED_RANGE, "file name too long"},
      {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
      {ERROR_SHARING_VIOLATION, "the file is in use by another program"},
      {ERROR_LOCK_VIOLATION, "the file is locked by another program"},
      {ERROR_CRC, "input/output error"},
      {ERROR_READ_FAULT, "input/output error"},
      {ERROR_WRITE_FAULT, "input/output error"},
      {ERROR_NOT_READY, "the device is not ready"},
      {ERROR_FILE_EXISTS, "file exists"},
      {ERROR_ALREADY_EXISTS, "file exists"},
      {ERROR_NOT_SAME_DEVICE, "the file is on another device"},
      {ERROR_INVALID_PARAMETER, "invalid argument"},
      {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
      {ERROR_OUTOFMEMORY, "out of memory"},
      {ERROR_BROKEN_PIPE, "broken pipe"},
      {ERROR_NO_DATA, "broken pipe"},
      {ERROR_INVALID_HANDLE, "bad file handle"},
  };
  for (const Entry& entry : kTexts) {
    if (entry.code == static_cast<DWORD>(code)) return entry.text;
  }
  return "system error " + std::to_string(code);
}

}  // namespace tessark
