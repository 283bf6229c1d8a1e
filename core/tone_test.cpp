/*
 * Checks the tone table by itself, then the rows that apply it. The table tests build small
 * pictures whose brightness spread is known and compare single entries with values worked out by
 * hand. The row tests mostly use made-up tables, so that they do not depend on how a table is
 * computed, and compare whole rows, partial rows and stored rows with one another.
 */
#include "core/tone.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

// The table is returned by value and keeps no tie to the rows, which end with this call.
ToneTable Table(const MemoryRaster& picture, ToneRequest request) {
  RasterRows rows(picture);
  return MakeToneTable(rows, request);
}

TEST(ToneTable, GammaLiftsOrLowersTheMidtonesAndKeepsTheEnds) {
  const MemoryRaster picture(1, 1);
  // Without normalize the picture is never read, so a single pixel will do; the default request
  // must give the identity.
  const ToneTable identity = Table(picture, {});
  for (int v = 0; v < 256; ++v) EXPECT_EQ(identity[static_cast<std::size_t>(v)], v);
  const ToneTable lighter = Table(picture, {false, 2.0});
  EXPECT_EQ(lighter[0], 0);
  EXPECT_EQ(lighter[64], 128);  // sqrt(64 / 255) * 255 = 127.7
  EXPECT_EQ(lighter[255], 255);
  const ToneTable darker = Table(picture, {false, 0.5});
  EXPECT_EQ(darker[128], 64);  // (128 / 255)^2 * 255 = 64.3
  EXPECT_EQ(darker[255], 255);
}

TEST(ToneTable, NormalizeStretchesTheRangeLeavingOutAFewOutliers) {
  // 1000 pixels from brightness 100 to 150, and three outliers at each end,
  // fewer than the 0.5% (five pixels) that may clip.
  MemoryRaster picture(1006, 1);
  for (std::int32_t x = 0; x < 1000; ++x) {
    // Integer division spreads the values evenly: x = 0 gives 100, x = 999 gives 100 + 50 = 150,
    // with 19 or 20 pixels on each value.
    const auto v = static_cast<std::uint8_t>(100 + x * 51 / 1000);
    picture.set_pixel(x, 0, {v, v, v});
  }
  for (std::int32_t x = 1000; x < 1003; ++x) picture.set_pixel(x, 0, {0, 0, 0});
  for (std::int32_t x = 1003; x < 1006; ++x) picture.set_pixel(x, 0, {255, 255, 255});
  // The limit is 1006 * 0.005, cut to 5. The three outliers stay within it, but the first value of
  // the main range exceeds it, so the range found is 100..150.
  const ToneTable table = Table(picture, {true, 1.0});
  EXPECT_EQ(table[100], 0);
  EXPECT_EQ(table[125], 128);  // the middle of 100..150: 127.5
  EXPECT_EQ(table[150], 255);
  // Values outside the range are clamped, not wrapped around.
  EXPECT_EQ(table[20], 0);
  EXPECT_EQ(table[200], 255);
}

TEST(ToneTable, NormalizeLeavesAPictureOfOneBrightnessAlone) {
  // Both ends of the range land on 90, and the table falls back to the identity.
  const MemoryRaster grey(4, 4, {90, 90, 90});
  const ToneTable table = Table(grey, {true, 1.0});
  for (int v = 0; v < 256; ++v) EXPECT_EQ(table[static_cast<std::size_t>(v)], v);
  // With no pixels to count, the full range is used.
  const MemoryRaster empty(0, 0);
  EXPECT_EQ(Table(empty, {true, 1.0})[77], 77);
}

TEST(ToneRows, AppliesTheTableToEveryChannel) {
  const MemoryRaster picture(2, 1, {10, 20, 30});
  ToneTable table{};
  // An inverting table changes each channel visibly: 10, 20, 30 become 245, 235, 225.
  for (std::size_t v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(255 - v);
  RasterRows rows(picture);
  ToneRows toned(rows, table);
  RgbColor out[2];
  toned.ReadRow(0, out);
  EXPECT_EQ(out[0], (RgbColor{245, 235, 225}));
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(toned.width(), 2);
  EXPECT_EQ(toned.height(), 1);
}

TEST(ToneRows, ReadsAPartOfARowAsThatPartOfTheWholeRow) {
  MemoryRaster picture(21, 2);
  for (std::int32_t x = 0; x < 21; ++x) {
    // A different value in each column, up to 240, so that a part read from the wrong offset
    // cannot match.
    const auto v = static_cast<std::uint8_t>(x * 12);
    picture.set_pixel(x, 1, {v, static_cast<std::uint8_t>(255 - v), 7});
  }
  RasterRows rows(picture);
  ToneRows toned(rows, MakeToneTable(rows, {true, 1.5}));
  std::vector<RgbColor> whole(21), part(13);
  toned.ReadRow(1, whole.data());
  // Columns 8 to 20, up to the end of the row.
  toned.ReadRowPart(1, 8, 13, part.data());
  EXPECT_EQ(part, std::vector<RgbColor>(whole.begin() + 8, whole.end()));
}

// Over a source with stored rows, the toned rows are stored rows too, each
// converted as the source converts it and then through the table, so that
// the writers' threads read what ReadRow gives; over one without, none.
TEST(ToneRows, PassesStoredRowsOnThroughTheTable) {
  const MemoryRaster picture = VariedPicture(11, 6);
  ToneTable table{};
  // Applying this table twice or not at all would show: 200 becomes 160, and a second pass would
  // make it 140.
  for (std::size_t v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v / 2 + 60);
  for (Layout layout : {Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
    SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout));
    TestRows rows(picture, layout);
    ToneRows toned(rows, table);
    const StoredRows* stored = toned.stored_rows();
    ASSERT_NE(stored, nullptr);
    // The stored bytes have not been through the table, so they must not be offered for use as
    // they are.
    EXPECT_FALSE(stored->AsBgr());
    ASSERT_EQ(stored->RowBytes(), rows.stored_rows()->RowBytes());
    std::vector<std::uint8_t> band(static_cast<std::size_t>(6 * stored->RowBytes()));
    const StoredRows::Block block = stored->ReadRows(0, 6, band.data());
    std::vector<RgbColor> converted(11), read(11);
    for (std::int32_t y = 0; y < 6; ++y) {
      // Rows are located by the block's first row and stride, not by the start of the band,
      // because the layouts order rows differently.
      stored->ConvertRow(y, block.first_row + y * block.stride, converted.data());
      toned.ReadRow(y, read.data());
      EXPECT_EQ(converted, read) << "row " << y;
      // Checked against the picture itself too, as the two routes could agree and both be wrong.
      EXPECT_EQ(read[3], (RgbColor{table[picture.row(y)[3].red], table[picture.row(y)[3].green],
                                   table[picture.row(y)[3].blue]}));
    }
  }
  TestRows colours_only(picture, Layout::kPixels);
  EXPECT_EQ(ToneRows(colours_only, table).stored_rows(), nullptr);
}

}  // namespace
}  // namespace tessark
