// Input files on POSIX: pread on a regular file, a whole read otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

[[noreturn]] void ThrowOsError(int code, std::string_view name) {
  throw CFileException(CFileException::CauseFromOsError(code), code, std::string(name));
}

// A regular file read at offsets; owns its descriptor.
class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(int fd, std::uint64_t size, std::string name)
      : fd_(fd), size_(size), name_(std::move(name)) {}
  ~PositionedFileSource() override { ::close(fd_); }
  PositionedFileSource(const PositionedFileSource&) = delete;
  PositionedFileSource& operator=(const PositionedFileSource&) = delete;

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    char* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        ThrowOsError(errno, name_);
      }
      if (got == 0) break;  // the file ends here (or was cut short meanwhile)
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::string name_;
};

std::vector<std::uint8_t> ReadWhole(int fd, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(bytes.size() + (bytes.size() / 2) + 65536);
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno, name);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

// Takes ownership of `fd`: a source over it, or the error it gives.
std::unique_ptr<ByteSource> SourceOver(int fd, std::string_view name, bool owns) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    if (owns) ::close(fd);
    ThrowOsError(code, name);
  }
  if (S_ISDIR(info.st_mode)) {
    if (owns) ::close(fd);
    ThrowOsError(EISDIR, name);
  }
  if (S_ISREG(info.st_mode)) {
    const int own_fd = owns ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own_fd < 0) ThrowOsError(errno, name);
    return std::make_unique<PositionedFileSource>(own_fd, static_cast<std::uint64_t>(info.st_size),
                                                  std::string(name));
  }
  try {
    auto source = std::make_unique<OwnedBytesSource>(ReadWhole(fd, name));
    if (owns) ::close(fd);
    return source;
  } catch (...) {
    if (owns) ::close(fd);
    throw;
  }
}

std::optional<FileId> IdOf(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::unique_ptr<ByteSource> OpenInputFile(std::string_view path_view) {
  const std::string path(path_view);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowOsError(errno, path);
  return SourceOver(fd, path, true);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  return SourceOver(STDIN_FILENO, kStandardInputName, false);
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<FileId> FileIdOf(std::string_view path) {
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) return std::nullopt;
  return IdOf(info);
}

std::optional<FileId> FileIdOfStandardInput() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return IdOf(info);
}

}  // namespace tessark
