// LoadBitmapRaster and BitmapRaster against a stand-in for the USER and GDI
// calls: the exact calls, arguments and order of loading, reading and giving
// back, on the normal path, when an exception leaves midway, and for every
// failure the real system will not produce on demand.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "input/bitmap_raster.h"
#include "core/render.h"
#include "testing/fake_gdi-win32.h"

namespace tessark {
namespace {

using test_support::FakeGdi;

const HWND kTheWindow = test_support::FakeHandle<HWND>(test_support::kFakeWindow, 0);

// Thrown from inside a pixel read, so it leaves through BitmapRaster::pixel and the renderer while
// the raster still holds every handle.
void RunOutOfMemory() { throw std::bad_alloc(); }

// The answers of the stand-in and the log of what it was asked; memory runs
// out on the read that fault_at_pixel names.
struct Gdi : FakeGdi {
  // Set in the constructor so that a test which resets its state with Gdi{} gets the fault back as
  // well; whether it fires still depends on fault_at_pixel.
  Gdi() { fault = &RunOutOfMemory; }
  std::vector<std::string> calls;
};

class BitmapRasterCalls : public ::testing::Test {
 protected:
  Gdi state_;
  test_support::ScopedFakeGdi scoped_{state_, state_.calls};
};

// Has to be defined before kLoadCalls, which is built from it at start-up; within one source file
// such initialization runs in order of definition. The non-ASCII part shows that the bytes reach
// LoadImageA and the error texts unchanged.
const std::string kPath = "C:\\图片\\cat.bmp";

// LR_LOADFROMFILE | LR_DEFAULTSIZE; IMAGE_BITMAP is 0.
const std::vector<std::string> kLoadCalls = {
    "LoadImageA(NULL, \"" + kPath + "\", 0, 0, 0, 80)",
    "GetObjectA(bitmap1, 24)",
    "GetDC(window0)",
    "CreateCompatibleDC(windowDC1)",
    "SelectObject(memoryDC1, bitmap1)",
};
// The previous bitmap goes back into the memory DC first, because DeleteObject fails on a bitmap
// that is still selected. The handle numbers fit only the first load after a fresh state.
const std::vector<std::string> kReleaseCalls = {
    "SelectObject(memoryDC1, previous1)",
    "DeleteObject(bitmap1)",
    "ReleaseDC(window0, windowDC1)",
    "DeleteDC(memoryDC1)",
};

// The first list is taken by value, so appending changes a copy and the shared constants stay
// intact.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four LONGs (16), two WORDs (4) and a pointer (4) make 24, the literal size in the expected
// GetObjectA line; the loader itself passes sizeof info.
static_assert(sizeof(void*) != 4 || sizeof(BITMAP) == 24, "a 32-bit BITMAP is 24 bytes");

TEST_F(BitmapRasterCalls, LoadsReadsAndGivesBackInOrder) {
  // Row by row, three to a row. A COLORREF keeps red in the low byte, so 0x0000FF is red and drawn
  // as X, while 0xFF0000 is blue and drawn as M.
  state_.pixels = {0x000000, 0xFFFFFF, 0x0000FF, 0x808080, 0x00FF00, 0xFF0000};
  BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow);
  EXPECT_EQ(state_.calls, kLoadCalls);
  EXPECT_EQ(raster.width(), 3);
  EXPECT_EQ(raster.height(), 2);

  state_.calls.clear();
  EXPECT_EQ(RenderCharPicture(raster), "# X\r\n/;M\r\n");
  // One read per pixel, with x running fastest; a second read of a pixel or a column-wise walk
  // would fail the comparison.
  const std::vector<std::string> reads = {
      "GetPixel(memoryDC1, 0, 0)", "GetPixel(memoryDC1, 1, 0)", "GetPixel(memoryDC1, 2, 0)",
      "GetPixel(memoryDC1, 0, 1)", "GetPixel(memoryDC1, 1, 1)", "GetPixel(memoryDC1, 2, 1)",
  };
  EXPECT_EQ(state_.calls, reads);

  state_.calls.clear();
  raster.Release();
  EXPECT_EQ(state_.calls, kReleaseCalls);
}

TEST_F(BitmapRasterCalls, SplitsEachColorrefIntoItsChannels) {
  struct Case {
    COLORREF packed;
    RgbColor color;
  };
  // In 0x001E140A the low byte 0x0A is red 10, then 0x14 is green 20 and 0x1E is blue 30. The top
  // byte is dropped, as 0x12 is in 0x12345678, so CLR_INVALID, with all bits set, reads as white.
  const Case cases[] = {
      {0x001E140A, {10, 20, 30}},     {0x00FFFFFF, {255, 255, 255}},    {0x00000000, {0, 0, 0}},
      {CLR_INVALID, {255, 255, 255}}, {0x12345678, {0x78, 0x56, 0x34}}, {0x000000FF, {255, 0, 0}},
  };
  // A single row as wide as the table, so that x is also the index of the case.
  state_.bitmap_width = static_cast<LONG>(std::size(cases));
  state_.bitmap_height = 1;
  for (const Case& c : cases) state_.pixels.push_back(c.packed);
  BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(raster.pixel(static_cast<std::int32_t>(i), 0), cases[i].color)
        << std::hex << cases[i].packed;
  }
}

TEST_F(BitmapRasterCalls, DestructionWithoutReleaseGivesBackInTheSameOrder) {
  { BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow); }
  EXPECT_EQ(state_.calls, Joined(kLoadCalls, kReleaseCalls));
}

// An exception between loading and Release (memory running out while
// rendering, a write failing after it) gives back what Release would.
TEST_F(BitmapRasterCalls, ExceptionAfterLoadingGivesBackLikeRelease) {
  struct Case {
    const char* what;
    int throw_at_pixel;  // -1: rendering succeeds and a later step throws
  };
  for (const Case c : {Case{"during rendering", 2}, Case{"after rendering", -1}}) {
    SCOPED_TRACE(c.what);
    // Both expected lists name handles numbered 1, so the second case needs a fresh state as well
    // as an empty log.
    state_ = Gdi{};
    state_.fault_at_pixel = c.throw_at_pixel;
    // Holds the length of the rendered text, not a number of pixel reads. It stays 0 when
    // rendering throws, because the assignment is never reached.
    std::size_t reads = 0;
    EXPECT_THROW(
        {
          BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow);
          const std::string text = RenderCharPicture(raster);
          reads = text.size();
          throw std::runtime_error("the text file could not be written");
        },
        std::exception);
    // Fatal on purpose: with a shorter log the iterator arithmetic below would leave the vector
    // and the unsigned subtraction would wrap around.
    ASSERT_GE(state_.calls.size(), kLoadCalls.size() + kReleaseCalls.size());
    const std::vector<std::string> first(state_.calls.begin(),
                                         state_.calls.begin() + std::ssize(kLoadCalls));
    const std::vector<std::string> last(state_.calls.end() - std::ssize(kReleaseCalls),
                                        state_.calls.end());
    EXPECT_EQ(first, kLoadCalls);
    EXPECT_EQ(last, kReleaseCalls);
    const std::size_t pixel_calls = state_.calls.size() - kLoadCalls.size() - kReleaseCalls.size();
    // Pixel 2 counts from 0 and the failing read is logged too, which gives 3; a full 3 x 2
    // picture takes 6.
    EXPECT_EQ(pixel_calls, c.throw_at_pixel < 0 ? 6u : 3u);
    // Two rows of three characters plus \r\n give 10.
    EXPECT_EQ(reads, c.throw_at_pixel < 0 ? 10u : 0u);
  }
}

TEST_F(BitmapRasterCalls, EachFailureGivesBackWhatWasObtainedAndNamesTheFile) {
  struct Case {
    const char* what;
    bool FakeGdi::*fails;
    BitmapLoadStep step;
    std::vector<std::string> calls;
    const char* message;
  };
  // GetLastError comes before any give-back, since the exception is built while the raster still
  // holds its handles; cleanup therefore cannot overwrite the code. Only what was obtained is
  // returned: after a failed SelectObject there is no selection to undo, so the list starts with
  // DeleteObject.
  const Case cases[] = {
      {"LoadImageA",
       &FakeGdi::load_fails,
       BitmapLoadStep::kLoadImage,
       {kLoadCalls[0], "GetLastError()"},
       "C:\\图片\\cat.bmp: the file cannot be loaded as a bitmap (system error 2)"},
      {"GetDC",
       &FakeGdi::get_dc_fails,
       BitmapLoadStep::kGetWindowDc,
       {kLoadCalls[0], kLoadCalls[1], kLoadCalls[2], "GetLastError()", "DeleteObject(bitmap1)"},
       "C:\\图片\\cat.bmp: the window's drawing surface is not available (system error 2)"},
      {"CreateCompatibleDC",
       &FakeGdi::create_dc_fails,
       BitmapLoadStep::kCreateMemoryDc,
       {kLoadCalls[0], kLoadCalls[1], kLoadCalls[2], kLoadCalls[3], "GetLastError()",
        "DeleteObject(bitmap1)", "ReleaseDC(window0, windowDC1)"},
       "C:\\图片\\cat.bmp: no memory drawing surface can be created (system error 2)"},
      {"SelectObject", &FakeGdi::select_fails, BitmapLoadStep::kSelectBitmap,
       Joined(kLoadCalls, {"GetLastError()", "DeleteObject(bitmap1)",
                           "ReleaseDC(window0, windowDC1)", "DeleteDC(memoryDC1)"}),
       "C:\\图片\\cat.bmp: the bitmap cannot be selected into a drawing surface (system error "
       "2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = Gdi{};
    state_.*c.fails = true;
    // ERROR_FILE_NOT_FOUND is 2, the number in every expected message.
    state_.last_error = ERROR_FILE_NOT_FOUND;
    // Only the loader's own failure blames the file; a DC that cannot be had
    // is a shortage of the system's resources, reported as out of memory
    // (a std::bad_alloc).
    const auto check = [&](const auto& e) {
      EXPECT_EQ(e.path(), kPath);
      EXPECT_EQ(e.step(), c.step);
      EXPECT_EQ(e.system_code(), 2u);
      EXPECT_STREQ(e.what(), c.message);
    };
    try {
      static_cast<void>(LoadBitmapRaster(kPath, kTheWindow));
      ADD_FAILURE() << "no error";
    } catch (const BitmapLoadError& e) {
      EXPECT_EQ(c.step, BitmapLoadStep::kLoadImage) << "blames the file";
      EXPECT_EQ(e.ReportTextId(), static_cast<unsigned>(IDS_LAYER_BITMAP_UNREADABLE));
      check(e);
    } catch (const BitmapSurfaceError& e) {
      // Code that catches std::bad_alloc handles a missing DC without knowing this type.
      static_assert(std::is_base_of_v<std::bad_alloc, BitmapSurfaceError>);
      EXPECT_NE(c.step, BitmapLoadStep::kLoadImage);
      check(e);
    }
    // Compared after the handlers, when unwinding has already destroyed the raster and logged its
    // give-back.
    EXPECT_EQ(state_.calls, c.calls);
  }
}

// With last_error left at 0, ErrorText drops the whole parenthesis instead of printing a zero
// code.
TEST_F(BitmapRasterCalls, ErrorWithoutSystemCodeSaysNoCode) {
  state_.load_fails = true;
  try {
    static_cast<void>(LoadBitmapRaster("gone.bmp", kTheWindow));
    ADD_FAILURE() << "no error";
  } catch (const BitmapLoadError& e) {
    EXPECT_STREQ(e.what(), "gone.bmp: the file cannot be loaded as a bitmap");
    EXPECT_EQ(e.system_code(), 0u);
  }
}

// Loading carries on after the failure and still obtains both DCs; only the sizes stay 0, so the
// renderer yields no text.
TEST_F(BitmapRasterCalls, FailedGetObjectGivesAnEmptyPicture) {
  state_.get_object_fails = true;
  BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow);
  EXPECT_EQ(raster.width(), 0);
  EXPECT_EQ(raster.height(), 0);
  EXPECT_EQ(RenderCharPicture(raster), "");
}

// Rendering a released raster is quiet because its sizes are 0, while a direct pixel read throws
// before GetPixel is reached, which the last check on the log confirms.
TEST_F(BitmapRasterCalls, SecondReleaseAndReadsAfterReleaseAreHarmless) {
  BitmapRaster raster = LoadBitmapRaster(kPath, kTheWindow);
  raster.Release();
  state_.calls.clear();
  raster.Release();
  EXPECT_TRUE(state_.calls.empty());
  EXPECT_EQ(raster.width(), 0);
  EXPECT_EQ(raster.height(), 0);
  EXPECT_EQ(RenderCharPicture(raster), "");
  EXPECT_THROW(raster.pixel(0, 0), std::logic_error);
  EXPECT_TRUE(state_.calls.empty());
}

TEST_F(BitmapRasterCalls, MovingHandsOverWithoutGivingBack) {
  BitmapRaster first = LoadBitmapRaster(kPath, kTheWindow);
  state_.calls.clear();
  BitmapRaster second(std::move(first));
  EXPECT_TRUE(state_.calls.empty());
  EXPECT_EQ(second.width(), 3);
  // The move constructor exchanges the sizes for 0, so the source claims no pixels it can no
  // longer read.
  EXPECT_EQ(first.width(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
  first.Release();
  EXPECT_TRUE(state_.calls.empty());
  second.pixel(2, 1);
  second.Release();
  EXPECT_EQ(state_.calls, Joined({"GetPixel(memoryDC1, 2, 1)"}, kReleaseCalls));
}

// The second load gets handles numbered 2, which tells the two pictures apart in the log.
// Assignment releases the target's own handles in the usual order before taking over the others;
// later reads and the final give-back then name only number 2.
TEST_F(BitmapRasterCalls, MoveAssignmentGivesBackTheOldPictureFirst) {
  BitmapRaster kept = LoadBitmapRaster(kPath, kTheWindow);
  BitmapRaster replacement = LoadBitmapRaster(kPath, kTheWindow);
  state_.calls.clear();
  kept = std::move(replacement);
  EXPECT_EQ(state_.calls, kReleaseCalls);  // load 1's handles
  state_.calls.clear();
  kept.pixel(0, 0);
  kept.Release();
  EXPECT_EQ(state_.calls,
            (std::vector<std::string>{"GetPixel(memoryDC2, 0, 0)",
                                      "SelectObject(memoryDC2, previous2)", "DeleteObject(bitmap2)",
                                      "ReleaseDC(window0, windowDC2)", "DeleteDC(memoryDC2)"}));
}

}  // namespace
}  // namespace tessark
