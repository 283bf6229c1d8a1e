#include <gtest/gtest.h>

#include "platform/file.h"

namespace {

TEST(CFileException, CarriesItsValuesAndSaysThemInWords) {
  const CFileException e(CFileException::accessDenied, 5, "out/cat.txt", "open");
  EXPECT_EQ(e.cause(), CFileException::accessDenied);
  EXPECT_EQ(e.os_error(), 5);
  EXPECT_EQ(e.file_name(), "out/cat.txt");
  EXPECT_STREQ(e.operation(), "open");
  // The failed call is for debugging: the words leave it out.
  EXPECT_STREQ(e.what(), "out/cat.txt: access was denied");
  const CFileException unnamed(CFileException::diskFull, -1, "");
  EXPECT_STREQ(unnamed.what(), "(unnamed file): the disk is full");
  EXPECT_STREQ(unnamed.operation(), "");
}

// The words are found by the cause's number: a text out of step with the
// causes would describe every failure after it as the next one.
TEST(CFileException, EveryCauseHasItsOwnWords) {
  struct Case {
    int cause;
    const char* words;
  };
  const Case cases[] = {
      {CFileException::none, "no error"},
      {CFileException::generic, "unspecified error"},
      {CFileException::fileNotFound, "file not found"},
      {CFileException::badPath, "all or part of the path is invalid"},
      {CFileException::tooManyOpenFiles, "too many open files"},
      {CFileException::accessDenied, "access was denied"},
      {CFileException::invalidFile, "invalid file handle"},
      {CFileException::removeCurrentDir, "the current directory cannot be removed"},
      {CFileException::directoryFull, "the directory is full"},
      {CFileException::badSeek, "positioning in the file failed"},
      {CFileException::hardIO, "hardware input/output error"},
      {CFileException::sharingViolation, "sharing violation"},
      {CFileException::lockViolation, "locking violation"},
      {CFileException::diskFull, "the disk is full"},
      {CFileException::endOfFile, "the end of the file was reached"},
      // Numbers that are no cause read as the generic one.
      {-1, "unspecified error"},
      {CFileException::kCauseCount, "unspecified error"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CFileException::Describe(static_cast<CFileException::Cause>(c.cause)), c.words)
        << c.cause;
  }
}

}  // namespace
