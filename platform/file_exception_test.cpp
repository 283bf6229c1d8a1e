#include <gtest/gtest.h>

#include "platform/file.h"

namespace {

TEST(CFileException, CarriesItsValuesAndSaysThemInWords) {
  const CFileException e(CFileException::accessDenied, 5, "out/cat.txt");
  EXPECT_EQ(e.cause(), CFileException::accessDenied);
  EXPECT_EQ(e.os_error(), 5);
  EXPECT_EQ(e.file_name(), "out/cat.txt");
  EXPECT_STREQ(e.what(), "out/cat.txt: access was denied");
  EXPECT_STREQ(CFileException(CFileException::diskFull, -1, "").what(),
               "(unnamed file): the disk is full");
}

TEST(CFileException, CausesKeepTheirNumbers) {
  EXPECT_EQ(CFileException::none, 0);
  EXPECT_EQ(CFileException::generic, 1);
  EXPECT_EQ(CFileException::badPath, 3);
  EXPECT_EQ(CFileException::accessDenied, 5);
  EXPECT_EQ(CFileException::sharingViolation, 11);
  EXPECT_EQ(CFileException::diskFull, 13);
  EXPECT_EQ(CFileException::endOfFile, 14);
  EXPECT_EQ(CFileException::kCauseCount, 15);
}

}  // namespace
