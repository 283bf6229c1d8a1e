/*
 * Runs a table of errno values through CauseFromOsError and compares each result with the expected
 * cause; code 0 must give none, and EINVAL falls to generic.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file.h"

namespace {

struct Sorted {
  int code;
  CFileException::Cause cause;
};

TEST(CauseFromOsError, SortsErrnoValues) {
  // ENOENT is badPath here, not fileNotFound, and ENOSPC, EDQUOT and EFBIG share diskFull.
  const Sorted cases[] = {
      {0, CFileException::none},
      {ENOENT, CFileException::badPath},
      {ENOTDIR, CFileException::badPath},
      {ENAMETOOLONG, CFileException::badPath},
      {EMFILE, CFileException::tooManyOpenFiles},
      {ENFILE, CFileException::tooManyOpenFiles},
      {EACCES, CFileException::accessDenied},
      {EPERM, CFileException::accessDenied},
      {EROFS, CFileException::accessDenied},
      {EISDIR, CFileException::accessDenied},
      {EBADF, CFileException::invalidFile},
      {ESPIPE, CFileException::badSeek},
      {EIO, CFileException::hardIO},
      {ETXTBSY, CFileException::sharingViolation},
      {ENOLCK, CFileException::lockViolation},
      {ENOSPC, CFileException::diskFull},
      {EDQUOT, CFileException::diskFull},
      {EFBIG, CFileException::diskFull},
      {EINVAL, CFileException::generic},
  };
  for (const Sorted& c : cases) {
    // A mismatch does not stop the loop, and the printed errno tells which row failed.
    EXPECT_EQ(CFileException::CauseFromOsError(c.code), c.cause) << c.code;
  }
}

}  // namespace
