#include "input/png_rows.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/exif_orientation.h"
#include "input/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "PNG";

// What this adapter calls of libspng, loaded with the first picture that needs it.
// clang-format off
#define SPNG_CALLS(X) \
  X(spng_ctx_new) X(spng_ctx_free) X(spng_set_png_stream) X(spng_set_crc_action) \
  X(spng_set_chunk_limits) X(spng_get_ihdr) X(spng_decoded_image_size) X(spng_decode_image) \
  X(spng_decode_row) X(spng_decode_chunks) X(spng_get_plte) X(spng_get_trns) X(spng_get_exif) \
  X(spng_strerror)
// clang-format on
struct SpngCalls {
  SPNG_CALLS(TESSARK_CODEC_CALL)
};
const SpngCalls& Spng() {
  static const SpngCalls loaded = LoadCodecCalls<SpngCalls>(kFormat, [](SpngCalls& calls) {
    const SharedLibrary library(TESSARK_SPNG_SONAME);
    SPNG_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  return loaded;
}

// Ancillary chunks (text, profiles, EXIF) that libspng keeps while decoding
// (the pixel data is not counted):
// no more than this in all, so that a file of many large chunks cannot
// grow the memory without bound.
constexpr std::size_t kChunkCacheBytes = std::size_t{64} << 20;

static_assert(sizeof(RgbColor) == 3, "opaque rows are decoded straight into RgbColor");

struct ContextFree {
  void operator()(spng_ctx* ctx) const { Spng().spng_ctx_free(ctx); }
};

class PngRows final : public RowSource {
 public:
  PngRows(const ByteSource& source, const DecodeOptions& options)
      : options_(options), reader_(source) {
    Start();
    if (spng_exif exif{}; Spng().spng_get_exif(ctx_.get(), &exif) == 0) {
      orientation_ = ExifOrientation(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(exif.data), exif.length));
    }
  }

  int orientation() const { return orientation_; }
  std::int32_t width() const override { return static_cast<std::int32_t>(ihdr_.width); }
  std::int32_t height() const override { return static_cast<std::int32_t>(ihdr_.height); }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    const std::uint8_t* row = nullptr;
    if (opaque_ && !interlaced()) {
      // Decoded straight into the colours: nothing to composite.
      if (y < next_row_) Start();
      while (next_row_ < y) DecodeNextRow(image_.data());
      DecodeNextRow(reinterpret_cast<std::uint8_t*>(out));
      return;
    }
    if (interlaced()) {
      row = image_.data() + static_cast<std::size_t>(y) * RowBytes();
    } else {
      if (y < next_row_) Start();
      while (next_row_ <= y) DecodeNextRow(image_.data());
      row = image_.data();
    }
    Convert(row, out);
  }

 private:
  bool interlaced() const { return ihdr_.interlace_method != SPNG_INTERLACE_NONE; }
  bool wide() const { return ihdr_.bit_depth == 16; }
  // Palette pictures come as their indices, which are checked against the
  // palette here (libspng would draw an index past it as black).
  bool indexed() const { return ihdr_.color_type == SPNG_COLOR_TYPE_INDEXED; }
  int format() const {
    if (opaque_) return SPNG_FMT_RGB8;
    return indexed() ? SPNG_FMT_PNG : wide() ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  }
  std::size_t RowBytes() const {
    if (indexed()) return (static_cast<std::size_t>(ihdr_.width) * ihdr_.bit_depth + 7) / 8;
    if (opaque_) return static_cast<std::size_t>(ihdr_.width) * 3;
    return static_cast<std::size_t>(ihdr_.width) * (wide() ? 8 : 4);
  }

  static int Read(spng_ctx*, void* user, void* dest, std::size_t length) {
    auto* self = static_cast<PngRows*>(user);
    std::size_t got = 0;
    if (!self->pending_.Run([&] { got = self->reader_.Read(dest, length); })) {
      return SPNG_IO_ERROR;
    }
    return got == length ? 0 : SPNG_IO_EOF;
  }

  // A libspng failure as the cause a user can act on.
  [[noreturn]] void Refuse(int error) {
    pending_.RethrowIfAny();
    if (error == SPNG_IO_EOF || reader_.hit_end()) RefusePicture(PictureFault::kCutShort, kFormat);
    if (error == SPNG_EMEM) throw std::bad_alloc();
    RefusePicture(PictureFault::kCorrupt, kFormat, Spng().spng_strerror(error));
  }
  void Check(int error) {
    if (error != 0) Refuse(error);
  }

  // Opens the stream from its first byte: at construction, and again when a
  // row before the last one is asked for.
  void Start() {
    ctx_.reset(Spng().spng_ctx_new(0));
    if (!ctx_) throw std::bad_alloc();
    reader_.Seek(0);
    next_row_ = 0;
    spng_ctx* ctx = ctx_.get();
    Check(Spng().spng_set_png_stream(ctx, &PngRows::Read, this));
    // A bad checksum anywhere is damage, not something to decode around.
    Check(Spng().spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR));
    Check(Spng().spng_set_chunk_limits(ctx, kChunkCacheBytes, kChunkCacheBytes));
    Check(Spng().spng_get_ihdr(ctx, &ihdr_));
    CheckPictureSize(ihdr_.width, ihdr_.height, kFormat, options_);
    // Grey and RGB of at most 8 bits without a transparent colour have
    // nothing to composite: their rows come as RGB.
    spng_trns trns{};
    opaque_ = (ihdr_.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
               ihdr_.color_type == SPNG_COLOR_TYPE_TRUECOLOR) &&
              ihdr_.bit_depth <= 8 && Spng().spng_get_trns(ctx, &trns) != 0;
    std::size_t image_bytes = 0;
    Check(Spng().spng_decoded_image_size(ctx, format(), &image_bytes));
    if (interlaced()) {
      // libspng hands interlaced pictures over whole.
      if (image_grant_.bytes() < image_bytes) {
        image_grant_ = {};
        image_grant_ = TakePictureMemory(options_, image_bytes);
      }
      // Not zeroed: the decoder writes every byte, and a file of a few
      // bytes that claims a large picture fails before it writes any, so
      // that its pages are never touched. But palette indices of fewer
      // than 8 bits, which it sets bit by bit into zeroed bytes (at most
      // half a byte a pixel).
      image_.Resize(image_bytes);
      if (indexed() && ihdr_.bit_depth < 8) std::fill_n(image_.data(), image_.size(), 0);
      Check(
          Spng().spng_decode_image(ctx, image_.data(), image_.size(), format(), SPNG_DECODE_TRNS));
      Finish();
    } else {
      image_.Resize(RowBytes());
      Check(Spng().spng_decode_image(ctx, nullptr, 0, format(),
                                     SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    }
    if (indexed()) LoadPalette();
  }

  void LoadPalette() {
    spng_plte plte{};
    Check(Spng().spng_get_plte(ctx_.get(), &plte));
    spng_trns trns{};
    const bool has_trns = Spng().spng_get_trns(ctx_.get(), &trns) == 0;
    palette_.clear();
    for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
      const spng_plte_entry& e = plte.entries[i];
      const std::uint8_t alpha = has_trns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
      const std::uint8_t rgba[4] = {e.red, e.green, e.blue, alpha};
      palette_.push_back(Over8(rgba, options_.background));
    }
  }

  void DecodeNextRow(std::uint8_t* row) {
    const int result = Spng().spng_decode_row(ctx_.get(), row, RowBytes());
    if (result != 0 && result != SPNG_EOI) Refuse(result);
    ++next_row_;
    if (next_row_ == height()) Finish();
  }

  // The chunks after the pixels, up to IEND, must be whole too: a file cut
  // there is cut short all the same.
  void Finish() { Check(Spng().spng_decode_chunks(ctx_.get())); }

  void Convert(const std::uint8_t* row, RgbColor* out) const {
    const std::int32_t w = width();
    if (indexed()) {
      const int bits = ihdr_.bit_depth;
      const unsigned mask = (1U << bits) - 1;
      for (std::int32_t x = 0; x < w; ++x) {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        const unsigned index =
            (static_cast<unsigned>(row[bit / 8]) >> (8 - bits - static_cast<int>(bit % 8))) & mask;
        if (index >= palette_.size()) RefusePicture(PictureFault::kPaletteIndex, kFormat);
        out[x] = palette_[index];
      }
    } else if (wide()) {
      for (std::int32_t x = 0; x < w; ++x) {
        std::uint16_t rgba[4];
        std::memcpy(rgba, row + static_cast<std::size_t>(x) * 8, sizeof rgba);
        out[x] = Over16(rgba, options_.background);
      }
    } else if (opaque_) {
      std::memcpy(static_cast<void*>(out), row, static_cast<std::size_t>(w) * 3);
    } else {
      for (std::int32_t x = 0; x < w; ++x) {
        out[x] = Over8(row + static_cast<std::size_t>(x) * 4, options_.background);
      }
    }
  }

  DecodeOptions options_;
  int orientation_ = 1;
  SourceReader reader_;
  PendingException pending_;
  std::unique_ptr<spng_ctx, ContextFree> ctx_;
  spng_ihdr ihdr_{};
  std::int32_t next_row_ = 0;
  MemoryBudget::Grant image_grant_;  // for an interlaced picture; given back after it
  DecodeBuffer image_;               // the row being read, or the interlaced picture
  bool opaque_ = false;              // decoded as RGB, nothing to composite
  std::vector<RgbColor> palette_;    // already over the background
};

}  // namespace

DecodedRows OpenPngRows(const ByteSource& source, const DecodeOptions& options) {
  auto rows = std::make_unique<PngRows>(source, options);
  const int orientation = rows->orientation();
  return {std::move(rows), orientation};
}

}  // namespace tessark
