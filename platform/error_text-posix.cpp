// The errno values the program tells apart: the cause each is sorted into
// and its plain words. Our own words rather than strerror's, whose texts
// vary with the locale and the C library; they match the Windows build's
// words for the same failures.
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/error_text.h"
#include "platform/file.h"

namespace tessark {
namespace {

struct ErrorEntry {
  int code;
  CFileException::Cause cause;
  const char* text;  // nullptr: "system error N"
};

// badPath: a folder on the way is missing or not one; accessDenied: denied,
// read-only, or a directory in the way. A code missing here is generic.
constexpr ErrorEntry kErrors[] = {
    {ENOENT, CFileException::badPath, "no such file or directory"},
    {ENOTDIR, CFileException::badPath, "a folder on the path is not a folder"},
    {ENAMETOOLONG, CFileException::badPath, "file name too long"},
    {ELOOP, CFileException::badPath, "too many levels of symbolic links"},
    {EMFILE, CFileException::tooManyOpenFiles, "too many open files"},
    {ENFILE, CFileException::tooManyOpenFiles, "too many open files"},
    {EACCES, CFileException::accessDenied, "permission denied"},
    {EPERM, CFileException::accessDenied, "permission denied"},
    {EROFS, CFileException::accessDenied, "read-only file system"},
    {EISDIR, CFileException::accessDenied, "is a directory"},
    {EEXIST, CFileException::accessDenied, "file exists"},
    {EBADF, CFileException::invalidFile, "bad file descriptor"},
    {ESPIPE, CFileException::badSeek, nullptr},
    {EIO, CFileException::hardIO, "input/output error"},
    {ENXIO, CFileException::hardIO, "no such device"},
    {ENODEV, CFileException::hardIO, "no such device"},
    {ETXTBSY, CFileException::sharingViolation, "the file is busy"},
    {EBUSY, CFileException::sharingViolation, "the file is busy"},
    {ENOLCK, CFileException::lockViolation, nullptr},
    {EDEADLK, CFileException::lockViolation, nullptr},
    {ENOSPC, CFileException::diskFull, "no space left on the device"},
    {EDQUOT, CFileException::diskFull, "disk quota exceeded"},
    {EFBIG, CFileException::diskFull, "file too large"},
    {EXDEV, CFileException::generic, "the file is on another device"},
    {EINVAL, CFileException::generic, "invalid argument"},
    {ENOMEM, CFileException::generic, "out of memory"},
    {EPIPE, CFileException::generic, "broken pipe"},
};

const ErrorEntry* EntryOf(std::int32_t code) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string SystemErrorText(std::int32_t code) {
  const ErrorEntry* entry = EntryOf(code);
  if (entry != nullptr && entry->text != nullptr) return entry->text;
  return "system error " + std::to_string(code);
}

}  // namespace tessark

CFileException::Cause CFileException::CauseFromOsError(std::int32_t code) noexcept {
  if (code == 0) return none;
  const tessark::ErrorEntry* entry = tessark::EntryOf(code);
  return entry != nullptr ? entry->cause : generic;
}
