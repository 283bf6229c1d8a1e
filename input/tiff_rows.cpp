#include "input/tiff_rows.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "TIFF";

// What this adapter calls of libtiff, loaded with the first picture that needs it.
// clang-format off
#define TIFF_CALLS(X) \
  X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR) \
  X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFOpenOptionsSetMaxSingleMemAlloc) \
  X(TIFFClientOpenExt) X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFIsTiled) \
  X(TIFFScanlineSize) X(TIFFVStripSize) X(TIFFTileSize) X(TIFFComputeStrip) X(TIFFComputeTile) \
  X(TIFFReadEncodedStrip) X(TIFFReadEncodedTile) X(TIFFRGBAImageOK) X(TIFFRGBAImageBegin) \
  X(TIFFRGBAImageGet) X(TIFFRGBAImageEnd) X(TIFFReadScanline)
// clang-format on
struct TiffCalls {
  TIFF_CALLS(TESSARK_CODEC_CALL)
};
const TiffCalls& Tiff() {
  static const TiffCalls loaded = LoadCodecCalls<TiffCalls>(kFormat, [](TiffCalls& calls) {
    const SharedLibrary library(TESSARK_TIFF_SONAME);
    TIFF_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  return loaded;
}

// What libtiff's callbacks reach; it outlives the TIFF handle.
struct Io {
  explicit Io(const ByteSource& source) : reader(source) {}
  SourceReader reader;
  PendingException pending;
  std::string first_error;
  // The whole file, for the one layout that libtiff reads only from a
  // memory map (see TiffRows); empty otherwise.
  std::vector<std::uint8_t> whole;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  Io& io = *static_cast<Io*>(handle);
  std::size_t got = 0;
  if (count < 0 ||
      !io.pending.Run([&] { got = io.reader.Read(out, static_cast<std::size_t>(count)); })) {
    return -1;
  }
  return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  Io& io = *static_cast<Io*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = io.reader.offset();
  if (whence == SEEK_END) base = io.reader.size();
  io.reader.Seek(base + offset);
  return io.reader.offset();
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<Io*>(handle)->reader.size(); }
int MapProc(thandle_t handle, void** base, toff_t* size) {
  Io& io = *static_cast<Io*>(handle);
  if (io.whole.empty()) return 0;
  *base = io.whole.data();
  *size = io.whole.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first error for the message; warnings (unknown tags and the
// like) are dropped, and nothing goes to standard error.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  Io& io = *static_cast<Io*>(user);
  if (io.first_error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    // An orientation outside 1..8 is a value libtiff will not keep, and
    // says so as an error; it reads the pixels all the same, and they are
    // taken as stored, as the same values in EXIF are.
    const std::string_view said(text);
    if (said.find("Bad value") != std::string_view::npos &&
        said.find("\"Orientation\" tag") != std::string_view::npos) {
      return 1;
    }
    io.first_error = text;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* tiff) const { Tiff().TIFFClose(tiff); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { Tiff().TIFFOpenOptionsFree(options); }
};

// How the samples of the simple layouts (one plane of 8- or 16-bit grey or
// RGB, with or without alpha) are laid out; these are read with libtiff's
// strip and tile calls and converted here, 16-bit samples rounded to 8.
// Every other layout goes through libtiff's RGBA conversion.
struct DirectLayout {
  bool usable = false;
  int bytes = 1;    // per sample
  int samples = 1;  // per pixel
  int colours = 1;  // 1 grey or 3 RGB
  bool white_is_zero = false;
  int alpha = 0;  // EXTRASAMPLE_ASSOCALPHA, _UNASSALPHA, or 0 for none
};

DirectLayout LayoutOf(TIFF* tiff) {
  DirectLayout d;
  std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
                format = SAMPLEFORMAT_UINT;
  Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  if (!Tiff().TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return d;
  if ((bits != 8 && bits != 16) || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT) {
    return d;
  }
  if (photometric == PHOTOMETRIC_RGB) {
    d.colours = 3;
  } else if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) {
    d.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
  } else {
    return d;
  }
  if (samples < d.colours || samples > d.colours + 1) return d;
  if (samples == d.colours + 1) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (Tiff().TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count == 1 &&
        kinds != nullptr &&
        (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
      d.alpha = kinds[0];
    }
  }
  d.bytes = bits / 8;
  d.samples = samples;
  d.usable = true;
  return d;
}

class TiffRows final : public RowSource {
 public:
  TiffRows(const ByteSource& source, const DecodeOptions& options)
      : options_(options), io_(std::make_unique<Io>(source)) {
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> open(Tiff().TIFFOpenOptionsAlloc());
    if (!open) throw std::bad_alloc();
    Tiff().TIFFOpenOptionsSetErrorHandlerExtR(open.get(), &OnError, io_.get());
    Tiff().TIFFOpenOptionsSetWarningHandlerExtR(open.get(), &OnWarning, io_.get());
    // No single allocation past the picture at 8 bytes a pixel, and at
    // least enough for the directories of a small file.
    const std::uint64_t most = options.max_pixels * 8 + (std::uint64_t{16} << 20);
    Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(
        open.get(), static_cast<tmsize_t>(most < 0x7FFFFFFFFFFFULL ? most : 0x7FFFFFFFFFFFULL));
    Open(open.get());
    TIFF* tiff = tiff_.get();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Tiff().TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    Tiff().TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    CheckPictureSize(width, height, kFormat, options);
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;

    // A band is what libtiff decodes at once: one strip, or one row of tiles.
    std::uint32_t band = 0;
    if (Tiff().TIFFIsTiled(tiff)) {
      Tiff().TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width_);
      Tiff().TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
      if (tile_width_ == 0 || band == 0) {
        RefusePicture(PictureFault::kCorrupt, kFormat, "tiles of no size");
      }
      // A tile is decoded whole, so it is held to the bound as well.
      if (std::uint64_t{tile_width_} * band > options.max_pixels) {
        RefusePicture(PictureFault::kOverPixelBound, kFormat,
                      "tiles of " + std::to_string(tile_width_) + " x " + std::to_string(band));
      }
    } else {
      Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    }
    band_ = band == 0 || band > height ? height_ : static_cast<std::int32_t>(band);

    layout_ = LayoutOf(tiff);
    if (layout_.usable) return;
    // libtiff 4.5's RGBA reader misreads uncompressed tiles from a file it
    // has not mapped ("invalid tile byte count"), so such a file is read
    // into memory and opened again as a map of it: its own bytes, as many
    // as an uncompressed picture holds.
    std::uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (Tiff().TIFFIsTiled(tiff) && compression == COMPRESSION_NONE) {
      const std::uint64_t size = io_->reader.size();
      if (size > SIZE_MAX) throw std::bad_alloc();
      io_->whole.resize(static_cast<std::size_t>(size));
      io_->reader.Seek(0);
      if (io_->reader.Read(io_->whole.data(), io_->whole.size()) != io_->whole.size()) {
        RefusePicture(PictureFault::kCutShort, kFormat);
      }
      tiff_.reset();
      Open(open.get());
      tiff = tiff_.get();
    }
    char message[1024] = {};
    if (!Tiff().TIFFRGBAImageOK(tiff, message))
      RefusePicture(PictureFault::kUnsupported, kFormat, message);
    if (!Tiff().TIFFRGBAImageBegin(&image_, tiff, 1, message)) {
      if (!io_->first_error.empty() || io_->reader.hit_end()) Refuse();
      RefusePicture(PictureFault::kUnsupported, kFormat, message);
    }
    begun_ = true;
    // Rows in their stored order: the orientation is applied afterwards,
    // for every format alike.
    image_.req_orientation = image_.orientation;
  }

  ~TiffRows() override {
    if (begun_) Tiff().TIFFRGBAImageEnd(&image_);
  }
  TiffRows(const TiffRows&) = delete;
  TiffRows& operator=(const TiffRows&) = delete;

  int orientation() const { return orientation_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    const std::int32_t first = y / band_ * band_;
    if (first != band_first_) LoadBand(first);
    const RgbColor* row =
        pixels_.data() + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width_);
    std::copy(row, row + width_, out);
  }

 private:
  // Opens the file, through the map when there is one.
  void Open(TIFFOpenOptions* options) {
    io_->reader.Seek(0);
    tiff_.reset(Tiff().TIFFClientOpenExt("picture", io_->whole.empty() ? "rm" : "r", io_.get(),
                                         &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc,
                                         &MapProc, &UnmapProc, options));
    if (!tiff_) Refuse();
  }

  [[noreturn]] void Refuse() const {
    io_->pending.RethrowIfAny();
    if (io_->reader.hit_end()) RefusePicture(PictureFault::kCutShort, kFormat);
    RefusePicture(PictureFault::kCorrupt, kFormat,
                  io_->first_error.empty() ? "unreadable file" : io_->first_error);
  }

  void LoadBand(std::int32_t first) {
    const std::int32_t rows = std::min(band_, height_ - first);
    band_first_ = -1;
    const std::size_t band_pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows);
    if (pixels_grant_.bytes() < band_pixels * sizeof(RgbColor)) {
      pixels_grant_ = {};
      pixels_grant_ = TakePictureMemory(options_, band_pixels * sizeof(RgbColor));
    }
    pixels_.resize(band_pixels);
    if (layout_.usable) {
      LoadDirect(first, rows);
    } else {
      LoadRgba(first, rows);
    }
    if (!io_->first_error.empty()) Refuse();
    band_first_ = first;
  }

  void LoadRgba(std::int32_t first, std::int32_t rows) {
    std::vector<std::uint32_t> raster(pixels_.size());  // ABGR words, alpha premultiplied
    image_.row_offset = first;
    image_.col_offset = 0;
    if (!Tiff().TIFFRGBAImageGet(&image_, raster.data(), static_cast<std::uint32_t>(width_),
                                 static_cast<std::uint32_t>(rows))) {
      Refuse();
    }
    const RgbColor bg = options_.background;
    for (std::size_t i = 0; i < raster.size(); ++i) {
      const std::uint32_t v = raster[i];
      const std::uint32_t a = TIFFGetA(v);
      pixels_[i] = {OverPremultiplied(TIFFGetR(v), a, bg.red),
                    OverPremultiplied(TIFFGetG(v), a, bg.green),
                    OverPremultiplied(TIFFGetB(v), a, bg.blue)};
    }
  }

  void LoadDirect(std::int32_t first, std::int32_t rows) {
    TIFF* tiff = tiff_.get();
    const std::size_t pixel_bytes = static_cast<std::size_t>(layout_.bytes * layout_.samples);
    const auto w = static_cast<std::size_t>(width_);
    if (!Tiff().TIFFIsTiled(tiff)) {
      // A strip is decoded a row at a time, so that only one row of its
      // samples is held beside the band's colours (a whole strip of 16-bit
      // RGBA took 8 bytes a pixel more).
      const tmsize_t row_bytes = Tiff().TIFFScanlineSize(tiff);
      if (row_bytes <= 0) Refuse();
      raw_.resize(static_cast<std::size_t>(row_bytes));
      for (std::int32_t r = 0; r < rows; ++r) {
        if (Tiff().TIFFReadScanline(tiff, raw_.data(), static_cast<std::uint32_t>(first + r), 0) <
            0) {
          Refuse();
        }
        ConvertRun(raw_.data(), w, pixels_.data() + static_cast<std::size_t>(r) * w);
      }
      return;
    }
    const tmsize_t tile_bytes = Tiff().TIFFTileSize(tiff);
    if (tile_bytes <= 0) Refuse();
    raw_.resize(static_cast<std::size_t>(tile_bytes));
    const std::size_t tile_row_bytes = static_cast<std::size_t>(tile_width_) * pixel_bytes;
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width_); x += tile_width_) {
      const tmsize_t got = Tiff().TIFFReadEncodedTile(
          tiff, Tiff().TIFFComputeTile(tiff, x, static_cast<std::uint32_t>(first), 0, 0),
          raw_.data(), tile_bytes);
      if (got != tile_bytes) Refuse();
      const std::size_t n = std::min<std::size_t>(tile_width_, w - x);
      for (std::int32_t r = 0; r < rows; ++r) {
        ConvertRun(raw_.data() + static_cast<std::size_t>(r) * tile_row_bytes, n,
                   pixels_.data() + static_cast<std::size_t>(r) * w + x);
      }
    }
  }

  // `count` pixels of raw samples into colours over the background.
  void ConvertRun(const std::uint8_t* raw, std::size_t count, RgbColor* out) const {
    const DirectLayout& d = layout_;
    const std::uint32_t max = d.bytes == 2 ? 65535 : 255;
    const RgbColor bg = options_.background;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t s[4] = {0, 0, 0, max};
      for (int k = 0; k < d.samples; ++k) {
        if (d.bytes == 2) {
          std::uint16_t v;
          std::memcpy(
              &v, raw + (i * static_cast<std::size_t>(d.samples) + static_cast<std::size_t>(k)) * 2,
              2);
          s[k] = v;
        } else {
          s[k] = raw[i * static_cast<std::size_t>(d.samples) + static_cast<std::size_t>(k)];
        }
      }
      std::uint32_t alpha = d.alpha != 0 ? s[d.colours] : max;
      if (d.colours == 1) {
        if (d.white_is_zero) s[0] = max - s[0];
        s[1] = s[2] = s[0];
      }
      if (d.alpha == EXTRASAMPLE_ASSOCALPHA && alpha > 0) {
        // Stored already multiplied by the alpha: undo it before compositing.
        for (int k = 0; k < 3; ++k) s[k] = std::min(max, (s[k] * max + alpha / 2) / alpha);
      }
      if (d.bytes == 2) {
        out[i] = {Over16(s[0], alpha, bg.red), Over16(s[1], alpha, bg.green),
                  Over16(s[2], alpha, bg.blue)};
      } else {
        out[i] = {Over8(s[0], alpha, bg.red), Over8(s[1], alpha, bg.green),
                  Over8(s[2], alpha, bg.blue)};
      }
    }
  }

  DecodeOptions options_;
  std::unique_ptr<Io> io_;
  std::unique_ptr<TIFF, TiffClose> tiff_;
  DirectLayout layout_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  int orientation_ = 1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t band_ = 1;
  std::uint32_t tile_width_ = 0;
  std::int32_t band_first_ = -1;
  MemoryBudget::Grant pixels_grant_;  // for pixels_; given back after it
  std::vector<RgbColor> pixels_;      // the band, over the background
  std::vector<std::uint8_t> raw_;  // one row of a strip, or one tile, as stored
};

}  // namespace

DecodedRows OpenTiffRows(const ByteSource& source, const DecodeOptions& options) {
  auto rows = std::make_unique<TiffRows>(source, options);
  const int orientation = rows->orientation();
  return {std::move(rows), orientation};
}

}  // namespace tessark
