/*
 * Decodes a GIF's first frame through giflib and lays it over the background colour, one screen
 * row at a time. Start opens the file and stops at the frame's pixels; ReadRow then decodes
 * forward, and calls Start again to go back. An interlaced frame is decoded whole in Start, after
 * which ReadRow just looks rows up. Exceptions from the byte source are parked in pending_ while
 * giflib is on the stack, and Refuse throws them on.
 */
#include "input/gif_rows.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "GIF";

// What this adapter calls of giflib, loaded with the first picture that needs it.
// clang-format off
#define GIF_CALLS(X) \
  X(DGifOpen) X(DGifCloseFile) X(DGifGetRecordType) X(DGifGetImageDesc) X(DGifGetLine) \
  X(DGifGetExtension) X(DGifGetExtensionNext) X(DGifExtensionToGCB) X(GifErrorString)
// clang-format on
struct GifCalls {
  GIF_CALLS(TESSARK_CODEC_CALL)
};
// The static is filled on first use; if loading throws, it stays unset and the next call tries
// again.
const GifCalls& Gif() {
  static const GifCalls loaded = LoadCodecCalls<GifCalls>(kFormat, [](GifCalls& calls) {
    const SharedLibrary library(TESSARK_GIF_SONAME);
    GIF_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  return loaded;
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    // A deleter can't report a failure, so the close error is dropped.
    int error = 0;
    Gif().DGifCloseFile(gif, &error);
  }
};

// The rows of an interlaced frame come in four passes: every 8th row from
// row 0, every 8th from 4, every 4th from 2, every 2nd from 1.
constexpr int kPassStart[] = {0, 4, 2, 1};
constexpr int kPassStep[] = {8, 8, 4, 2};

class GifRows final : public RowSource {
 public:
  GifRows(const ByteSource& source, const DecodeOptions& options)
      : options_(options), reader_(source) {
    Start();
  }

  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    // Filled first, so rows and columns outside the frame and transparent pixels need no further
    // work.
    std::fill(out, out + width_, options_.background);
    if (y < top_ || y >= top_ + frame_height_) return;
    const std::int32_t frame_y = y - top_;
    const GifPixelType* indices = nullptr;
    if (interlaced_) {
      indices = frame_.data() +
                static_cast<std::size_t>(frame_y) * static_cast<std::size_t>(frame_width_);
    } else {
      // giflib only reads forward. After row 7, next_row_ is 8: asking for row 3 starts over and
      // decodes rows 0 to 3, and asking for row 7 again starts over too.
      if (frame_y < next_row_) Start();
      while (next_row_ <= frame_y) DecodeRow(frame_.data());
      indices = frame_.data();
    }
    for (std::int32_t fx = 0; fx < frame_width_; ++fx) {
      const int index = indices[fx];
      // Tested before the clipping and transparency below, so a bad index refuses the file even
      // where it wouldn't be drawn.
      if (index >= palette_->ColorCount) RefusePicture(PictureFault::kPaletteIndex, kFormat);
      const std::int32_t x = left_ + fx;
      if (x >= width_ || index == transparent_) continue;
      const GifColorType& c = palette_->Colors[index];
      out[x] = {c.Red, c.Green, c.Blue};
    }
  }

 private:
  // Called from giflib's C code, which an exception must not cross: a failure is kept in pending_
  // and giflib sees a read of 0 bytes.
  static int Read(GifFileType* gif, GifByteType* out, int count) {
    auto* self = static_cast<GifRows*>(gif->UserData);
    std::size_t got = 0;
    if (count <= 0 || !self->pending_.Run([&] {
          got = self->reader_.Read(out, static_cast<std::size_t>(count));
        })) {
      return 0;
    }
    return static_cast<int>(got);
  }

  [[noreturn]] void Refuse(int error) {
    // Comes first because giflib knows a failed source only as a short read, which would otherwise
    // be reported as a cut file.
    pending_.RethrowIfAny();
    if (reader_.hit_end() || error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) {
      RefusePicture(PictureFault::kCutShort, kFormat);
    }
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
    const char* text = Gif().GifErrorString(error);
    RefusePicture(PictureFault::kCorrupt, kFormat, text != nullptr ? text : "unknown error");
  }
  // Needs an open gif_, where giflib leaves its error code. A failed open has none, so Start
  // passes that code to Refuse directly.
  void Check(int result) {
    if (result == GIF_ERROR) Refuse(gif_->Error);
  }

  // Reads the file up to the first frame's pixels: at construction, and
  // again when a row before the last one is asked for.
  void Start() {
    // Closing frees giflib's colour maps, so palette_ dangles from here until it is set again
    // below.
    gif_.reset();
    reader_.Seek(0);
    next_row_ = 0;
    int error = 0;
    // giflib keeps this pointer as UserData for Read, so the object must stay at its address while
    // the file is open.
    gif_.reset(Gif().DGifOpen(this, &GifRows::Read, &error));
    if (!gif_) Refuse(error);
    GifFileType* gif = gif_.get();
    transparent_ = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      Check(Gif().DGifGetRecordType(gif, &record));
      if (record == TERMINATE_RECORD_TYPE) RefusePicture(PictureFault::kNoPixels, kFormat);
      if (record == IMAGE_DESC_RECORD_TYPE) break;
      if (record != EXTENSION_RECORD_TYPE) continue;
      int code = 0;
      GifByteType* block = nullptr;
      // An extension is a chain of sub-blocks, each led by its length in block[0]. The chain must
      // be read to its null end before the next record can be.
      Check(Gif().DGifGetExtension(gif, &code, &block));
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control{};
        if (Gif().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
          // A later control block before the frame overrides an earlier one.
          transparent_ = control.TransparentColor;
        }
      }
      while (block != nullptr) Check(Gif().DGifGetExtensionNext(gif, &block));
    }
    Check(Gif().DGifGetImageDesc(gif));
    const GifImageDesc& frame = gif->Image;
    CheckPictureSize(static_cast<std::uint64_t>(std::max(0, frame.Width)),
                     static_cast<std::uint64_t>(std::max(0, frame.Height)), kFormat, options_);
    // The picture is the logical screen; a file that leaves it empty is
    // shown as its first frame.
    const bool has_screen = gif->SWidth > 0 && gif->SHeight > 0;
    // With an empty screen, a 3 x 2 frame at left 1, top 0 gives a 4 x 2 picture whose column 0 is
    // background.
    const int screen_width = has_screen ? gif->SWidth : frame.Left + frame.Width;
    const int screen_height = has_screen ? gif->SHeight : frame.Top + frame.Height;
    // Passing the frame's check isn't enough: the screen may be far larger than the frame.
    CheckPictureSize(static_cast<std::uint64_t>(screen_width),
                     static_cast<std::uint64_t>(screen_height), kFormat, options_);
    width_ = screen_width;
    height_ = screen_height;
    left_ = frame.Left;
    top_ = frame.Top;
    frame_width_ = frame.Width;
    frame_height_ = frame.Height;
    interlaced_ = frame.Interlace;
    // The frame's own colours win over the global ones. Both belong to gif_.
    palette_ = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (palette_ == nullptr || palette_->ColorCount <= 0) {
      RefusePicture(PictureFault::kNoPalette, kFormat);
    }
    if (interlaced_) {
      const std::size_t frame_bytes =
          static_cast<std::size_t>(frame_width_) * static_cast<std::size_t>(frame_height_);
      // The grant is taken before the buffer grows, and a smaller one goes back first so the two
      // aren't held together.
      if (frame_grant_.bytes() < frame_bytes) {
        frame_grant_ = {};
        frame_grant_ = TakePictureMemory(options_, frame_bytes);
      }
      frame_.assign(
          static_cast<std::size_t>(frame_width_) * static_cast<std::size_t>(frame_height_), 0);
      // Lines arrive in pass order and are stored at their true place: 11 rows come as 0, 8, 4, 2,
      // 6, 10, 1, 3, 5, 7, 9.
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kPassStart[pass]; y < frame_height_; y += kPassStep[pass]) {
          DecodeRow(frame_.data() +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(frame_width_));
        }
      }
    } else {
      frame_.assign(static_cast<std::size_t>(frame_width_), 0);
    }
  }

  // `row` must have room for frame_width_ indices. next_row_ moves on only after success, as Check
  // throws otherwise.
  void DecodeRow(GifPixelType* row) {
    Check(Gif().DGifGetLine(gif_.get(), row, frame_width_));
    ++next_row_;
  }

  DecodeOptions options_;
  SourceReader reader_;
  PendingException pending_;
  std::unique_ptr<GifFileType, GifClose> gif_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::int32_t frame_width_ = 0;
  std::int32_t frame_height_ = 0;
  bool interlaced_ = false;
  int transparent_ = NO_TRANSPARENT_COLOR;
  const ColorMapObject* palette_ = nullptr;
  // The first frame row not yet decoded, counted from the frame's top, not the screen's.
  std::int32_t next_row_ = 0;
  MemoryBudget::Grant frame_grant_;  // for an interlaced frame; given back after it
  std::vector<GifPixelType> frame_;  // the row being read, or the interlaced frame
};

}  // namespace

DecodedRows OpenGifRows(const ByteSource& source, const DecodeOptions& options) {
  // The constructor already reads up to the pixels, so a bad header is refused here. The 1 is the
  // orientation: as stored.
  return {std::make_unique<GifRows>(source, options), 1};
}

}  // namespace tessark
