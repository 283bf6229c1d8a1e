#include "core/scale.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/srgb.h"
#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

struct SizeCase {
  PictureSize source;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  double aspect;
  PictureSize expected;
};

const SizeCase kSizes[] = {
    {{160, 160}, 80, {}, 2.0, {80, 40}},
    {{100, 50}, {}, 10, 2.0, {40, 10}},
    {{100, 50}, {}, 10, 1.0, {20, 10}},
    {{3, 1000}, 1, {}, 2.0, {1, 167}},  // 1000 / 6 = 166.7, rounded
    {{1000, 1}, 10, {}, 2.0, {10, 1}},  // 0.005 rows: at least one
    {{640, 480}, 33, 7, 2.0, {33, 7}},  // both given: as given
    {{7, 5}, {}, {}, 2.0, {7, 5}},      // nothing asked: unchanged
    {{0, 5}, 10, {}, 2.0, {0, 0}},      // no columns stays empty
    {{5, -3}, {}, 10, 2.0, {0, 0}},     // no rows stays empty
    {{10, 10}, 15, {}, 0.5, {15, 30}},  // upscaling
};

TEST(ScaledSize, FollowsTheProportionsAndTheAspect) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height);
    EXPECT_EQ(ScaledSize(c.source, {c.width, c.height, c.aspect}), c.expected);
  }
}

TEST(ScaledSize, RefusesASideBeyondTheLimit) {
  EXPECT_THROW(ScaledSize({1, 10}, {1'000'000, {}, 0.1}), std::range_error);
  EXPECT_THROW(ScaledSize({10, 1}, {{}, 1'000'000, 10.0}), std::range_error);
  EXPECT_NO_THROW(ScaledSize({1000, 1}, {kMaxScaledSide, {}, 1.0}));
  // Both sides allowed, but a terabyte of text in all.
  EXPECT_THROW(ScaledSize({5, 5}, {kMaxScaledSide, kMaxScaledSide, 2.0}), std::range_error);
  EXPECT_NO_THROW(ScaledSize({5, 5}, {32766, 32768, 2.0}));
  EXPECT_THROW(ScaledSize({5, 5}, {32767, 32768, 2.0}), std::range_error);
}

TEST(AreaAverageAxis, SharesOutPixelsByCoveredLength) {
  // Three pixels over two cells: the middle pixel is split in half.
  const AreaAverageRows::Axis axis{3, 2};
  EXPECT_EQ(axis.First(0), 0);
  EXPECT_EQ(axis.Last(0), 1);
  EXPECT_EQ(axis.First(1), 1);
  EXPECT_EQ(axis.Last(1), 2);
  EXPECT_EQ(axis.Weight(0, 0), 2U);
  EXPECT_EQ(axis.Weight(0, 1), 1U);
  EXPECT_EQ(axis.Weight(1, 1), 1U);
  EXPECT_EQ(axis.Weight(1, 2), 2U);
  // Every cell's weights add up to the number of pixels, whatever the ratio;
  // the cells cover the pixels in order, each pixel's start in CellOf.
  for (auto [pixels, cells] : {std::pair{7, 3}, {3, 7}, {1, 5}, {5, 1}, {1000, 999}}) {
    const AreaAverageRows::Axis a{static_cast<std::uint64_t>(pixels),
                                  static_cast<std::uint64_t>(cells)};
    EXPECT_EQ(a.First(0), 0);
    EXPECT_EQ(a.Last(cells - 1), pixels - 1);
    for (std::int32_t i = 0; i < cells; ++i) {
      std::uint64_t sum = 0;
      for (std::int32_t s = a.First(i); s <= a.Last(i); ++s) {
        EXPECT_GT(a.Weight(i, s), 0U) << pixels << "/" << cells << " cell " << i;
        sum += a.Weight(i, s);
      }
      EXPECT_EQ(sum, static_cast<std::uint64_t>(pixels)) << pixels << "/" << cells << " cell " << i;
      if (i > 0) {
        EXPECT_LE(a.First(i), a.Last(i - 1) + 1);
      }
    }
    for (std::int32_t s = 0; s < pixels; ++s) {
      const std::int32_t c = a.CellOf(s);
      EXPECT_LE(a.First(c), s);
      EXPECT_GE(a.Last(c), s);
    }
  }
}

// A source that counts how often each row is read.
class CountingRows final : public RowSource {
 public:
  explicit CountingRows(const MemoryRaster& raster)
      : raster_(raster), reads_(static_cast<std::size_t>(raster.height()), 0) {}
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    ++reads_[static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < width(); ++x) out[x] = raster_.pixel(x, y);
  }
  const std::vector<int>& reads() const { return reads_; }

 private:
  const MemoryRaster& raster_;
  std::vector<int> reads_;
};

std::vector<RgbColor> Scale(const MemoryRaster& picture, PictureSize size) {
  RasterRows rows(picture);
  AreaAverageRows scaled(rows, size);
  std::vector<RgbColor> out(static_cast<std::size_t>(size.width) *
                            static_cast<std::size_t>(size.height));
  for (std::int32_t y = 0; y < size.height; ++y) {
    scaled.ReadRow(y,
                   out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width));
  }
  return out;
}

TEST(AreaAverageRows, EachCellIsTheMeanInLinearLightOfWhatItCovers) {
  MemoryRaster square(2, 2);
  square.set_pixel(0, 0, {0, 0, 0});
  square.set_pixel(1, 0, {255, 255, 255});
  square.set_pixel(0, 1, {255, 0, 0});
  square.set_pixel(1, 1, {0, 0, 255});
  // Half the light of red and of blue is encoded 188, a quarter of green 137
  // (an average of the encoded values would give 128 and 64, far too dark).
  EXPECT_EQ(Scale(square, {1, 1}), (std::vector<RgbColor>{{188, 137, 188}}));

  MemoryRaster greys(3, 1);
  greys.set_pixel(0, 0, {0, 0, 0});
  greys.set_pixel(1, 0, {90, 90, 90});
  greys.set_pixel(2, 0, {180, 180, 180});
  // (2 * 0 + 90) / 3 and (90 + 2 * 180) / 3 in light: 52 and 157, not 30 and 150.
  EXPECT_EQ(Scale(greys, {2, 1}), (std::vector<RgbColor>{{52, 52, 52}, {157, 157, 157}}));

  MemoryRaster dot(1, 1, {10, 20, 30});
  EXPECT_EQ(Scale(dot, {3, 2}), std::vector<RgbColor>(6, RgbColor{10, 20, 30}));
}

TEST(AreaAverageRows, SameSizeGivesThePictureBack) {
  MemoryRaster picture(5, 4);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      picture.set_pixel(x, y,
                        {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 60),
                         static_cast<std::uint8_t>(x * y * 11)});
    }
  }
  const std::vector<RgbColor> out = Scale(picture, {5, 4});
  EXPECT_EQ(out, std::vector<RgbColor>(picture.row(0), picture.row(0) + 20));
}

TEST(AreaAverageRows, ReadsEverySourceRowOnceWhenReadInOrder) {
  const MemoryRaster picture(4, 7, {1, 2, 3});
  CountingRows rows(picture);
  AreaAverageRows scaled(rows, {2, 3});  // rows 2 and 4 are split between two cells
  std::vector<RgbColor> out(2);
  for (std::int32_t y = 0; y < 3; ++y) scaled.ReadRow(y, out.data());
  EXPECT_EQ(rows.reads(), std::vector<int>(7, 1));
  EXPECT_EQ(out[0], (RgbColor{1, 2, 3}));
}

// Each cell by its definition, pixel by pixel: every source pixel's linear
// colour weighted by the length it shares with the cell on each axis, the
// sum divided by the cell's whole weight and rounded.
std::vector<RgbColor> ScaleByDefinition(const MemoryRaster& picture, PictureSize size) {
  const AreaAverageRows::Axis columns{static_cast<std::uint64_t>(picture.width()),
                                      static_cast<std::uint64_t>(size.width)};
  const AreaAverageRows::Axis rows{static_cast<std::uint64_t>(picture.height()),
                                   static_cast<std::uint64_t>(size.height)};
  const std::uint64_t total =
      static_cast<std::uint64_t>(picture.width()) * static_cast<std::uint64_t>(picture.height());
  std::vector<RgbColor> out;
  for (std::int32_t y = 0; y < size.height; ++y) {
    for (std::int32_t x = 0; x < size.width; ++x) {
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::int32_t sy = rows.First(y); sy <= rows.Last(y); ++sy) {
        for (std::int32_t sx = columns.First(x); sx <= columns.Last(x); ++sx) {
          const std::uint64_t w = rows.Weight(y, sy) * columns.Weight(x, sx);
          const RgbColor c = picture.pixel(sx, sy);
          sum[0] += w * LinearOf(c.red);
          sum[1] += w * LinearOf(c.green);
          sum[2] += w * LinearOf(c.blue);
        }
      }
      auto mean = [&](std::uint64_t v) {
        return EncodedOf(static_cast<std::uint16_t>((v + total / 2) / total));
      };
      out.push_back({mean(sum[0]), mean(sum[1]), mean(sum[2])});
    }
  }
  return out;
}

// The scaler sums the pixels wholly inside a cell before weighting them:
// its cells are those of the definition exactly, byte for byte, whether
// cells hold many pixels or few, whole or split, shrinking or growing.
TEST(AreaAverageRows, GivesTheCellsOfTheDefinitionExactly) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245U + 12345U;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  const PictureSize sizes[] = {{1, 1},   {2, 1},    {5, 3},    {7, 2},     {13, 5},   {40, 9},
                               {99, 31}, {100, 37}, {200, 75}, {333, 120}, {401, 151}};
  for (const PictureSize source : {PictureSize{400, 150}, PictureSize{397, 149}}) {
    MemoryRaster picture(source.width, source.height);
    for (std::int32_t y = 0; y < source.height; ++y) {
      for (std::int32_t x = 0; x < source.width; ++x) {
        // Noise, with stretches of black and white: the largest sums.
        const std::uint8_t v = next();
        const RgbColor c = y % 17 < 4   ? RgbColor{255, 255, 255}
                           : y % 17 < 6 ? RgbColor{0, 0, 0}
                                        : RgbColor{v, next(), next()};
        picture.set_pixel(x, y, c);
      }
    }
    for (const PictureSize size : sizes) {
      EXPECT_EQ(Scale(picture, size), ScaleByDefinition(picture, size))
          << source.width << " x " << source.height << " to " << size.width << " x " << size.height;
    }
  }
}

// Source rows read in pieces of 8 or 16 pixels give the cells of rows read
// whole, shrinking and growing, at odd sizes and 1-pixel sides.
TEST(AreaAverageRows, TheCellsDoNotDependOnWhereSourceRowsAreCut) {
  for (auto [width, height] : {std::pair{1, 1}, {7, 3}, {9, 1}, {30, 5}, {41, 2}}) {
    MemoryRaster picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        picture.set_pixel(x, y,
                          {static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(x * x),
                           static_cast<std::uint8_t>(255 - y * 50)});
      }
    }
    RasterRows rows(picture);
    for (PictureSize size : {PictureSize{1, 1}, {3, 2}, {13, 1}, {40, 7}, {width, height}}) {
      const std::vector<RgbColor> whole = Scale(picture, size);
      for (std::int32_t piece : {8, 16}) {
        AreaAverageRows scaled(rows, size, piece);
        std::vector<RgbColor> out(static_cast<std::size_t>(size.width) *
                                  static_cast<std::size_t>(size.height));
        for (std::int32_t y = 0; y < size.height; ++y) {
          scaled.ReadRow(
              y, out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width));
        }
        EXPECT_EQ(out, whole) << width << " x " << height << " to " << size.width << " x "
                              << size.height << ", pieces of " << piece;
      }
    }
  }
}


// Every row of `rows`, in order or from the last back.
std::vector<RgbColor> ReadAll(RowSource& rows, bool backwards = false) {
  const auto width = static_cast<std::size_t>(rows.width());
  std::vector<RgbColor> out(width * static_cast<std::size_t>(rows.height()));
  for (std::int32_t i = 0; i < rows.height(); ++i) {
    const std::int32_t y = backwards ? rows.height() - 1 - i : i;
    rows.ReadRow(y, out.data() + static_cast<std::size_t>(y) * width);
  }
  return out;
}

// On several threads over stored rows, in every stored layout, with bands
// of one row of cells to many, source blocks of one row to many, and
// stretches of one band to the whole picture, the rows are one thread's,
// byte for byte: no seam between bands, blocks or stretches loses, repeats
// or shifts a row, also where a source row is shared by two cells, or by
// many (growing), and whatever the order the rows are read in.
TEST(AreaAverageRows, OnSeveralThreadsGivesOneThreadsRows) {
  struct Case {
    PictureSize source;
    PictureSize size;
  };
  const Case cases[] = {
      {{400, 150}, {100, 37}},  // whole rows of cells
      {{397, 149}, {13, 5}},    // source rows split between cells
      {{397, 149}, {40, 149}},  // a row of cells a source row
      {{50, 301}, {7, 300}},    // nearly so: one row shared in every few
      {{64, 32}, {100, 80}},    // growing: a source row for several cells
      {{123, 77}, {123, 19}},   // the width as it is
      {{1, 200}, {1, 9}},       // one column
  };
  for (const Case& c : cases) {
    const MemoryRaster raster = VariedPicture(c.source.width, c.source.height);
    TestRows plain(raster, Layout::kPixels);
    AreaAverageRows one(plain, c.size);
    const std::vector<RgbColor> expected = ReadAll(one);
    const std::size_t row_bytes = (3 * static_cast<std::size_t>(c.source.width) + 3) / 4 * 4;
    for (Layout layout : {Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
      for (std::size_t band : {std::size_t{1}, 3 * row_bytes, kPictureBlockBytes}) {
        for (std::size_t ahead : {std::size_t{1}, AreaAverageRows::kAheadBytes}) {
          for (bool backwards : {false, true}) {
            // The order matters not to how the rows are stored.
            if (backwards && layout != Layout::kBgrTopDown) continue;
            SCOPED_TRACE(testing::Message()
                         << c.source.width << "x" << c.source.height << " to " << c.size.width
                         << "x" << c.size.height << ", layout " << static_cast<int>(layout)
                         << ", band bytes " << band << ", ahead " << ahead << ", backwards "
                         << backwards);
            TestRows picture(raster, layout);
            AreaAverageRows scaled(picture, c.size);
            scaled.set_threads(3, band, ahead);
            EXPECT_EQ(ReadAll(scaled, backwards), expected);
            if (band == 1) {
              // A row of cells a band: on the threads, from the stored rows alone.
              EXPECT_GT(picture.stored_reads.load(), 0);
              EXPECT_EQ(picture.reads.load(), picture.stored_reads.load());
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessark
