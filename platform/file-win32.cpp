// CFile over the Win32 file calls: one CreateFileA, one WriteFile per Write,
// CloseHandle; failures sorted from GetLastError (error_text-win32.cpp).
#include <windows.h>

#include "platform/file.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"

namespace tessark {

// The table starts as a copy of the system's on first use and is handed out by reference, so
// ScopedFileCalls can overwrite it while SystemFileCalls stays unchanged.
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

namespace {

// The path's absolute form as the system resolves it, at most 259 bytes;
// the path itself, cut to 259 bytes, when it cannot be resolved.
std::string ResolveName(const std::string& path) {
  char buffer[MAX_PATH];
  char* file_part = nullptr;
  const DWORD length =
      ActiveFileCalls().get_full_path_name(path.c_str(), MAX_PATH, buffer, &file_part);
  // On success the length leaves out the final zero, so it is at most 259; when the buffer is too
  // small it is the size needed, 260 or more.
  if (length == 0 || length >= MAX_PATH) return path.substr(0, MAX_PATH - 1);
  return std::string(buffer, length);
}

std::int32_t LastError() { return static_cast<std::int32_t>(ActiveFileCalls().get_last_error()); }

}  // namespace

CFile::CFile(std::string_view path_view, unsigned flags) {
  const std::string path(path_view);
  recorded_name_ = ResolveName(path);

  const DWORD access = (flags & modeWrite) ? GENERIC_WRITE : GENERIC_READ;
  // Without shareDenyNone the share mode is 0, so nobody else can open the file until this handle
  // closes.
  const DWORD share = (flags & shareDenyNone) ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : 0;
  const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
  // The TRUE lets child processes inherit the handle.
  SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

  HANDLE handle = ActiveFileCalls().create_file(path.c_str(), access, share, &security, disposition,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Fetched first, before another system call can replace it; the exception then names the path
    // as given, not its resolved form.
    const std::int32_t code = LastError();
    recorded_name_.clear();
    tessark::ThrowOsError("CreateFileA", code, path);
  }
  handle_.reset(handle);
}

void CFile::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  DWORD written = 0;
  if (!ActiveFileCalls().write_file(handle_.get(), data, static_cast<DWORD>(size), &written,
                                    nullptr)) {
    const std::int32_t code = LastError();
    if (code != 0) tessark::ThrowOsError("WriteFile", code, recorded_name_);
  }
  // A call that succeeds but stores 4 of 10 bytes ends here as diskFull, with -1 because the
  // system gave no error code.
  if (written != size) {
    throw CFileException(CFileException::diskFull, -1, recorded_name_, "WriteFile");
  }
}

void CFile::Close() {
  // Cleared before the handle closes, so GetFilePath is empty even when closing fails, and that
  // exception carries no name.
  recorded_name_.clear();
  if (!handle_.Close()) {
    const std::int32_t code = LastError();
    if (code != 0) tessark::ThrowOsError("CloseHandle", code, "");
  }
}

namespace tessark {

bool CFileHandleTraits::Close(HANDLE handle) noexcept {
  return ActiveFileCalls().close_handle(handle) != FALSE;
}

}  // namespace tessark
