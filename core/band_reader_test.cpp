/*
 * Compares the reader with a raster in memory, over three layouts, with and without bgr. Each row
 * is checked through Bgr() or Colors(), then again through Convert().
 */
#include "core/band_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

// A band of any layout hands out the picture's rows: as their stored
// blue-green-red bytes where asked for and so stored, else as colours.
TEST(BandReader, HandsOutEachRowOfTheBandAsBgrOrColours) {
  const MemoryRaster raster = VariedPicture(13, 9);
  for (Layout layout : {Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
    for (bool bgr : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "layout " << static_cast<int>(layout) << (bgr ? ", bgr" : ""));
      TestRows rows(raster, layout);
      BandReader reader(*rows.stored_rows(), rows.width(), 4, bgr);
      // Asking for bgr is not enough: rows stored as red-green-blue still come out as colours.
      EXPECT_EQ(reader.bgr(), bgr && layout != Layout::kStoredRgb);
      for (std::int32_t first : {0, 4, 8}) {
        // Nine rows in bands of four give counts 4, 4 and 1, so the last band is shorter than the
        // buffer allows.
        const std::int32_t count = std::min(4, rows.height() - first);
        reader.Read(first, count);
        for (std::int32_t y = first; y < first + count; ++y) {
          const RgbColor* want = raster.row(y);
          std::vector<RgbColor> got(13);
          if (reader.bgr()) {
            const std::uint8_t* p = reader.Bgr(y);
            // Blue is stored first, so p[2] is the red that RgbColor begins with.
            for (std::size_t x = 0; x < 13; ++x, p += 3) got[x] = {p[2], p[1], p[0]};
          } else {
            const RgbColor* colours = reader.Colors(y);
            got.assign(colours, colours + 13);
          }
          EXPECT_EQ(got, std::vector<RgbColor>(want, want + 13)) << "row " << y;
          std::vector<RgbColor> converted(13);
          // Convert() fills the caller's row and so works in both modes, whereas Colors() has no
          // row to fill when bgr() is true.
          reader.Convert(y, converted.data());
          EXPECT_EQ(converted, got) << "row " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessark
