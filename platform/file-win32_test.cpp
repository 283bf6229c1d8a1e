/*
 * Checks how CauseFromOsError sorts Win32 error codes: one table pairs each code with its expected
 * cause, and a single loop compares them, with code 0 giving none.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/file.h"

namespace {

struct Sorted {
  DWORD code;
  CFileException::Cause cause;
};

// Every code the documented table names, and a few neighbours.
TEST(CauseFromOsError, SortsWin32Codes) {
  // Several codes can share a cause, as 2, 6 and 18 do with fileNotFound, while 1000 and 87 must
  // fall to generic.
  const Sorted cases[] = {
      {0, CFileException::none},
      {2, CFileException::fileNotFound},
      {6, CFileException::fileNotFound},
      {18, CFileException::fileNotFound},
      {3, CFileException::badPath},
      {123, CFileException::badPath},
      {4, CFileException::tooManyOpenFiles},
      {5, CFileException::accessDenied},
      {19, CFileException::accessDenied},
      {11, CFileException::invalidFile},
      {26, CFileException::invalidFile},
      {16, CFileException::removeCurrentDir},
      {62, CFileException::directoryFull},
      {25, CFileException::badSeek},
      {21, CFileException::hardIO},
      {23, CFileException::hardIO},
      {32, CFileException::sharingViolation},
      {33, CFileException::lockViolation},
      {39, CFileException::diskFull},
      {112, CFileException::diskFull},
      {38, CFileException::endOfFile},
      {1000, CFileException::generic},
      {87, CFileException::generic},
  };
  for (const Sorted& c : cases) {
    // The codes are unsigned here, but CauseFromOsError takes the signed type that serves errno
    // values too, hence the cast.
    EXPECT_EQ(CFileException::CauseFromOsError(static_cast<std::int32_t>(c.code)), c.cause)
        << c.code;
  }
}

}  // namespace
