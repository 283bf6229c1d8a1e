// Input files on POSIX: pread on a regular file; anything else is read as a
// stream, copied into an unnamed temporary file as far as it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/file_source.h"
#include "platform/scoped_handle.h"
#include "platform/spooled_source.h"

namespace tessark {
namespace {

constexpr const char kStandardInputName[] = "standard input";

[[noreturn]] void ThrowOsError(int code, std::string_view name) {
  throw CFileException(CFileException::CauseFromOsError(code), code, std::string(name));
}

// Up to `count` bytes at `offset`: fewer only where the file ends.
std::size_t ReadAtOffset(int fd, std::uint64_t offset, void* out, std::size_t count,
                         const std::string& name) {
  char* bytes = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno, name);
    }
    if (got == 0) break;  // the file ends here (or was cut short meanwhile)
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// A regular file read at offsets; owns its descriptor.
class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(UniqueFd fd, std::uint64_t size, std::string name)
      : fd_(std::move(fd)), size_(size), name_(std::move(name)) {}

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    return ReadAtOffset(fd_.get(), offset, out, count, name_);
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  std::string name_;
};

// A descriptor read front to back; closed at the end when `owned` holds it.
class DescriptorStream final : public ByteStream {
 public:
  DescriptorStream(int fd, UniqueFd owned, std::string name)
      : fd_(fd), owned_(std::move(owned)), name_(std::move(name)) {}
  std::size_t Read(void* out, std::size_t count) override {
    for (;;) {
      const ssize_t got = ::read(fd_, out, count);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) ThrowOsError(errno, name_);
    }
  }

 private:
  int fd_;
  UniqueFd owned_;
  std::string name_;
};

// The copy of a stream, in the temporary folder ($TMPDIR, else /tmp): an
// unnamed file where the file system has them, else one unlinked at once.
class UnnamedSpool final : public SpoolFile {
 public:
  explicit UnnamedSpool(std::string name) : name_(std::move(name)) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd;
    do {
      fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      std::string path = folder + "/.tessark-spool-XXXXXX";
      fd = ::mkostemp(path.data(), O_CLOEXEC);
      if (fd >= 0) ::unlink(path.c_str());
    }
    if (fd < 0) ThrowOsError(errno, name_);
    fd_.reset(fd);
  }

  void Append(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t stored = ::write(fd_.get(), bytes, size);
      if (stored < 0) {
        if (errno == EINTR) continue;
        ThrowOsError(errno, name_);
      }
      if (stored == 0) ThrowOsError(ENOSPC, name_);
      bytes += stored;
      size -= static_cast<std::size_t>(stored);
    }
  }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    return ReadAtOffset(fd_.get(), offset, out, count, name_);
  }

 private:
  UniqueFd fd_;
  std::string name_;
};

// Takes ownership of `fd` when `owns`: a source over it, or the error it
// gives.
std::unique_ptr<ByteSource> SourceOver(int fd, std::string_view name, bool owns) {
  UniqueFd owned(owns ? fd : -1);
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowOsError(errno, name);
  if (S_ISDIR(info.st_mode)) ThrowOsError(EISDIR, name);
  if (S_ISREG(info.st_mode)) {
    if (!owned) owned.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!owned) ThrowOsError(errno, name);
    return std::make_unique<PositionedFileSource>(
        std::move(owned), static_cast<std::uint64_t>(info.st_size), std::string(name));
  }
  // A pipe or the like is read once, front to back, only as far as the
  // reader asks: its first bytes from memory, the rest from a copy.
  std::string spool_name(name);
  return std::make_unique<SpooledSource>(
      std::make_unique<DescriptorStream>(fd, std::move(owned), std::string(name)),
      [spool_name] { return std::make_unique<UnnamedSpool>(spool_name); });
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
