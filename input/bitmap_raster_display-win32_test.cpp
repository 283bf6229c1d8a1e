// LoadBitmapRaster on the real system (under Wine on a true-colour display):
// small BMP files written by the test itself, read back through a window's
// DC, and the handles gone after Release.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/bitmap_raster.h"
#include "testing/memory_raster.h"
#include "core/render.h"
#include "testing/bmp_fixture.h"
#include "testing/fake_gdi-win32.h"
#include "testing/fixtures-win32.h"

namespace tessark {
namespace {

// A 24-bit file with a 40-byte header, stored bottom-up (the usual layout):
// `rows` is the picture, top row first.
std::vector<std::uint8_t> Bmp24(const std::vector<std::vector<RgbColor>>& rows) {
  MemoryRaster picture(static_cast<std::int32_t>(rows[0].size()),
                       static_cast<std::int32_t>(rows.size()));
  for (std::int32_t y = 0; y < picture.height(); ++y) {
    for (std::int32_t x = 0; x < picture.width(); ++x) {
      picture.set_pixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
  }
  return WriteBmp24(picture);
}

class BitmapRasterOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_, nullptr) << GetLastError();
    bits_per_pixel_ = test_window_.DisplayBits();
  }

  // Exact colours need a display of 24 bits or more; with fewer the system
  // maps the file's colours to the display's.
  bool TrueColour() const { return bits_per_pixel_ >= 24; }

  test_support::GdiWatch watched_;
  test_support::ScopedGdiWatch scoped_{watched_};
  test_support::TestWindow test_window_;
  HWND window_ = test_window_.handle();
  int bits_per_pixel_ = 0;
};

TEST_F(BitmapRasterOnDisplay, OneByOneBitmapMakesOneGetPixel) {
  const test_support::TempFile file("1x1.bmp", Bmp24({{{255, 255, 255}}}));
  BitmapRaster raster = LoadBitmapRaster(file.path(), window_);
  EXPECT_EQ(raster.width(), 1);
  EXPECT_EQ(raster.height(), 1);
  EXPECT_EQ(RenderCharPicture(raster), " \r\n");
  EXPECT_EQ(watched_.pixel_reads, 1);
  raster.Release();
}

// Bottom-up storage, row 0 the top row; widths that give each of the row
// paddings 0 to 3; colours whose channels differ, so a swap shows.
TEST_F(BitmapRasterOnDisplay, BottomUpTwentyFourBitFileReadsBackItsColoursTopRowFirst) {
  if (!TrueColour()) GTEST_SKIP() << "the display shows " << bits_per_pixel_ << " bits per pixel";
  const RgbColor a{1, 2, 3}, b{254, 127, 64}, c{10, 20, 30}, d{200, 100, 50}, w{255, 255, 255},
      k{0, 0, 0}, e{17, 240, 129};
  const std::vector<std::vector<std::vector<RgbColor>>> pictures = {
      {{a, b, c, d}, {w, k, e, a}},                         // 12 bytes a row, no padding
      {{a, b, c}, {d, w, k}},                               // 9 + 3
      {{a, b}, {c, d}, {w, k}},                             // 6 + 2
      {{a, b, c, d, e}, {k, w, a, b, c}, {e, e, d, d, k}},  // 15 + 1
  };
  for (const auto& rows : pictures) {
    SCOPED_TRACE(rows[0].size());
    const test_support::TempFile file("rgb24.bmp", Bmp24(rows));
    BitmapRaster raster = LoadBitmapRaster(file.path(), window_);
    ASSERT_EQ(raster.width(), static_cast<std::int32_t>(rows[0].size()));
    ASSERT_EQ(raster.height(), static_cast<std::int32_t>(rows.size()));
    for (std::int32_t y = 0; y < raster.height(); ++y) {
      for (std::int32_t x = 0; x < raster.width(); ++x) {
        const RgbColor want = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        const RgbColor got = raster.pixel(x, y);
        EXPECT_EQ(got, want) << "pixel " << x << ", " << y << ": " << int{got.red} << " "
                             << int{got.green} << " " << int{got.blue};
      }
    }
  }
}

TEST_F(BitmapRasterOnDisplay, ReleaseDeletesTheBitmapAndTheMemoryDc) {
  const test_support::TempFile file("release.bmp", Bmp24({{{0, 0, 0}, {9, 9, 9}}}));
  BitmapRaster raster = LoadBitmapRaster(file.path(), window_);
  ASSERT_NE(watched_.bitmap, nullptr);
  ASSERT_NE(watched_.memory_dc, nullptr);
  EXPECT_EQ(GetObjectType(watched_.bitmap), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(GetObjectType(watched_.memory_dc), static_cast<DWORD>(OBJ_MEMDC));
  // The loaded bitmap is the one selected into the memory DC.
  EXPECT_EQ(GetCurrentObject(watched_.memory_dc, OBJ_BITMAP), watched_.bitmap);
  raster.Release();
  EXPECT_EQ(GetObjectType(watched_.bitmap), 0u);
  EXPECT_EQ(GetObjectType(watched_.memory_dc), 0u);
}

TEST_F(BitmapRasterOnDisplay, FilesTheSystemCannotLoadRaiseAnErrorNamingThem) {
  const test_support::TempFile text("not-a-bitmap.bmp", std::vector<std::uint8_t>(200, 'x'));
  const test_support::TempFile empty("empty.bmp", {});
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"missing", text.path() + ".gone"},
      {"not a BMP", text.path()},
      {"empty", empty.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      static_cast<void>(LoadBitmapRaster(c.path, window_));
      ADD_FAILURE() << "loaded";
    } catch (const BitmapLoadError& e) {
      EXPECT_EQ(e.step(), BitmapLoadStep::kLoadImage);
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(std::string(e.what()).rfind(c.path + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(watched_.pixel_reads, 0);
  }
}

}  // namespace
}  // namespace tessark
