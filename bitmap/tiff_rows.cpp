/*
 * Reads TIFF pictures through libtiff, one band of rows at a time. The callbacks feed libtiff from
 * a byte source and put errors aside in Io; the constructor opens the file, checks its size and
 * prepares the RGBA conversion. ReadRow then decodes a band when a row outside the current one is
 * wanted, and lays its pixels over the background colour. Failures come together in Refuse, which
 * picks the exception to throw.
 */
#include "bitmap/tiff_rows.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bitmap/codec_support.h"
#include "bitmap/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "TIFF";

// What libtiff's callbacks reach; it outlives the TIFF handle.
struct Io {
  explicit Io(const ByteSource& source) : reader(source) {}
  SourceReader reader;
  PendingException pending;
  std::string first_error;
};

// An exception must not unwind through libtiff's C frames, so it is held in `pending` and reported
// as -1; Refuse throws it again later.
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
  // toff_t is unsigned, so a negative offset arrives wrapped and the sum wraps back: size 100 with
  // offset -10 gives 90.
  io.reader.Seek(base + offset);
  return io.reader.offset();
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<Io*>(handle)->reader.size(); }
// 0 means no mapping, so the data comes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first error for the message; warnings (unknown tags and the
// like) are dropped, and nothing goes to standard error.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  Io& io = *static_cast<Io*>(user);
  if (io.first_error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    io.first_error = text;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

class TiffRows final : public RowSource {
 public:
  TiffRows(const ByteSource& source, const DecodeOptions& options)
      : options_(options), io_(std::make_unique<Io>(source)) {
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> open(TIFFOpenOptionsAlloc());
    if (!open) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(open.get(), &OnError, io_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(open.get(), &OnWarning, io_.get());
    // No single allocation past the picture at 8 bytes a pixel, and at
    // least enough for the directories of a small file.
    const std::uint64_t most = options.max_pixels * 8 + (std::uint64_t{16} << 20);
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        open.get(), static_cast<tmsize_t>(most < 0x7FFFFFFFFFFFULL ? most : 0x7FFFFFFFFFFFULL));
    tiff_.reset(TIFFClientOpenExt("picture", "rm", io_.get(), &ReadProc, &WriteProc, &SeekProc,
                                  &CloseProc, &SizeProc, &MapProc, &UnmapProc, open.get()));
    if (!tiff_) Refuse();
    TIFF* tiff = tiff_.get();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    CheckPictureSize(width, height, kFormat, options);
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1;

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tiff, message))
      RefusePicture(PictureFault::kUnsupported, kFormat, message);
    if (!TIFFRGBAImageBegin(&image_, tiff, 1, message)) {
      // A recorded error or an early end means a damaged file; otherwise libtiff merely cannot
      // convert this kind.
      if (!io_->first_error.empty() || io_->reader.hit_end()) Refuse();
      RefusePicture(PictureFault::kUnsupported, kFormat, message);
    }
    begun_ = true;
    // Rows in their stored order: the orientation is applied afterwards,
    // for every format alike.
    image_.req_orientation = image_.orientation;

    // A band is what libtiff decodes at once: one strip, or one row of tiles.
    std::uint32_t band = 0;
    if (TIFFIsTiled(tiff)) {
      TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    } else {
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    }
    // ROWSPERSTRIP defaults to 2^32 - 1, meaning a single strip, so anything above the height
    // becomes the whole picture. The band is never 0, as ReadRow divides by it.
    band_ = band == 0 || band > height ? height_ : static_cast<std::int32_t>(band);
  }

  ~TiffRows() override {
    // Runs before the members are destroyed, so the TIFF handle is still open here.
    if (begun_) TIFFRGBAImageEnd(&image_);
  }
  TiffRows(const TiffRows&) = delete;
  TiffRows& operator=(const TiffRows&) = delete;

  int orientation() const { return orientation_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  void ReadRow(std::int32_t y, RgbColor* out) const override {
    // With bands of 16 rows, row 37 lies in the one starting at 37 / 16 * 16 = 32, as its row 5.
    // Rows read in order decode each band once; jumping between bands decodes again. The cache
    // changes in a const method, so one thread at a time.
    const std::int32_t first = y / band_ * band_;
    if (first != band_first_) LoadBand(first);
    const std::uint32_t* p =
        raster_.data() + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width_);
    const RgbColor bg = options_.background;
    for (std::int32_t x = 0; x < width_; ++x) {
      const std::uint32_t v = p[x];
      const std::uint32_t a = TIFFGetA(v);
      out[x] = {OverPremultiplied(TIFFGetR(v), a, bg.red),
                OverPremultiplied(TIFFGetG(v), a, bg.green),
                OverPremultiplied(TIFFGetB(v), a, bg.blue)};
    }
  }

 private:
  // The order matters: the source's own exception explains the failure best, then a file that
  // ended early, and only then libtiff's message.
  [[noreturn]] void Refuse() const {
    io_->pending.RethrowIfAny();
    if (io_->reader.hit_end()) RefusePicture(PictureFault::kCutShort, kFormat);
    RefusePicture(PictureFault::kCorrupt, kFormat,
                  io_->first_error.empty() ? "unreadable file" : io_->first_error);
  }

  void LoadBand(std::int32_t first) const {
    // The last band may be shorter: height 100 in bands of 16 leaves 4 rows from row 96.
    const std::int32_t rows = std::min(band_, height_ - first);
    // Forgets the old band first, so that after a failed decode a half-filled raster is not taken
    // for a loaded one.
    band_first_ = -1;
    raster_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows), 0);
    image_.row_offset = first;
    image_.col_offset = 0;
    if (!TIFFRGBAImageGet(&image_, raster_.data(), static_cast<std::uint32_t>(width_),
                          static_cast<std::uint32_t>(rows)) ||
        !io_->first_error.empty()) {
      Refuse();
    }
    band_first_ = first;
  }

  DecodeOptions options_;
  std::unique_ptr<Io> io_;
  // Declared after io_ and so destroyed before it, because TIFFClose still calls back with the Io
  // pointer.
  std::unique_ptr<TIFF, TiffClose> tiff_;
  mutable TIFFRGBAImage image_{};
  bool begun_ = false;
  int orientation_ = 1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t band_ = 1;
  mutable std::int32_t band_first_ = -1;
  mutable std::vector<std::uint32_t> raster_;  // the band, ABGR words
};

}  // namespace

DecodedRows OpenTiffRows(const ByteSource& source, const DecodeOptions& options) {
  auto rows = std::make_unique<TiffRows>(source, options);
  // Read before the move below, which leaves `rows` null. The rows themselves are not turned; the
  // caller gets the orientation to apply.
  const int orientation = rows->orientation();
  return {std::move(rows), orientation};
}

}  // namespace tessark
