// Input files on POSIX: pread on a regular file, a whole read otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_source.h"
#include "platform/os_error.h"
#include "platform/scoped_handle.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

// A regular file read at offsets; owns its descriptor.
class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(UniqueFd fd, std::uint64_t size, std::string name)
      : fd_(std::move(fd)), size_(size), name_(std::move(name)) {}

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    char* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd_.get(), bytes + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        ThrowOsError("pread", errno, name_);
      }
      if (got == 0) break;  // the file ends here (or was cut short meanwhile)
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  UniqueFd fd_;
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
      ThrowOsError("read", errno, name);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

// A source over `fd`. `owned` holds `fd` when it was opened for the source,
// and closes it on every path unless a positioned source takes it over;
// standard input, which nobody owns, is read where it is, and a positioned
// source over it gets a duplicate of its descriptor.
std::unique_ptr<ByteSource> SourceOver(int fd, UniqueFd owned, std::string_view name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowOsError("fstat", errno, name);
  if (S_ISDIR(info.st_mode)) ThrowOsError("open", EISDIR, name);
  if (S_ISREG(info.st_mode)) {
    if (!owned) {
      owned.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
      if (!owned) ThrowOsError("fcntl", errno, name);
    }
    return std::make_unique<PositionedFileSource>(
        std::move(owned), static_cast<std::uint64_t>(info.st_size), std::string(name));
  }
  return std::make_unique<OwnedBytesSource>(ReadWhole(fd, name));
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
  if (fd < 0) ThrowOsError("open", errno, path);
  return SourceOver(fd, UniqueFd(fd), path);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  return SourceOver(STDIN_FILENO, UniqueFd(), kStandardInputName);
}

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
