// The errno values the program tells apart: the cause each is sorted into
// and its plain words. Our own words rather than strerror's, whose texts
// vary with the locale and the C library; they match the Windows build's
// words for the same failures.
#include <cerrno>

#include "platform/error_table.h"

namespace tessark {
namespace {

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

}  // namespace

std::span<const ErrorEntry> SystemErrorTable() { return kErrors; }

}  // namespace tessark
