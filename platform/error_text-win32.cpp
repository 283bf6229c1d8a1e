// The Win32 error codes the program tells apart: the cause each is sorted
// into and its plain words. The system's own texts follow the user's
// language; these match the POSIX build's words for the same failures.
#include <windows.h>

#include "platform/error_table.h"

namespace tessark {
namespace {

// A code missing here is generic.
constexpr ErrorEntry kErrors[] = {
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound, "no such file or directory"},
    {ERROR_INVALID_HANDLE, CFileException::fileNotFound, "bad file handle"},
    {ERROR_NO_MORE_FILES, CFileException::fileNotFound, nullptr},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath, "no such file or directory"},
    {ERROR_INVALID_DRIVE, CFileException::badPath, "no such file or directory"},
    {ERROR_BAD_NETPATH, CFileException::badPath, "no such file or directory"},
    {ERROR_BAD_NET_NAME, CFileException::badPath, nullptr},
    {ERROR_INVALID_NAME, CFileException::badPath, "invalid file name"},
    {ERROR_BAD_PATHNAME, CFileException::badPath, nullptr},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath, "file name too long"},
    {ERROR_DIRECTORY, CFileException::badPath, "is a directory"},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles, "too many open files"},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied, "permission denied"},
    {ERROR_INVALID_ACCESS, CFileException::accessDenied, nullptr},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied, "read-only file system"},
    {ERROR_NETWORK_ACCESS_DENIED, CFileException::accessDenied, nullptr},
    {ERROR_FILE_EXISTS, CFileException::accessDenied, "file exists"},
    {ERROR_CANNOT_MAKE, CFileException::accessDenied, nullptr},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied, "file exists"},
    {ERROR_BAD_FORMAT, CFileException::invalidFile, nullptr},
    {ERROR_NOT_DOS_DISK, CFileException::invalidFile, nullptr},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir, nullptr},
    {ERROR_NO_SPOOL_SPACE, CFileException::directoryFull, nullptr},
    {ERROR_SEEK, CFileException::badSeek, nullptr},
    {ERROR_NEGATIVE_SEEK, CFileException::badSeek, nullptr},
    {ERROR_SEEK_ON_DEVICE, CFileException::badSeek, nullptr},
    {ERROR_NOT_READY, CFileException::hardIO, "the device is not ready"},
    {ERROR_BAD_COMMAND, CFileException::hardIO, nullptr},
    {ERROR_CRC, CFileException::hardIO, "input/output error"},
    {ERROR_BAD_LENGTH, CFileException::hardIO, nullptr},
    {ERROR_SECTOR_NOT_FOUND, CFileException::hardIO, nullptr},
    {ERROR_WRITE_FAULT, CFileException::hardIO, "input/output error"},
    {ERROR_READ_FAULT, CFileException::hardIO, "input/output error"},
    {ERROR_GEN_FAILURE, CFileException::hardIO, nullptr},
    {ERROR_IO_DEVICE, CFileException::hardIO, nullptr},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation,
     "the file is in use by another program"},
    {ERROR_SHARING_BUFFER_EXCEEDED, CFileException::sharingViolation, nullptr},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation, "the file is locked by another program"},
    {ERROR_LOCK_FAILED, CFileException::lockViolation, nullptr},
    {ERROR_NOT_LOCKED, CFileException::lockViolation, nullptr},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull, "no space left on the device"},
    {ERROR_DISK_FULL, CFileException::diskFull, "no space left on the device"},
    {ERROR_HANDLE_EOF, CFileException::endOfFile, nullptr},
    {ERROR_NOT_SAME_DEVICE, CFileException::generic, "the file is on another device"},
    {ERROR_INVALID_PARAMETER, CFileException::generic, "invalid argument"},
    {ERROR_NOT_ENOUGH_MEMORY, CFileException::generic, "out of memory"},
    {ERROR_OUTOFMEMORY, CFileException::generic, "out of memory"},
    {ERROR_BROKEN_PIPE, CFileException::generic, "broken pipe"},
    {ERROR_NO_DATA, CFileException::generic, "broken pipe"},
};

}  // namespace

// The span views a constant array that lives as long as the program, so pointers to its entries
// stay valid. EntryOf searches from the front and takes the first match, so a code listed twice
// would use only its first entry. Cause and words are independent: ERROR_INVALID_HANDLE is sorted
// under fileNotFound yet reads "bad file handle", which is also what a failed WriteStandard
// reports for a missing stream. An entry with nullptr still supplies its cause, while its text
// falls back to the number: ERROR_SEEK, code 25, gives badSeek and "system error 25".
std::span<const ErrorEntry> SystemErrorTable() { return kErrors; }

}  // namespace tessark
