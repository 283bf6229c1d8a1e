/*
 * Writes BMP bytes to a temporary file, runs CheckBitmapFile on it and compares the cause left
 * once the path and fixed wording are cut from the error. A missing file must end in the same kind
 * of error as a damaged one.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/bitmap_raster.h"
#include "input/pixel_limit.h"
#include "testing/bmp_fixture.h"
#include "testing/fixtures-win32.h"

namespace tessark {
namespace {

// The error that CheckBitmapFile throws for `bytes`, or "" when it passes.
std::string CheckError(const std::vector<std::uint8_t>& bytes) {
  const test_support::TempFile file("check.bmp", bytes);
  try {
    CheckBitmapFile(file.path());
  } catch (const BitmapLoadError& e) {
    EXPECT_EQ(e.step(), BitmapLoadStep::kDecode);
    EXPECT_EQ(e.path(), file.path());
    EXPECT_EQ(e.ReportSubject(), file.path());
    const std::string text = e.what();
    const std::string prefix = file.path() + ": the file is not a sound bitmap: ";
    // rfind from position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind(prefix, 0), 0U) << text;
    return text.substr(prefix.size());
  }
  return "";
}

TEST(CheckBitmapFile, PassesWhatTheDecoderReadsAndNamesTheCauseOfWhatItRefuses) {
  std::vector<RgbColor> palette = {{1, 2, 3}, {4, 5, 6}};
  const std::vector<std::uint8_t> good = WritePal8(3, 2, palette, {0, 1, 0, 1, 0, 1});
  EXPECT_EQ(CheckError(good), "");
  EXPECT_EQ(CheckError(CutBmp(good, 17)), "header cut short: 17 of 18 bytes");
  // Rows of 3 one-byte pixels are padded to 4 and stored bottom-up, so the cut leaves one byte of
  // the top row, row 0.
  EXPECT_EQ(CheckError(CutBmp(good, good.size() - 3)), "truncated pixel data at row 0");

  BmpRecipe rle;
  rle.width = 1 << 15;
  rle.height = 1 << 15;
  rle.bits_per_pixel = 8;
  rle.compression = bmp_compression::kRle8;
  rle.palette = palette;
  // The stream holds one run of two pixels, while the header claims 32768 x 32768, or 1073741824:
  // the claimed size alone brings the refusal.
  rle.pixel_data = RleStream(8).Run(2, 1).EndOfBitmap().bytes();
  EXPECT_EQ(CheckError(WriteBmp(rle)), "compressed picture too large: 32768 x 32768 is more than " +
                                           std::to_string(kDefaultMaxPixels) +
                                           " pixels (--max-pixels N lifts the bound)");
}

TEST(CheckBitmapFile, AFileThatCannotBeOpenedGetsTheBitmapError) {
  try {
    CheckBitmapFile("C:\\no such folder\\no such file.bmp");
    ADD_FAILURE() << "a missing file passed";
  } catch (const BitmapLoadError& e) {
    EXPECT_EQ(e.step(), BitmapLoadStep::kDecode);
    // The file error from the failed open is turned into a BitmapLoadError, so the user gets the
    // unreadable-bitmap text.
    EXPECT_EQ(e.ReportTextId(), static_cast<unsigned>(IDS_LAYER_BITMAP_UNREADABLE));
  }
}

}  // namespace
}  // namespace tessark
