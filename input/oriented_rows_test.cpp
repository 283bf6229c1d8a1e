// Each EXIF orientation turns a 3 x 2 picture upright.
#include "input/oriented_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/stored_rows.h"
#include "testing/memory_raster.h"

namespace tessark {
namespace {

// Pixels a b c over d e f, told apart by their red channel.
class Letters final : public RowSource {
 public:
  std::int32_t width() const override { return 3; }
  std::int32_t height() const override { return 2; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    for (std::int32_t x = 0; x < 3; ++x)
      out[x] = {static_cast<std::uint8_t>('a' + y * 3 + x), 0, 0};
  }
};

// Takes the size from the turned rows, not from Letters, so orientations 5 to 8 give three rows of
// two; the slash after each row makes that shape part of the text.
std::string Shown(int orientation) {
  const std::unique_ptr<RowSource> rows = OrientRows(std::make_unique<Letters>(), orientation);
  std::string text;
  std::vector<RgbColor> row(static_cast<std::size_t>(rows->width()));
  for (std::int32_t y = 0; y < rows->height(); ++y) {
    rows->ReadRow(y, row.data());
    for (const RgbColor& c : row) text += static_cast<char>(c.red);
    text += '/';
  }
  return text;
}

TEST(OrientRows, EachOrientation) {
  EXPECT_EQ(Shown(1), "abc/def/");
  EXPECT_EQ(Shown(2), "cba/fed/");
  EXPECT_EQ(Shown(3), "fed/cba/");
  EXPECT_EQ(Shown(4), "def/abc/");
  EXPECT_EQ(Shown(5), "ad/be/cf/");
  // Shown row 0 is stored column 0 read from the bottom up: (0, 1) is d, then (0, 0) is a.
  EXPECT_EQ(Shown(6), "da/eb/fc/");
  EXPECT_EQ(Shown(7), "fc/eb/da/");
  EXPECT_EQ(Shown(8), "cf/be/ad/");
  // Numbers outside 1 to 8 hand back the source as it is, with no turn and no error.
  EXPECT_EQ(Shown(0), "abc/def/");
  EXPECT_EQ(Shown(9), "abc/def/");
}

// A picture of varied colours as rows, read by ReadRow only; reading row
// `fail_at` throws until `fail_times` reads of it have failed.
class PictureRows final : public RowSource {
 public:
  PictureRows(std::int32_t width, std::int32_t height) : picture_(width, height) {
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        // The casts wrap past 255: red at x 36, y 22 is 1066, kept as 42.
        picture_.set_pixel(x, y,
                           {static_cast<std::uint8_t>(x * 29 + y), static_cast<std::uint8_t>(y * 7),
                            static_cast<std::uint8_t>(x ^ y)});
      }
    }
  }
  std::int32_t width() const override { return picture_.width(); }
  std::int32_t height() const override { return picture_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    // The count drops before the throw, so once it reaches 0 the same row reads normally and a
    // second load can succeed.
    if (y == fail_at && fail_times > 0) {
      --fail_times;
      throw std::runtime_error("unreadable row");
    }
    std::copy(picture_.row(y), picture_.row(y) + width(), out);
  }
  std::int32_t fail_at = -1;
  int fail_times = 0;

 private:
  MemoryRaster picture_;
};

std::vector<RgbColor> ReadOnOneThread(RowSource& rows) {
  std::vector<RgbColor> all(static_cast<std::size_t>(rows.width()) *
                            static_cast<std::size_t>(rows.height()));
  for (std::int32_t y = 0; y < rows.height(); ++y) {
    rows.ReadRow(y,
                 all.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.width()));
  }
  return all;
}

// Once its first row has loaded it, a turned picture is stored rows that
// four threads read at once, each its own bands, with the rows one thread
// reads by ReadRow.
TEST(OrientRows, ATurnedPictureReadFromSeveralThreadsGivesTheRowsOfOneThread) {
  for (int orientation = 3; orientation <= 8; ++orientation) {
    SCOPED_TRACE(testing::Message() << "orientation " << orientation);
    const std::unique_ptr<RowSource> one =
        OrientRows(std::make_unique<PictureRows>(37, 23), orientation);
    const std::vector<RgbColor> expected = ReadOnOneThread(*one);

    // A fresh object, since `one` has already loaded its picture and could not show the state
    // before the first read.
    const std::unique_ptr<RowSource> turned =
        OrientRows(std::make_unique<PictureRows>(37, 23), orientation);
    EXPECT_EQ(turned->stored_rows(), nullptr) << "not held before the first read";
    std::vector<RgbColor> first(static_cast<std::size_t>(turned->width()));
    // Load takes no lock, so it has to finish here, before any of the threads starts.
    turned->ReadRow(0, first.data());
    const StoredRows* stored = turned->stored_rows();
    ASSERT_NE(stored, nullptr);
    const auto width = static_cast<std::size_t>(turned->width());
    const std::int32_t height = turned->height();
    std::vector<RgbColor> got(expected.size());
    std::vector<std::thread> threads;
    for (std::int32_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        // One buffer a thread, as ReadRows writes into it: three rows of three bytes a pixel, 333
        // bytes at a width of 37.
        std::vector<std::uint8_t> band(static_cast<std::size_t>(3 * stored->RowBytes()));
        // Each thread takes every fourth band of three rows: thread 1 has rows 3 to 5, then 15 to
        // 17. No two write the same part of `got`, so it needs no lock.
        for (std::int32_t y = t * 3; y < height; y += 12) {
          // The last band may be short: with 23 rows, thread 3 comes to row 21 and has two left.
          const std::int32_t n = std::min(3, height - y);
          const StoredRows::Block block = stored->ReadRows(y, n, band.data());
          for (std::int32_t i = 0; i < n; ++i) {
            stored->ConvertRow(y + i, block.first_row + i * block.stride,
                               got.data() + static_cast<std::size_t>(y + i) * width);
          }
        }
      });
    }
    // The threads use this iteration's locals by reference, so they must end before `got` is
    // compared and before the locals go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(stored->AsBgr());
    EXPECT_EQ(got, expected);
  }
}

// A load that fails throws the source's error and holds nothing: no stored
// rows, and the next read loads the picture afresh.
TEST(OrientRows, AFailedLoadLeavesNothingLoaded) {
  auto source = std::make_unique<PictureRows>(5, 4);
  // Two rows have been read by the time row 2 fails, so there is a partly filled picture to drop.
  source->fail_at = 2;
  source->fail_times = 1;
  const std::unique_ptr<RowSource> turned = OrientRows(std::move(source), 6);
  std::vector<RgbColor> row(static_cast<std::size_t>(turned->width()));
  try {
    turned->ReadRow(0, row.data());
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unreadable row");
  }
  EXPECT_EQ(turned->stored_rows(), nullptr);
  const std::unique_ptr<RowSource> whole = OrientRows(std::make_unique<PictureRows>(5, 4), 6);
  // fail_times is 0 by now, so this load gets past row 2; the match with a source that never
  // failed shows that nothing of the broken load remains.
  EXPECT_EQ(ReadOnOneThread(*turned), ReadOnOneThread(*whole));
  EXPECT_NE(turned->stored_rows(), nullptr);
}

}  // namespace
}  // namespace tessark
