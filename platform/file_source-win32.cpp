// Input files on Windows: ReadFile at an offset on a disk file; anything else
// (a pipe) is read as a stream, copied into a temporary file that is deleted
// on close, as far as it is read.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_source.h"
#include "platform/spooled_source.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

[[noreturn]] void ThrowOsError(DWORD code, std::string_view name) {
  const auto signed_code = static_cast<std::int32_t>(code);
  throw CFileException(CFileException::CauseFromOsError(signed_code), signed_code,
                       std::string(name));
}

// Up to `count` bytes at `offset`: fewer only where the file ends.
std::size_t ReadAtOffset(HANDLE handle, std::uint64_t offset, void* out, std::size_t count,
                         const std::string& name) {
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
    if (!ReadFile(handle, bytes + done, ask, &got, &where)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      ThrowOsError(code, name);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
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
    return ReadAtOffset(handle_, offset, out, count, name_);
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
  std::string name_;
  bool owns_;
};

// A pipe or console read front to back; closed at the end when owned.
class HandleStream final : public ByteStream {
 public:
  HandleStream(HANDLE handle, std::string name, bool owns)
      : handle_(handle), name_(std::move(name)), owns_(owns) {}
  ~HandleStream() override {
    if (owns_) CloseHandle(handle_);
  }
  HandleStream(const HandleStream&) = delete;
  HandleStream& operator=(const HandleStream&) = delete;

  std::size_t Read(void* out, std::size_t count) override {
    const DWORD ask = count > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(count);
    DWORD got = 0;
    if (!ReadFile(handle_, out, ask, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer is done
      ThrowOsError(code, name_);
    }
    return got;
  }

 private:
  HANDLE handle_;
  std::string name_;
  bool owns_;
};

// The copy of a stream, in the temporary folder, deleted when closed: by
// the system, when the process ends however it ends.
class TemporarySpool final : public SpoolFile {
 public:
  explicit TemporarySpool(std::string name) : name_(std::move(name)) {
    char folder[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) ThrowOsError(GetLastError(), name_);
    if (GetTempFileNameA(folder, "tsk", 0, path) == 0) ThrowOsError(GetLastError(), name_);
    handle_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      DeleteFileA(path);
      ThrowOsError(code, name_);
    }
  }
  ~TemporarySpool() override { CloseHandle(handle_); }
  TemporarySpool(const TemporarySpool&) = delete;
  TemporarySpool& operator=(const TemporarySpool&) = delete;

  void Append(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD ask = size > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(size);
      DWORD stored = 0;
      if (!WriteFile(handle_, bytes, ask, &stored, nullptr)) ThrowOsError(GetLastError(), name_);
      if (stored == 0) ThrowOsError(ERROR_DISK_FULL, name_);
      bytes += stored;
      size -= stored;
    }
  }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    return ReadAtOffset(handle_, offset, out, count, name_);
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string name_;
};

std::unique_ptr<ByteSource> SourceOver(HANDLE handle, std::string_view name, bool owns) {
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
      const DWORD code = GetLastError();
      if (owns) CloseHandle(handle);
      ThrowOsError(code, name);
    }
    return std::make_unique<PositionedFileSource>(handle, static_cast<std::uint64_t>(size.QuadPart),
                                                  std::string(name), owns);
  }
  // A pipe is read once, front to back, only as far as the reader asks: its
  // first bytes from memory, the rest from a copy.
  std::unique_ptr<ByteStream> stream;
  try {
    stream = std::make_unique<HandleStream>(handle, std::string(name), owns);
  } catch (...) {
    if (owns) CloseHandle(handle);
    throw;
  }
  std::string spool_name(name);
  return std::make_unique<SpooledSource>(
      std::move(stream), [spool_name] { return std::make_unique<TemporarySpool>(spool_name); });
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

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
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
