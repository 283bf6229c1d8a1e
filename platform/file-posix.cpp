// CFile over POSIX open/write/close. A write may store fewer bytes than
// asked without any error (Linux stores at most about 2 GiB per call), so
// Write goes on until everything is stored (write_all.h).
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/eintr.h"
#include "platform/file.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int SystemPreallocate(int fd, off_t size) {
#ifdef __linux__
  return ::fallocate(fd, 0, 0, size);
#else
  (void)fd;
  (void)size;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

}  // namespace

FileCalls& ActiveFileCalls() {
  static FileCalls calls = SystemFileCalls();
  return calls;
}

const FileCalls& SystemFileCalls() {
  static const FileCalls calls = {&SystemOpen, &::write,  &::close,
                                  &::getcwd,   &::pwrite, &SystemPreallocate};
  return calls;
}

}  // namespace tessark

using tessark::ActiveFileCalls;

namespace {

// The absolute form of the path: itself when absolute, else the working
// folder joined with it. Symbolic links are kept as written; when the
// working folder cannot be read, the path as given.
std::string ResolveName(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[PATH_MAX];
  if (ActiveFileCalls().getcwd(buffer, sizeof buffer) == nullptr) return path;
  std::string name(buffer);
  if (name.empty() || name.back() != '/') name += '/';
  return name + path;
}

}  // namespace

CFile::CFile(std::string_view path_view, unsigned flags) {
  const std::string path(path_view);
  recorded_name_ = ResolveName(path);

  int open_flags = (flags & modeWrite) ? O_WRONLY : O_RDONLY;
  if (flags & modeCreate) open_flags |= O_CREAT | O_TRUNC;
  open_flags |= O_CLOEXEC;

  const int fd =
      tessark::RetryOnEintr([&] { return ActiveFileCalls().open(path.c_str(), open_flags, 0666); });
  if (fd < 0) {
    const int code = errno;
    recorded_name_.clear();
    tessark::ThrowOsError("open", code, path);
  }
  handle_.reset(fd);
}

void CFile::Write(const void* data, std::size_t size) {
  tessark::WriteAll(handle_.get(), data, size, recorded_name_, -1, ActiveFileCalls().write);
}

void CFile::Close() {
  recorded_name_.clear();
  const bool closed = handle_.Close();
  const int code = errno;
  // After close fails, even with EINTR, the descriptor is gone on Linux: it
  // must not be closed again, and the owner has already let go of it.
  if (!closed && code != 0) tessark::ThrowOsError("close", code, "");
}

namespace tessark {

bool CFileHandleTraits::Close(int fd) noexcept { return ActiveFileCalls().close(fd) == 0; }

}  // namespace tessark
