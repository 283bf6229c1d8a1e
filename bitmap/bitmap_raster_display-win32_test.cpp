// LoadBitmapRaster on the real system (under Wine on a true-colour display):
// small BMP files written by the test itself, read back through a window's
// DC, and the handles gone after Release.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/bitmap_raster.h"
#include "core/render.h"
#include "platform/gdi_calls-win32.h"

namespace tessark {
namespace {

// Low byte first, as BMP fields are stored, whatever the byte order of the machine; bits above the
// low 16 are dropped. Put32 builds on it, low half first: 2835 is 0x0B13 and comes out as 13 0B 00
// 00.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A 24-bit uncompressed file with a 40-byte header, stored bottom-up (the
// usual layout): `rows` is the picture top row first.
std::vector<std::uint8_t> Bmp24(const std::vector<std::vector<RgbColor>>& rows) {
  // The size comes from the number of rows and the length of the first one, so the rows must all
  // be equally long, or the header would not match the pixels written.
  const auto height = static_cast<std::uint32_t>(rows.size());
  const auto width = static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size());
  // Each stored row is filled up to a multiple of 4 bytes. Width 3 is 9 bytes, and (9 + 3) / 4 * 4
  // = 12; width 4 is 12 bytes already and stays 12.
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t bits = stride * height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + bits);
  Put32(out, 0);
  // Where the pixels start: straight after the 14-byte file header and the 40-byte info header, as
  // there is no palette at 24 bits.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  // A positive height declares bottom-up rows, so it must go with the reversed loop below.
  Put32(out, height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, bits);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    for (const RgbColor& c : *row) {
      out.push_back(c.blue);
      out.push_back(c.green);
      out.push_back(c.red);
    }
    for (std::uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// A file in the temporary folder, removed again at the end of the test.
class TempFile {
 public:
  // The process id keeps test runs side by side from writing the same file. The stream is a local,
  // so the file is flushed and closed before the constructor returns and a loader can read it
  // whole.
  TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, folder);
    path_ = std::string(folder) + "tessark-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { DeleteFileA(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Watches the real system's calls: counts GetPixel, keeps the handles made.
struct Watch {
  int pixel_reads = 0;
  // Only the handle of the latest call is kept, also when it is null.
  HANDLE bitmap = nullptr;
  HDC memory_dc = nullptr;
};
// The table holds plain function pointers, which carry no context, so the wrappers find the
// running test's counters here. The fixture sets it; a wrapper called while it is null would
// crash.
Watch* watch = nullptr;

HANDLE WINAPI WatchedLoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy,
                               UINT flags) {
  watch->bitmap = SystemGdiCalls().load_image(module, name, type, cx, cy, flags);
  return watch->bitmap;
}
HDC WINAPI WatchedCreateCompatibleDc(HDC dc) {
  watch->memory_dc = SystemGdiCalls().create_compatible_dc(dc);
  return watch->memory_dc;
}
COLORREF WINAPI WatchedGetPixel(HDC dc, int x, int y) {
  ++watch->pixel_reads;
  return SystemGdiCalls().get_pixel(dc, x, y);
}

// Starts from the system's table and swaps three entries; the wrappers forward to
// SystemGdiCalls(), so the loader still does its real work.
GdiCalls WatchedCalls() {
  GdiCalls calls = SystemGdiCalls();
  calls.load_image = &WatchedLoadImage;
  calls.create_compatible_dc = &WatchedCreateCompatibleDc;
  calls.get_pixel = &WatchedGetPixel;
  return calls;
}

// Installs the watched calls for one test and makes the window whose DC the loader uses. A raster
// is a local of the test body, so it is gone before the destructor clears `watch`, while the
// wrappers are still installed.
class BitmapRasterOnDisplay : public ::testing::Test {
 protected:
  BitmapRasterOnDisplay() : scoped_(WatchedCalls()) { watch = &watched_; }
  ~BitmapRasterOnDisplay() override {
    watch = nullptr;
    if (window_) DestroyWindow(window_);
  }

  void SetUp() override {
    // Made in SetUp because a failed ASSERT here keeps the test body from running. The window
    // lacks WS_VISIBLE, so it is not shown.
    window_ = CreateWindowExA(0, "STATIC", "tessark test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr) << GetLastError();
    const HDC dc = GetDC(window_);
    bits_per_pixel_ = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window_, dc);
  }

  // Exact colours need a display of 24 bits or more; with fewer the system
  // maps the file's colours to the display's.
  bool TrueColour() const { return bits_per_pixel_ >= 24; }

  Watch watched_;
  ScopedGdiCalls scoped_;
  HWND window_ = nullptr;
  int bits_per_pixel_ = 0;
};

TEST_F(BitmapRasterOnDisplay, OneByOneBitmapMakesOneGetPixel) {
  const TempFile file("1x1.bmp", Bmp24({{{255, 255, 255}}}));
  BitmapRaster raster = LoadBitmapRaster(file.path(), window_);
  EXPECT_EQ(raster.width(), 1);
  EXPECT_EQ(raster.height(), 1);
  EXPECT_EQ(RenderCharPicture(raster), " \r\n");
  // Counted after the size queries and the rendering, so it shows that the one pixel was read from
  // the DC once in all.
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
    // Every picture reuses the name: the file is deleted at the end of each round. `raster` is
    // declared later and so destroyed first.
    const TempFile file("rgb24.bmp", Bmp24(rows));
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
  const TempFile file("release.bmp", Bmp24({{{0, 0, 0}, {9, 9, 9}}}));
  BitmapRaster raster = LoadBitmapRaster(file.path(), window_);
  ASSERT_NE(watched_.bitmap, nullptr);
  ASSERT_NE(watched_.memory_dc, nullptr);
  EXPECT_EQ(GetObjectType(watched_.bitmap), static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(GetObjectType(watched_.memory_dc), static_cast<DWORD>(OBJ_MEMDC));
  // The loaded bitmap is the one selected into the memory DC.
  EXPECT_EQ(GetCurrentObject(watched_.memory_dc, OBJ_BITMAP), watched_.bitmap);
  raster.Release();
  // GetObjectType gives 0 for a handle that no longer names an object. The bitmap's check also
  // covers the order inside Release, since GDI does not delete a bitmap that is still selected
  // into a DC.
  EXPECT_EQ(GetObjectType(watched_.bitmap), 0u);
  EXPECT_EQ(GetObjectType(watched_.memory_dc), 0u);
}

TEST_F(BitmapRasterOnDisplay, FilesTheSystemCannotLoadRaiseAnErrorNamingThem) {
  const TempFile text("not-a-bitmap.bmp", std::vector<std::uint8_t>(200, 'x'));
  const TempFile empty("empty.bmp", {});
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
      // Reached only when nothing was thrown; an exception of another type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "loaded";
    } catch (const BitmapLoadError& e) {
      EXPECT_EQ(e.step(), BitmapLoadStep::kLoadImage);
      EXPECT_EQ(e.path(), c.path);
      // rfind with position 0 can match only at the start, so this asks whether the message begins
      // with the path.
      EXPECT_EQ(std::string(e.what()).rfind(c.path + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(watched_.pixel_reads, 0);
  }
}

}  // namespace
}  // namespace tessark
