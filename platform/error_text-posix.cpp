#include <cerrno>

#include "platform/error_text.h"

namespace tessark {

std::string SystemErrorText(std::int32_t code) {
  struct Entry {
    int code;
    const char* text;
  };
  // Our own words rather than strerror's, whose texts vary with the locale
  // and the C library.
  static constexpr Entry kTexts[] = {
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {ENOENT, "no such file or directory"},
      {ENOTDIR, "a folder on the path is not a folder"},
      {EISDIR, "is a directory"},
      {EROFS, "read-only file system"},
      {ENOSPC, "no space left on the device"},
      {EDQUOT, "disk quota exceeded"},
      {EFBIG, "file too large"},
      {ENAMETOOLONG, "file name too long"},
      {ELOOP, "too many levels of symbolic links"},
      {EMFILE, "too many open files"},
      {ENFILE, "too many open files"},
      {EIO, "input/output error"},
      {ENXIO, "no such device"},
      {ENODEV, "no such device"},
      {ETXTBSY, "the file is busy"},
      {EBUSY, "the file is busy"},
      {EEXIST, "file exists"},
      {EXDEV, "the file is on another device"},
      {EINVAL, "invalid argument"},
      {ENOMEM, "out of memory"},
      {EPIPE, "broken pipe"},
      {EBADF, "bad file descriptor"},
  };
  for (const Entry& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  return "system error " + std::to_string(code);
}

}  // namespace tessark
