// LoadImageA, GetObjectA, GetDC, CreateCompatibleDC and SelectObject, in
// that order; one GetPixel per pixel; the give-back in the owners' order.
#include <windows.h>

#include <cstddef>
#include <utility>

#include "input/bitmap_raster.h"
#include "platform/gdi_calls-win32.h"

namespace tessark {
namespace {

std::string ErrorText(const std::string& path, BitmapLoadStep step, std::uint32_t code,
                      const std::string& cause) {
  std::string text = path + ": " + BitmapLoadError::Describe(step);
  if (!cause.empty()) text += ": " + cause;
  if (code != 0) text += " (system error " + std::to_string(code) + ")";
  return text;
}

}  // namespace

BitmapLoadError::BitmapLoadError(std::string path, BitmapLoadStep step, std::uint32_t system_code,
                                 const std::string& cause)
    : std::runtime_error(ErrorText(path, step, system_code, cause)),
      path_(std::move(path)),
      step_(step),
      system_code_(system_code) {}

BitmapSurfaceError::BitmapSurfaceError(std::string path, BitmapLoadStep step,
                                       std::uint32_t system_code)
    : path_(std::move(path)),
      step_(step),
      system_code_(system_code),
      message_(ErrorText(path_, step, system_code, {})) {}

const char* BitmapLoadError::Describe(BitmapLoadStep step) noexcept {
  static constexpr const char* kTexts[] = {
      "the file cannot be loaded as a bitmap",
      "the window's drawing surface is not available",
      "no memory drawing surface can be created",
      "the bitmap cannot be selected into a drawing surface",
      "the file is not a sound bitmap",
  };
  const auto index = static_cast<std::size_t>(step);
  return index < std::size(kTexts) ? kTexts[index] : kTexts[0];
}

BitmapRaster::BitmapRaster(BitmapRaster&& other) noexcept
    : memory_dc_(std::move(other.memory_dc_)),
      window_dc_(std::move(other.window_dc_)),
      bitmap_(std::move(other.bitmap_)),
      selection_(std::move(other.selection_)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

BitmapRaster& BitmapRaster::operator=(BitmapRaster&& other) noexcept {
  if (this != &other) {
    Release();
    // Every owner of ours is empty now, so these assignments give nothing back.
    memory_dc_ = std::move(other.memory_dc_);
    window_dc_ = std::move(other.window_dc_);
    bitmap_ = std::move(other.bitmap_);
    selection_ = std::move(other.selection_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

BitmapRaster::~BitmapRaster() { Release(); }

void BitmapRaster::Release() noexcept {
  selection_.reset();
  bitmap_.reset();
  window_dc_.reset();
  memory_dc_.reset();
  width_ = 0;
  height_ = 0;
}

RgbColor BitmapRaster::pixel(std::int32_t x, std::int32_t y) const {
  if (selection_.empty()) throw std::logic_error("a bitmap raster was read after its release");
  return ColorFromColorref(ActiveGdiCalls().get_pixel(memory_dc_.get(), x, y));
}

BitmapRaster LoadBitmapRaster(const std::string& path, HWND window) {
  const GdiCalls& calls = ActiveGdiCalls();
  // Filled one owner at a time; a throw on the way gives back what is held,
  // in the same order as Release.
  BitmapRaster raster;

  // Without LR_CREATEDIBSECTION the system maps the file's colours to the
  // display's format while loading; sizes 0 keep the stored size.
  const HANDLE loaded =
      calls.load_image(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  if (loaded == nullptr) {
    throw BitmapLoadError(path, BitmapLoadStep::kLoadImage, calls.get_last_error());
  }
  raster.bitmap_ = LoadedBitmap(static_cast<HBITMAP>(loaded));

  // The answer is not consulted: a zeroed BITMAP stands for a failure, and
  // gives an empty picture rather than undefined sizes.
  BITMAP info{};
  calls.get_object(loaded, static_cast<int>(sizeof info), &info);
  raster.width_ = info.bmWidth;
  raster.height_ = info.bmHeight;

  const HDC window_dc = calls.get_dc(window);
  if (window_dc == nullptr) {
    throw BitmapSurfaceError(path, BitmapLoadStep::kGetWindowDc, calls.get_last_error());
  }
  raster.window_dc_ = WindowDc({window, window_dc});

  const HDC memory_dc = calls.create_compatible_dc(window_dc);
  if (memory_dc == nullptr) {
    throw BitmapSurfaceError(path, BitmapLoadStep::kCreateMemoryDc, calls.get_last_error());
  }
  raster.memory_dc_ = MemoryDc(memory_dc);

  // A failed selection would leave every read outside the DC's own 1 x 1
  // bitmap, a blank page reported as success; it is refused instead.
  const HGDIOBJ previous = calls.select_object(memory_dc, loaded);
  if (previous == nullptr || previous == HGDI_ERROR) {
    throw BitmapSurfaceError(path, BitmapLoadStep::kSelectBitmap, calls.get_last_error());
  }
  raster.selection_ = BitmapSelection({memory_dc, previous});
  return raster;
}

}  // namespace tessark
