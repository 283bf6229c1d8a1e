// A picture file loaded by the system's bitmap loader and read one pixel at
// a time from a memory DC: the Windows way into the conversion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/raster.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/reportable.h"
#include "platform/gdi_handles-win32.h"
#include "platform/memory_exception.h"

namespace tessark {

// The step of loading that failed.
enum class BitmapLoadStep {
  kLoadImage,       // the system could not load the file as a bitmap
  kGetWindowDc,     // the window's DC could not be had
  kCreateMemoryDc,  // no memory DC compatible with the window's could be made
  kSelectBitmap,    // the bitmap could not be selected into the memory DC
  kDecode,          // the portable decoder refused the file, before the system saw it
};

// A bitmap file that could not be loaded and read. Everything obtained
// before the failure has been given back when this is thrown. Leaving a
// message handler, it shows the user the layer's text for a file that cannot
// be read as a bitmap, naming the file.
class BitmapLoadError : public std::runtime_error, public ReportableFailure {
 public:
  // `system_code` is GetLastError right after the failing call, 0 when the
  // system left none; `cause` says more where there is more to say (the
  // decoder's reason for refusing the file).
  BitmapLoadError(std::string path, BitmapLoadStep step, std::uint32_t system_code,
                  const std::string& cause = {});

  unsigned ReportTextId() const noexcept override { return IDS_LAYER_BITMAP_UNREADABLE; }
  std::string ReportSubject() const override { return path_; }

  const std::string& path() const noexcept { return path_; }
  BitmapLoadStep step() const noexcept { return step_; }
  std::uint32_t system_code() const noexcept { return system_code_; }

  // The step's failure in plain English, for instance "the file cannot be
  // loaded as a bitmap".
  static const char* Describe(BitmapLoadStep step) noexcept;

 private:
  std::string path_;
  BitmapLoadStep step_;
  std::uint32_t system_code_;
};

// The system ran short of drawing surfaces while a loaded bitmap was being
// set up for reading (steps kGetWindowDc, kCreateMemoryDc, kSelectBitmap): a
// resource shortage, not the file's fault. It is a std::bad_alloc, so that
// leaving a message handler it shows the layer's out-of-memory box instead
// of blaming the file. Everything obtained before has been given back.
class BitmapSurfaceError : public CMemoryException {
 public:
  BitmapSurfaceError(std::string path, BitmapLoadStep step, std::uint32_t system_code);

  // As BitmapLoadError's: "<path>: <step's failure> (system error N)".
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& path() const noexcept { return path_; }
  BitmapLoadStep step() const noexcept { return step_; }
  std::uint32_t system_code() const noexcept { return system_code_; }

 private:
  std::string path_;
  BitmapLoadStep step_;
  std::uint32_t system_code_;
  std::string message_;
};

// The Raster over a loaded bitmap. It holds the bitmap, the borrowed window
// DC and the memory DC the bitmap is selected into until Release() or its
// destruction, which give them back in the same order: select the previous
// bitmap back, delete the bitmap, release the window DC, delete the memory
// DC. Move-only; a moved-from raster holds nothing.
class BitmapRaster final : public Raster {
 public:
  BitmapRaster(BitmapRaster&& other) noexcept;
  BitmapRaster& operator=(BitmapRaster&& other) noexcept;  // releases what it held first
  BitmapRaster(const BitmapRaster&) = delete;
  BitmapRaster& operator=(const BitmapRaster&) = delete;
  ~BitmapRaster() override;

  // The bitmap's size as the system reports it; 0 x 0 once released.
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  // One GetPixel on the memory DC; row 0 is the picture's top row whatever
  // the row order inside the file. Throws std::logic_error once released,
  // since there is no DC left to read.
  RgbColor pixel(std::int32_t x, std::int32_t y) const override;

  // Gives everything back now. A second call does nothing.
  void Release() noexcept;

 private:
  friend BitmapRaster LoadBitmapRaster(const std::string& path, HWND window);
  BitmapRaster() = default;

  // Declared in the reverse of the give-back order, so that even the
  // implicit member destruction would keep it.
  MemoryDc memory_dc_;
  WindowDc window_dc_;
  LoadedBitmap bitmap_;
  BitmapSelection selection_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// Reads the file at `path` (a full path in the ANSI code page) through the
// portable decoder, as the tool reads it, and discards the pixels: what the
// decoder refuses (a damaged file, one that the system would draw as black
// or as garbage, a compressed picture past kDefaultMaxPixels) throws
// BitmapLoadError(kDecode) naming the file and the cause, so that it never
// reaches the system's loader; a file that cannot be read does too. Rows
// are read in pieces of a fixed size, so memory stays bounded whatever the
// file. std::bad_alloc passes through.
void CheckBitmapFile(const std::string& path);

// The check that the dialog program runs on a chosen file: CheckBitmapFile,
// or a stand-in that a test puts here.
using BitmapCheck = void (*)(const std::string& path);
BitmapCheck& ActiveBitmapCheck();

// Has the system load the file at `path` (a full path in the ANSI code page)
// as a device-compatible bitmap at its stored size, borrows `window`'s DC,
// and selects the bitmap into a memory DC compatible with it. `window` must
// outlive the raster. Throws BitmapLoadError naming the file when the
// system cannot load it, BitmapSurfaceError when a DC step fails.
[[nodiscard]] BitmapRaster LoadBitmapRaster(const std::string& path, HWND window);

}  // namespace tessark
