// Input files on Windows: ReadFile at an offset on a disk file; anything else
// (a pipe) is read as a stream, copied into a temporary file that the system
// deletes on close, as far as it is read.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/file_source.h"
#include "platform/file_source_parts.h"
#include "platform/os_error.h"

namespace tessark {

// At most 1 GiB a call: ReadFile counts in 32 bits.
constexpr DWORD kMostPerRead = DWORD{1} << 30;

std::size_t ReadSomeAt(HANDLE file, std::uint64_t offset, void* out, std::size_t count,
                       std::string_view name) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD ask = count > kMostPerRead ? kMostPerRead : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!ReadFile(file, out, ask, &got, &where)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    ThrowOsError("ReadFile", static_cast<std::int32_t>(code), name);
  }
  return got;
}

std::size_t ReadSomeNext(HANDLE file, void* out, std::size_t count, std::string_view name) {
  const DWORD ask = count > kMostPerRead ? kMostPerRead : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!ReadFile(file, out, ask, &got, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer is done
    ThrowOsError("ReadFile", static_cast<std::int32_t>(code), name);
  }
  return got;
}

SystemFile OpenUnnamedTemporary(std::string_view name) {
  char folder[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) ThrowLastError("GetTempPathA", name);
  if (GetTempFileNameA(folder, "tsk", 0, path) == 0) ThrowLastError("GetTempFileNameA", name);
  FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    DeleteFileA(path);
    ThrowOsError("CreateFileA", static_cast<std::int32_t>(code), name);
  }
  return file;
}

namespace {

constexpr const char kStandardInputName[] = "standard input";

// A source over `handle`. `owned` holds `handle` when it was opened for the
// source, and closes it on every path unless a source takes it over; standard input, which nobody
// owns, is read where it is, and a positioned source over it gets a duplicate of its handle.
std::unique_ptr<ByteSource> SourceOver(HANDLE handle, FileHandle owned, std::string_view name) {
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    // GetFileSize rather than GetFileSizeEx, which came with Windows 2000. A
    // low half of all ones is a size like any other unless an error is set.
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) ThrowLastError("GetFileSize", name);
    const std::uint64_t size = std::uint64_t{high} << 32 | low;
    if (!owned) {
      HANDLE duplicate = INVALID_HANDLE_VALUE;
      if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        ThrowLastError("DuplicateHandle", name);
      }
      owned.reset(duplicate);
    }
    return PositionedSource(std::move(owned), size, std::string(name));
  }
  return StreamSource(handle, std::move(owned), std::string(name));
}

std::optional<FileId> IdOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::unique_ptr<ByteSource> OpenInputFile(std::string_view path_view) {
  const std::string path(path_view);
  // Opening a folder as a file is refused as "access denied"; say what it is.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ThrowOsError("CreateFileA", ERROR_DIRECTORY, path);
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError("CreateFileA", path);
  return SourceOver(handle, FileHandle(handle), path);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    ThrowOsError("GetStdHandle", ERROR_INVALID_HANDLE, kStandardInputName);
  }
  return SourceOver(handle, FileHandle(), kStandardInputName);
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<FileId> FileIdOf(std::string_view path) {
  const FileHandle file(CreateFileA(std::string(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  return IdOfHandle(file.get());
}

std::optional<FileId> FileIdOfStandardInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  return IdOfHandle(handle);
}

}  // namespace tessark
