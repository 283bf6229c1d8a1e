#include "input/webp_rows.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/decode_reduction.h"
#include "input/exif_orientation.h"
#include "input/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "WebP";

// What this adapter calls of libwebp and of libwebpdemux, loaded with the
// first picture that needs them.
// clang-format off
#define WEBP_CALLS(X) \
  X(WebPGetInfo) X(WebPGetFeaturesInternal) X(WebPInitDecoderConfigInternal) X(WebPDecode) \
  X(WebPFreeDecBuffer)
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

struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { Webp().WebPDemuxDelete(demux); }
};
struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* decoder) const { Webp().WebPAnimDecoderDelete(decoder); }
};

// `n` bytes from `p` as a little-endian number.
std::uint64_t LittleEndian(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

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

// The file's bytes: as many as its RIFF header says it has.
std::vector<std::uint8_t> ReadFile(const ByteSource& source) {
  std::uint8_t header[kRiffHeaderBytes];
  if (source.ReadAt(0, header, sizeof header) < sizeof header) {
    RefusePicture(PictureFault::kCutShort, kFormat);
  }
  const std::uint64_t riff = LittleEndian(header + 4, 4);
  const std::uint64_t total = riff + 8;
  if (source.size() < total) RefusePicture(PictureFault::kCutShort, kFormat);
  if (total > SIZE_MAX) throw std::bad_alloc();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
  if (source.ReadAt(0, bytes.data(), bytes.size()) < bytes.size()) {
    RefusePicture(PictureFault::kCutShort, kFormat);
  }
  return bytes;
}

class WebpRows final : public RowSource {
 public:
  WebpRows(std::int32_t width, std::int32_t height, DecodeBuffer rgba, RgbColor background,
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

// The EXIF orientation, 1 where the file has none.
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

}  // namespace

DecodedRows OpenWebpRows(const ByteSource& source, const DecodeOptions& options) {
  CheckDeclaredSize(source, options);
  const std::vector<std::uint8_t> file = ReadFile(source);
  WebPBitstreamFeatures features;
  if (const VP8StatusCode status = Webp().WebPGetFeaturesInternal(
          file.data(), file.size(), &features, WEBP_DECODER_ABI_VERSION);
      status != VP8_STATUS_OK) {
    Refuse(status);
  }
  CheckPictureSize(static_cast<std::uint64_t>(features.width),
                   static_cast<std::uint64_t>(features.height), kFormat, options);
  const WebPData data{file.data(), file.size()};
  const int orientation = FindOrientation(data);

  // A still picture to be scaled well down is shrunk by libwebp while it
  // decodes, as JPEG's is (DecodeReduction), so that only the shrunk
  // picture is held.
  int by = 1;
  if (options.scaled_size && !features.has_animation) {
    const PictureSize stored{features.width, features.height};
    const bool turned = options.orient && orientation >= 5;
    auto swapped = [](PictureSize s) { return PictureSize{s.height, s.width}; };
    PictureSize scaled = options.scaled_size(turned ? swapped(stored) : stored);
    if (turned) scaled = swapped(scaled);
    by = DecodeReduction(stored, scaled);
  }
  const int decoded_width = (features.width + by - 1) / by;
  const int decoded_height = (features.height + by - 1) / by;
  const auto width = static_cast<std::size_t>(decoded_width);
  const auto height = static_cast<std::size_t>(decoded_height);
  MemoryBudget::Grant grant = TakePictureMemory(options, std::uint64_t{width} * height * 4);
  // Not zeroed: the decoder writes every byte, and a file of a few bytes
  // that claims a large picture fails before it writes any, so that its
  // pages are never touched.
  DecodeBuffer rgba(width * height * 4);

  if (features.has_animation) {
    DecodeFirstFrame(data, rgba);
  } else {
    WebPDecoderConfig config;
    if (!Webp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
      throw std::bad_alloc();
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba.data();
    config.output.u.RGBA.stride = decoded_width * 4;
    if (by > 1) {
      config.options.use_scaling = 1;
      config.options.scaled_width = decoded_width;
      config.options.scaled_height = decoded_height;
    }
    config.output.u.RGBA.size = rgba.size();
    const VP8StatusCode status = Webp().WebPDecode(file.data(), file.size(), &config);
    Webp().WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) Refuse(status);
  }

  return {std::make_unique<WebpRows>(decoded_width, decoded_height, std::move(rgba),
                                     options.background, std::move(grant)),
          orientation};
}

}  // namespace tessark
