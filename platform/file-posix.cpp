// CFile over POSIX open/write/close. A write may store fewer bytes than
// asked without any error (Linux stores at most about 2 GiB per call), so
// Write goes on until everything is stored, the system stores nothing more
// (diskFull), or it reports an error.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/file_calls.h"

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

// errno values sorted into causes:
//   ENOENT ENOTDIR ENAMETOOLONG ELOOP     badPath (a folder on the way is missing or not one)
//   EMFILE ENFILE                         tooManyOpenFiles
//   EACCES EPERM EROFS EISDIR EEXIST      accessDenied (denied, read-only, a directory in the way)
//   EBADF                                 invalidFile
//   ESPIPE                                badSeek
//   EIO ENXIO ENODEV                      hardIO
//   ETXTBSY EBUSY                         sharingViolation
//   ENOLCK EDEADLK                        lockViolation
//   ENOSPC EDQUOT EFBIG                   diskFull
//   anything else                         generic
CFileException::Cause CFileException::CauseFromOsError(std::int32_t code) noexcept {
  switch (code) {
    case 0:
      return none;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case ESPIPE:
      return badSeek;
    case EIO:
    case ENXIO:
    case ENODEV:
      return hardIO;
    case ETXTBSY:
    case EBUSY:
      return sharingViolation;
    case ENOLCK:
    case EDEADLK:
      return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default:
      return generic;
  }
}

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

[[noreturn]] void ThrowOsError(int code, const std::string& name) {
  throw CFileException(CFileException::CauseFromOsError(code), code, name);
}

}  // namespace

CFile::CFile(std::string_view path_view, unsigned flags) : handle_(-1) {
  const std::string path(path_view);
  recorded_name_ = ResolveName(path);

  int open_flags = (flags & modeWrite) ? O_WRONLY : O_RDONLY;
  if (flags & modeCreate) open_flags |= O_CREAT | O_TRUNC;
  open_flags |= O_CLOEXEC;

  int fd;
  do {
    fd = ActiveFileCalls().open(path.c_str(), open_flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int code = errno;
    recorded_name_.clear();
    ThrowOsError(code, path);
  }
  handle_ = fd;
  close_on_delete_ = true;
}

CFile::~CFile() {
  if (handle_ >= 0 && close_on_delete_) ActiveFileCalls().close(handle_);
}

void CFile::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t stored = ActiveFileCalls().write(handle_, bytes, size);
    if (stored < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno, recorded_name_);
    }
    if (stored == 0) throw CFileException(CFileException::diskFull, -1, recorded_name_);
    bytes += stored;
    size -= static_cast<std::size_t>(stored);
  }
}

void CFile::Close() {
  int result = 0;
  int code = 0;
  if (handle_ >= 0) {
    result = ActiveFileCalls().close(handle_);
    code = errno;
  }
  handle_ = -1;
  close_on_delete_ = false;
  recorded_name_.clear();
  // After close fails, even with EINTR, the descriptor is gone on Linux: it
  // must not be closed again.
  if (result != 0 && code != 0) ThrowOsError(code, "");
}
