// Input files on Windows: ReadFile at an offset on a disk file, a whole read
// otherwise (a pipe or the console).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_source.h"
#include "platform/os_error.h"
#include "platform/scoped_handle.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(FileHandle handle, std::uint64_t size, std::string name)
      : handle_(std::move(handle)), size_(size), name_(std::move(name)) {}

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
      if (!ReadFile(handle_.get(), bytes + done, ask, &got, &where)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        ThrowOsError("ReadFile", static_cast<std::int32_t>(code), name_);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  FileHandle handle_;
  std::uint64_t size_;
  std::string name_;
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
      ThrowOsError("ReadFile", static_cast<std::int32_t>(code), name);
    }
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

// A source over `handle`. `owned` holds `handle` when it was opened for the
// source, and closes it on every path unless a positioned source takes it
// over; standard input, which nobody owns, is read where it is, and a
// positioned source over it gets a duplicate of its handle.
std::unique_ptr<ByteSource> SourceOver(HANDLE handle, FileHandle owned, std::string_view name) {
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) ThrowLastError("GetFileSizeEx", name);
    if (!owned) {
      HANDLE duplicate = INVALID_HANDLE_VALUE;
      if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        ThrowLastError("DuplicateHandle", name);
      }
      owned.reset(duplicate);
    }
    return std::make_unique<PositionedFileSource>(
        std::move(owned), static_cast<std::uint64_t>(size.QuadPart), std::string(name));
  }
  return std::make_unique<OwnedBytesSource>(ReadWhole(handle, name));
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
