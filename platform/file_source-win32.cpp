// Input files on Windows: ReadFile at an offset on a disk file, a whole read
// otherwise (a pipe or the console).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

[[noreturn]] void ThrowOsError(DWORD code, std::string_view name) {
  const auto signed_code = static_cast<std::int32_t>(code);
  throw CFileException(CFileException::CauseFromOsError(signed_code), signed_code,
                       std::string(name));
}

class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(HANDLE handle, std::uint64_t size, std::string name, bool owns)
      : handle_(handle), size_(size), name_(std::move(name)), owns_(owns) {}
  ~PositionedFileSource() override {
    if (owns_) CloseHandle(handle_);
  }
  PositionedFileSource(const PositionedFileSource&) = delete;
  PositionedFileSource& operator=(const PositionedFileSource&) = delete;

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    char* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
      const std::uint64_t at = offset + done;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      const std::size_t left = count - done;
      const DWORD ask = left > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(left);
      DWORD got = 0;
      if (!ReadFile(handle_, bytes + done, ask, &got, &where)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        ThrowOsError(code, name_);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
  std::string name_;
  bool owns_;
};

std::vector<std::uint8_t> ReadWhole(HANDLE handle, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(bytes.size() + (bytes.size() / 2) + 65536);
    const std::size_t room = bytes.size() - used;
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data() + used,
                  room > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(room), &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;  // the writer is done
      ThrowOsError(code, name);
    }
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

std::unique_ptr<ByteSource> SourceOver(HANDLE handle, std::string_view name, bool owns) {
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    // GetFileSize rather than GetFileSizeEx, which came with Windows 2000. A
    // low half of all ones is a size like any other unless an error is set.
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
      const DWORD code = GetLastError();
      if (owns) CloseHandle(handle);
      ThrowOsError(code, name);
    }
    const std::uint64_t size = std::uint64_t{high} << 32 | low;
    return std::make_unique<PositionedFileSource>(handle, size, std::string(name), owns);
  }
  try {
    auto source = std::make_unique<OwnedBytesSource>(ReadWhole(handle, name));
    if (owns) CloseHandle(handle);
    return source;
  } catch (...) {
    if (owns) CloseHandle(handle);
    throw;
  }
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
    ThrowOsError(ERROR_DIRECTORY, path);
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowOsError(GetLastError(), path);
  return SourceOver(handle, path, true);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    ThrowOsError(ERROR_INVALID_HANDLE, kStandardInputName);
  }
  return SourceOver(handle, kStandardInputName, false);
}

std::optional<FileId> FileIdOf(std::string_view path) {
  HANDLE handle = CreateFileA(std::string(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileId> id = IdOfHandle(handle);
  CloseHandle(handle);
  return id;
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
