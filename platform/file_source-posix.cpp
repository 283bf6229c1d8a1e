// Input files on POSIX: pread on a regular file; anything else is read as a
// stream, copied into an unnamed temporary file as far as it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/eintr.h"
#include "platform/file_source.h"
#include "platform/file_source_parts.h"
#include "platform/os_error.h"

namespace tessark {

std::size_t ReadSomeAt(int fd, std::uint64_t offset, void* out, std::size_t count,
                       std::string_view name) {
  const ssize_t got =
      RetryOnEintr([&] { return ::pread(fd, out, count, static_cast<off_t>(offset)); });
  if (got < 0) ThrowOsError("pread", errno, name);
  return static_cast<std::size_t>(got);
}

std::size_t ReadSomeNext(int fd, void* out, std::size_t count, std::string_view name) {
  const ssize_t got = RetryOnEintr([&] { return ::read(fd, out, count); });
  if (got < 0) ThrowOsError("read", errno, name);
  return static_cast<std::size_t>(got);
}

SystemFile OpenUnnamedTemporary(std::string_view name) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  UniqueFd file(RetryOnEintr(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600); }));
  // Where the file system has no unnamed files: a named one, unlinked at
  // once.
  if (!file && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string path = folder + "/.tessark-spool-XXXXXX";
    file.reset(::mkostemp(path.data(), O_CLOEXEC));
    if (file) ::unlink(path.c_str());
  }
  if (!file) ThrowOsError("open", errno, name);
  return file;
}

namespace {

constexpr const char kStandardInputName[] = "standard input";

// A source over `fd`. `owned` holds `fd` when it was opened for the source,
// and closes it on every path unless a source takes it over;
// standard input, which nobody owns, is read where it is, and a positioned
// source over it gets a duplicate of its descriptor and starts where its
// position is, as a pipe would be read from what is left of it (a shell's
// `{ head -c 100 >/dev/null; tessark -; } < file` reads past 100 bytes).
std::unique_ptr<ByteSource> SourceOver(int fd, UniqueFd owned, std::string_view name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) ThrowOsError("fstat", errno, name);
  if (S_ISDIR(info.st_mode)) ThrowOsError("open", EISDIR, name);
  if (S_ISREG(info.st_mode)) {
    std::uint64_t start = 0;
    if (!owned) {
      const off_t position = ::lseek(fd, 0, SEEK_CUR);
      if (position > 0) start = static_cast<std::uint64_t>(position);
      owned.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
      if (!owned) ThrowOsError("fcntl", errno, name);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return PositionedSource(std::move(owned), start < size ? size - start : 0, std::string(name),
                            start);
  }
  return StreamSource(fd, std::move(owned), std::string(name));
}

std::optional<FileId> IdOf(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::unique_ptr<ByteSource> OpenInputFile(std::string_view path_view) {
  const std::string path(path_view);
  const int fd = RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) ThrowOsError("open", errno, path);
  return SourceOver(fd, UniqueFd(fd), path);
}

std::unique_ptr<ByteSource> OpenStandardInput() {
  // Closed when the process started: the null device holds its number.
  if (StandardStreamWasClosed(STDIN_FILENO)) ThrowOsError("fstat", EBADF, kStandardInputName);
  return SourceOver(STDIN_FILENO, UniqueFd(), kStandardInputName);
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
