// CFile over the Win32 file calls: one CreateFileA, one WriteFile per Write,
// CloseHandle; failures sorted from GetLastError.
#include <windows.h>

#include "platform/file.h"
#include "platform/file_calls.h"

namespace tessark {

FileCalls& ActiveFileCalls() {
  static FileCalls calls = SystemFileCalls();
  return calls;
}

const FileCalls& SystemFileCalls() {
  static const FileCalls calls = {&GetFullPathNameA, &CreateFileA, &WriteFile, &CloseHandle,
                                  &GetLastError};
  return calls;
}

}  // namespace tessark

using tessark::ActiveFileCalls;

CFileException::Cause CFileException::CauseFromOsError(std::int32_t code) noexcept {
  switch (code) {
    case NO_ERROR:
      return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_ALREADY_EXISTS:
      return accessDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_NOT_DOS_DISK:
      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case ERROR_NO_SPOOL_SPACE:
      return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return badSeek;
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return hardIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED:
    case ERROR_NOT_LOCKED:
      return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return generic;
  }
}

namespace {

// The path's absolute form as the system resolves it, at most 259 bytes;
// the path itself, cut to 259 bytes, when it cannot be resolved.
std::string ResolveName(const std::string& path) {
  char buffer[MAX_PATH];
  char* file_part = nullptr;
  const DWORD length =
      ActiveFileCalls().get_full_path_name(path.c_str(), MAX_PATH, buffer, &file_part);
  if (length == 0 || length >= MAX_PATH) return path.substr(0, MAX_PATH - 1);
  return std::string(buffer, length);
}

std::int32_t LastError() { return static_cast<std::int32_t>(ActiveFileCalls().get_last_error()); }

}  // namespace

CFile::CFile(std::string_view path_view, unsigned flags) : handle_(INVALID_HANDLE_VALUE) {
  const std::string path(path_view);
  recorded_name_ = ResolveName(path);

  const DWORD access = (flags & modeWrite) ? GENERIC_WRITE : GENERIC_READ;
  const DWORD share = (flags & shareDenyNone) ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : 0;
  const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

  HANDLE handle = ActiveFileCalls().create_file(path.c_str(), access, share, &security, disposition,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::int32_t code = LastError();
    recorded_name_.clear();
    throw CFileException(CFileException::CauseFromOsError(code), code, path);
  }
  handle_ = handle;
  close_on_delete_ = true;
}

CFile::~CFile() {
  if (handle_ != INVALID_HANDLE_VALUE && close_on_delete_) {
    ActiveFileCalls().close_handle(handle_);
  }
}

void CFile::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  DWORD written = 0;
  if (!ActiveFileCalls().write_file(handle_, data, static_cast<DWORD>(size), &written, nullptr)) {
    const std::int32_t code = LastError();
    if (code != 0) {
      throw CFileException(CFileException::CauseFromOsError(code), code, recorded_name_);
    }
  }
  if (written != size) throw CFileException(CFileException::diskFull, -1, recorded_name_);
}

void CFile::Close() {
  bool failed = false;
  if (handle_ != INVALID_HANDLE_VALUE) failed = !ActiveFileCalls().close_handle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  close_on_delete_ = false;
  recorded_name_.clear();
  if (failed) {
    const std::int32_t code = LastError();
    if (code != 0) throw CFileException(CFileException::CauseFromOsError(code), code, "");
  }
}
