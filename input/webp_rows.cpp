#include "input/webp_rows.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/decode_reduction.h"
#include "input/exif_orientation.h"
#include "input/little_endian.h"
#include "input/picture_error.h"
#include "input/webp_exif.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "WebP";

// What this adapter calls of libwebp and of libwebpdemux, loaded with the
// first picture that needs them.
// clang-format off
#define WEBP_CALLS(X) \
  X(WebPGetInfo) X(WebPGetFeaturesInternal) X(WebPInitDecoderConfigInternal) X(WebPDecode) \
  X(WebPFreeDecBuffer) X(WebPIDecode) X(WebPIAppend) X(WebPIDecGetRGB) X(WebPIDelete)
#define WEBP_DEMUX_CALLS(X) \
  X(WebPDemuxInternal) X(WebPDemuxDelete) X(WebPDemuxGetI) X(WebPDemuxGetChunk) \
  X(WebPDemuxReleaseChunkIterator) X(WebPAnimDecoderOptionsInitInternal) \
  X(WebPAnimDecoderNewInternal) X(WebPAnimDecoderGetNext) X(WebPAnimDecoderDelete)
// clang-format on
struct WebpCalls {
  WEBP_CALLS(TESSARK_CODEC_CALL)
  WEBP_DEMUX_CALLS(TESSARK_CODEC_CALL)
};
const WebpCalls& Webp() {
  static const WebpCalls loaded = LoadCodecCalls<WebpCalls>(kFormat, [](WebpCalls& calls) {
    {
      const SharedLibrary library(TESSARK_WEBP_SONAME);
      WEBP_CALLS(TESSARK_BIND_CODEC_CALL)
    }
    const SharedLibrary library(TESSARK_WEBPDEMUX_SONAME);
    WEBP_DEMUX_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  return loaded;
}

constexpr std::size_t kRiffHeaderBytes = 12;
// The most of the file read at once: what the incremental decoder is fed
// each time, and the first bytes whose headers are read before it starts.
constexpr std::size_t kInputBytes = 64 * 1024;

struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { Webp().WebPDemuxDelete(demux); }
};
struct IDecoderDelete {
  void operator()(WebPIDecoder* decoder) const { Webp().WebPIDelete(decoder); }
};
struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* decoder) const { Webp().WebPAnimDecoderDelete(decoder); }
};

[[noreturn]] void Refuse(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      RefusePicture(PictureFault::kCutShort, kFormat);
    case VP8_STATUS_OUT_OF_MEMORY:
      throw std::bad_alloc();
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      RefusePicture(PictureFault::kUnsupported, kFormat, "a feature libwebp does not decode");
    default:
      RefusePicture(PictureFault::kCorrupt, kFormat, "bad bitstream");
  }
}

// The size that the first bytes declare, checked before the file is read
// whole: an extended file's canvas (24 bits a side), else the size in the
// bitstream's own header.
void CheckDeclaredSize(const ByteSource& source, const DecodeOptions& options) {
  std::uint8_t head[64] = {};
  const std::size_t got = source.ReadAt(0, head, sizeof head);
  if (got >= 30 && std::memcmp(head + 12, "VP8X", 4) == 0) {
    auto side = [&](std::size_t at) { return 1 + LittleEndian(head + at, 3); };
    CheckPictureSize(side(24), side(27), kFormat, options);
    return;
  }
  int width = 0;
  int height = 0;
  if (Webp().WebPGetInfo(head, got, &width, &height)) {
    CheckPictureSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), kFormat,
                     options);
  }
}

// The file's length: as many bytes as its RIFF header says it has, all of
// which must be there.
std::uint64_t FileBytes(const ByteSource& source) {
  std::uint8_t header[kRiffHeaderBytes];
  if (source.ReadAt(0, header, sizeof header) < sizeof header) {
    RefusePicture(PictureFault::kCutShort, kFormat);
  }
  const std::uint64_t total = LittleEndian(header + 4, 4) + 8;
  if (source.size() < total) RefusePicture(PictureFault::kCutShort, kFormat);
  return total;
}

// The first `count` of the file's bytes.
DecodeBuffer ReadStart(const ByteSource& source, std::uint64_t count) {
  if (count > SIZE_MAX) throw std::bad_alloc();
  DecodeBuffer bytes(static_cast<std::size_t>(count));
  if (source.ReadAt(0, bytes.data(), bytes.size()) < bytes.size()) {
    RefusePicture(PictureFault::kCutShort, kFormat);
  }
  return bytes;
}

// What the headers before the bitstream say, read from as many of the
// first bytes as they take: 64 KiB but after a large chunk of metadata
// (an ICC profile) in front of the picture.
WebPBitstreamFeatures ReadFeatures(const ByteSource& source, std::uint64_t total) {
  std::uint64_t count = total < kInputBytes ? total : kInputBytes;
  for (;;) {
    const DecodeBuffer start = ReadStart(source, count);
    WebPBitstreamFeatures features;
    const VP8StatusCode status = Webp().WebPGetFeaturesInternal(
        start.data(), start.size(), &features, WEBP_DECODER_ABI_VERSION);
    if (status == VP8_STATUS_OK) return features;
    if (status != VP8_STATUS_NOT_ENOUGH_DATA || count == total) Refuse(status);
    count = total / 4 < count ? total : count * 4;
  }
}

// An animation's first frame, composited whole by libwebp's animation
// decoder (which wants the file whole) over a transparent canvas.
class FrameRows final : public RowSource {
 public:
  FrameRows(std::int32_t width, std::int32_t height, DecodeBuffer rgba, RgbColor background,
            MemoryBudget::Grant grant)
      : width_(width),
        height_(height),
        grant_(std::move(grant)),
        rgba_(std::move(rgba)),
        background_(background) {}

  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    const std::uint8_t* p =
        rgba_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4;
    for (std::int32_t x = 0; x < width_; ++x, p += 4) out[x] = Over8(p, background_);
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  MemoryBudget::Grant grant_;  // for rgba_; given back after it
  DecodeBuffer rgba_;
  RgbColor background_;
};

// The first frame of an animation, as shown on its canvas.
void DecodeFirstFrame(const WebPData& data, DecodeBuffer& rgba) {
  WebPAnimDecoderOptions options;
  if (!Webp().WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION))
    throw std::bad_alloc();
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
      Webp().WebPAnimDecoderNewInternal(&data, &options, WEBP_DEMUX_ABI_VERSION));
  if (!decoder) RefusePicture(PictureFault::kCorrupt, kFormat, "bad animation");
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!Webp().WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr) {
    RefusePicture(PictureFault::kCorrupt, kFormat, "bad first frame");
  }
  std::memcpy(rgba.data(), frame, rgba.size());
}

// The EXIF orientation of an animation, 1 where the file has none.
int FindOrientation(const WebPData& data) {
  int orientation = 1;
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(
      Webp().WebPDemuxInternal(&data, 0, nullptr, WEBP_DEMUX_ABI_VERSION));
  if (demux && (Webp().WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) != 0) {
    WebPChunkIterator chunk;
    if (Webp().WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
      orientation =
          ExifOrientation(std::span<const std::uint8_t>(chunk.chunk.bytes, chunk.chunk.size));
      Webp().WebPDemuxReleaseChunkIterator(&chunk);
    }
  }
  return orientation;
}

DecodedRows OpenAnimation(const ByteSource& source, std::uint64_t total,
                          const WebPBitstreamFeatures& features, const DecodeOptions& options) {
  const DecodeBuffer file = ReadStart(source, total);
  const WebPData data{file.data(), file.size()};
  const int orientation = FindOrientation(data);
  const auto width = static_cast<std::size_t>(features.width);
  const auto height = static_cast<std::size_t>(features.height);
  MemoryBudget::Grant grant = TakePictureMemory(options, std::uint64_t{width} * height * 4);
  DecodeBuffer rgba(width * height * 4);
  DecodeFirstFrame(data, rgba);
  return {std::make_unique<FrameRows>(features.width, features.height, std::move(rgba),
                                      options.background, std::move(grant)),
          orientation};
}

// A still picture, decoded as its rows are asked for by libwebp's
// incremental decoder, which is fed the file kInputBytes at a time.
//
// What that holds: libwebp writes the decoded rows into one output buffer
// of the whole (shrunk) picture, addressed by row from its start, so that
// buffer is allocated here whole (3 bytes a pixel for a lossy picture
// without alpha, 4 for the others). Of the file, a lossy picture in one
// token partition (what libwebp's encoder writes by default) keeps only its
// first partition and the data not yet decoded; one in several partitions,
// one with an alpha chunk, and a lossless one keep all their data until the
// end, in libwebp's own copy, and a lossless one its whole picture in ARGB
// besides, since any pixel may copy from any earlier one.
class StillRows final : public RowSource {
 public:
  StillRows(const ByteSource& source, std::uint64_t total, std::int32_t width, std::int32_t height,
            int channels, bool scaled, const DecodeOptions& options, MemoryBudget::Grant grant)
      : source_(source),
        total_(total),
        width_(width),
        height_(height),
        channels_(channels),
        background_(options.background),
        grant_(std::move(grant)),
        // Not zeroed: the decoder writes every byte, and a file of a few
        // bytes that claims a large picture fails before it writes any, so
        // that its pages are never touched.
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                static_cast<std::size_t>(channels)),
        input_(static_cast<std::size_t>(total < kInputBytes ? total : kInputBytes)) {
    if (!Webp().WebPInitDecoderConfigInternal(&config_, WEBP_DECODER_ABI_VERSION))
      throw std::bad_alloc();
    config_.output.colorspace = channels == 3 ? MODE_RGB : MODE_RGBA;
    config_.output.is_external_memory = 1;
    config_.output.u.RGBA.rgba = pixels_.data();
    config_.output.u.RGBA.stride = width * channels;
    config_.output.u.RGBA.size = pixels_.size();
    if (scaled) {
      config_.options.use_scaling = 1;
      config_.options.scaled_width = width;
      config_.options.scaled_height = height;
    }
    decoder_.reset(Webp().WebPIDecode(nullptr, 0, &config_));
    if (!decoder_) throw std::bad_alloc();
  }
  StillRows(const StillRows&) = delete;
  StillRows& operator=(const StillRows&) = delete;

  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    // The last row waits for the end of the decoding, so that a picture
    // whose rows all come is one that libwebp decoded without fault.
    while (y >= decoded_rows_ || (y == height_ - 1 && !done_)) Feed();
    const std::size_t row_bytes =
        static_cast<std::size_t>(width_) * static_cast<std::size_t>(channels_);
    const std::uint8_t* p = pixels_.data() + static_cast<std::size_t>(y) * row_bytes;
    if (channels_ == 3) {
      std::memcpy(static_cast<void*>(out), p, row_bytes);
      return;
    }
    for (std::int32_t x = 0; x < width_; ++x, p += 4) out[x] = Over8(p, background_);
  }

 private:
  // Gives the decoder the next piece of the file and notes the rows it has
  // finished; libwebp writes no row again once it counts it done.
  void Feed() {
    if (done_ || fed_ == total_) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
    const std::uint64_t left = total_ - fed_;
    const std::size_t count = left < input_.size() ? static_cast<std::size_t>(left) : input_.size();
    if (source_.ReadAt(fed_, input_.data(), count) < count) {
      RefusePicture(PictureFault::kCutShort, kFormat);
    }
    fed_ += count;
    const VP8StatusCode status = Webp().WebPIAppend(decoder_.get(), input_.data(), count);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) Fail(status);
    int last_y = 0;
    if (Webp().WebPIDecGetRGB(decoder_.get(), &last_y, nullptr, nullptr, nullptr) != nullptr &&
        last_y > decoded_rows_) {
      decoded_rows_ = last_y < height_ ? last_y : height_;
    }
    if (status == VP8_STATUS_OK) {
      if (decoded_rows_ != height_) Fail(VP8_STATUS_BITSTREAM_ERROR);
      done_ = true;
      decoder_.reset();
    }
  }

  // A failure of the incremental decoder, named as the whole-file decoder
  // names it: given all of the data, the incremental decoder calls a file
  // cut short inside its bitstream damaged, which WebPDecode tells apart.
  // So the file is read whole, once, and decoded again; its status is the
  // fault, and the incremental decoder's only should it decode.
  [[noreturn]] void Fail(VP8StatusCode status) {
    decoder_.reset();
    if (status == VP8_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
    const DecodeBuffer file = ReadStart(source_, total_);
    WebPBitstreamFeatures features;
    if (const VP8StatusCode whole = Webp().WebPGetFeaturesInternal(
            file.data(), file.size(), &features, WEBP_DECODER_ABI_VERSION);
        whole != VP8_STATUS_OK) {
      Refuse(whole);
    }
    WebPDecoderConfig config = config_;
    const VP8StatusCode whole = Webp().WebPDecode(file.data(), file.size(), &config);
    Webp().WebPFreeDecBuffer(&config.output);
    Refuse(whole != VP8_STATUS_OK ? whole : status);
  }

  const ByteSource& source_;
  std::uint64_t total_;
  std::int32_t width_;
  std::int32_t height_;
  int channels_;
  RgbColor background_;
  MemoryBudget::Grant grant_;  // for pixels_; given back after it
  DecodeBuffer pixels_;
  DecodeBuffer input_;
  WebPDecoderConfig config_;  // the decoder's, which must outlive it
  std::unique_ptr<WebPIDecoder, IDecoderDelete> decoder_;
  std::uint64_t fed_ = 0;          // bytes of the file given to the decoder
  std::int32_t decoded_rows_ = 0;  // rows 0 .. decoded_rows_ - 1 are final
  bool done_ = false;
};

}  // namespace

DecodedRows OpenWebpRows(const ByteSource& source, const DecodeOptions& options) {
  CheckDeclaredSize(source, options);
  const std::uint64_t total = FileBytes(source);
  const WebPBitstreamFeatures features = ReadFeatures(source, total);
  CheckPictureSize(static_cast<std::uint64_t>(features.width),
                   static_cast<std::uint64_t>(features.height), kFormat, options);
  if (features.has_animation) return OpenAnimation(source, total, features, options);

  const DecodeBuffer exif = FindWebpExif(source);
  const int orientation = ExifOrientation(std::span<const std::uint8_t>(exif.data(), exif.size()));

  // A still picture to be scaled well down is shrunk by libwebp while it
  // decodes, as JPEG's is (DecodeReduction), so that only the shrunk
  // picture is held.
  int by = 1;
  if (options.scaled_size) {
    const PictureSize stored{features.width, features.height};
    const bool turned = options.orient && orientation >= 5;
    auto swapped = [](PictureSize s) { return PictureSize{s.height, s.width}; };
    PictureSize scaled = options.scaled_size(turned ? swapped(stored) : stored);
    if (turned) scaled = swapped(scaled);
    by = DecodeReduction(stored, scaled);
  }
  const int decoded_width = (features.width + by - 1) / by;
  const int decoded_height = (features.height + by - 1) / by;
  // A lossy picture without an alpha chunk is opaque: its rows are libwebp's
  // RGB as they are, which is what compositing its RGBA would give.
  const int channels = features.format == 1 && !features.has_alpha ? 3 : 4;
  MemoryBudget::Grant grant =
      TakePictureMemory(options, std::uint64_t{static_cast<std::uint32_t>(decoded_width)} *
                                     static_cast<std::uint32_t>(decoded_height) *
                                     static_cast<std::uint32_t>(channels));
  return {std::make_unique<StillRows>(source, total, decoded_width, decoded_height, channels,
                                      by > 1, options, std::move(grant)),
          orientation};
}

}  // namespace tessark
