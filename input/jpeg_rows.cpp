#include "input/jpeg_rows.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>
// After jpeglib.h: the message codes and ERREXIT.
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "input/codec_library.h"
#include "input/codec_support.h"
#include "input/decode_reduction.h"
#include "input/exif_orientation.h"
#include "input/picture_error.h"

namespace tessark {
namespace {

constexpr const char kFormat[] = "JPEG";

// What this adapter calls of libjpeg, loaded with the first picture that needs it.
// clang-format off
#define JPEG_CALLS(X) \
  X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_save_markers) \
  X(jpeg_read_header) X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress) \
  X(jpeg_resync_to_restart)
// clang-format on
struct JpegCalls {
  JPEG_CALLS(TESSARK_CODEC_CALL)
};
const JpegCalls& Jpeg() {
  static const JpegCalls loaded = LoadCodecCalls<JpegCalls>(kFormat, [](JpegCalls& calls) {
    const SharedLibrary library(TESSARK_JPEG_SONAME);
    JPEG_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  return loaded;
}

constexpr std::size_t kInputBytes = 64 * 1024;
// The most scans a progressive file may have: each scan is a pass over the
// whole picture, and a few hundred bytes can declare thousands of them.
constexpr int kMaxScans = 500;
// What libjpeg-turbo may allocate besides the whole-picture coefficients.
constexpr std::uint64_t kWorkingBytes = std::uint64_t{64} << 20;

static_assert(sizeof(RgbColor) == 3, "rows are decoded straight into RgbColor");

// Everything libjpeg's callbacks reach, found from the decompressor's
// client_data.
struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr input{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  bool created = false;
  bool cut_short = false;
  bool too_many_scans = false;
  char message[JMSG_LENGTH_MAX] = {};
  SourceReader* reader = nullptr;
  PendingException* pending = nullptr;
  std::vector<JOCTET> buffer;

  ~Decoder() {
    if (created) Jpeg().jpeg_destroy_decompress(&info);
  }
};

Decoder& DecoderOf(j_common_ptr info) { return *static_cast<Decoder*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) {
  Decoder& d = DecoderOf(info);
  info->err->format_message(info, d.message);
  std::longjmp(d.jump, 1);
}

// libjpeg reports damage it decodes around (a missing end, bad Huffman
// data, a scan cut short) as warnings and fills the gaps with grey; here a
// warning refuses the file, as djpeg -strict does.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) ErrorExit(info);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  Decoder& d = DecoderOf(reinterpret_cast<j_common_ptr>(info));
  std::size_t got = 0;
  if (!d.pending->Run([&] { got = d.reader->Read(d.buffer.data(), d.buffer.size()); })) {
    ERREXIT(info, JERR_FILE_READ);
  }
  if (got == 0) {
    d.cut_short = true;
    ERREXIT(info, JERR_INPUT_EOF);
  }
  info->src->next_input_byte = d.buffer.data();
  info->src->bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& src = *info->src;
  const auto n = static_cast<std::size_t>(count);
  if (n <= src.bytes_in_buffer) {
    src.next_input_byte += n;
    src.bytes_in_buffer -= n;
    return;
  }
  Decoder& d = DecoderOf(reinterpret_cast<j_common_ptr>(info));
  d.reader->Seek(d.reader->offset() + (n - src.bytes_in_buffer));
  src.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr) {}

void CountScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    DecoderOf(info).too_many_scans = true;
    ERREXIT(info, JERR_BAD_PROGRESSION);
  }
}

class JpegRows final : public RowSource {
 public:
  JpegRows(const ByteSource& source, const DecodeOptions& options)
      : options_(options), reader_(source) {
    Start();
  }

  int orientation() const { return orientation_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (y < next_row_) Start();
    while (next_row_ < y) DecodeRow(scratch_.data());
    if (channels_ == 3) {
      DecodeRow(reinterpret_cast<JSAMPLE*>(out));
    } else {
      DecodeRow(scratch_.data());
      Convert(out);
    }
  }

 private:
  // Runs one libjpeg call; a libjpeg error comes back here by longjmp and
  // is thrown from here, so no C++ frame is ever jumped over. `call` holds
  // nothing that needs destroying.
  template <typename Call>
  void Run(Call&& call) {
    if (setjmp(d_->jump) == 0) {
      call();
    } else {
      Throw();
    }
  }

  [[noreturn]] void Throw() {
    pending_.RethrowIfAny();
    if (d_->cut_short) RefusePicture(PictureFault::kCutShort, kFormat);
    if (d_->too_many_scans) {
      RefusePicture(PictureFault::kCorrupt, kFormat,
                    "more than " + std::to_string(kMaxScans) + " scans");
    }
    if (d_->errors.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
    RefusePicture(PictureFault::kCorrupt, kFormat, d_->message);
  }

  void Start() {
    d_ = std::make_unique<Decoder>();
    Decoder& d = *d_;
    d.reader = &reader_;
    d.pending = &pending_;
    d.buffer.resize(kInputBytes);
    reader_.Seek(0);
    next_row_ = 0;
    d.info.client_data = &d;
    d.info.err = Jpeg().jpeg_std_error(&d.errors);
    d.errors.error_exit = &ErrorExit;
    d.errors.emit_message = &EmitMessage;
    Run([&] {
      Jpeg().jpeg_CreateDecompress(&d.info, JPEG_LIB_VERSION, sizeof(d.info));
      d.created = true;
    });
    d.input.init_source = &InitSource;
    d.input.fill_input_buffer = &FillInput;
    d.input.skip_input_data = &SkipInput;
    d.input.resync_to_restart = Jpeg().jpeg_resync_to_restart;
    d.input.term_source = &TermSource;
    d.info.src = &d.input;
    d.progress.progress_monitor = &CountScans;
    d.info.progress = &d.progress;
    Run([&] {
      Jpeg().jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
      Jpeg().jpeg_read_header(&d.info, TRUE);
    });
    CheckPictureSize(d.info.image_width, d.info.image_height, kFormat, options_);
    orientation_ = FindOrientation();
    if (reduction_ == 0) reduction_ = ReductionOf(d.info.image_width, d.info.image_height);
    // The DCT scaling: each side divided, rounded up.
    d.info.scale_num = 1;
    const auto by = static_cast<JDIMENSION>(reduction_);
    d.info.scale_denom = by;
    width_ = static_cast<std::int32_t>((d.info.image_width + by - 1) / by);
    height_ = static_cast<std::int32_t>((d.info.image_height + by - 1) / by);

    // The coefficients of a progressive picture: 2 bytes a sample, up to
    // four full-size channels. Past that the library refuses rather than
    // allocating.
    const std::uint64_t limit = options_.max_pixels * 8 + kWorkingBytes;
    d.info.mem->max_memory_to_use =
        static_cast<long>(limit < 0x7FFFFFFFFFFFULL ? limit : 0x7FFFFFFFFFFFULL);
    switch (d.info.jpeg_color_space) {
      case JCS_GRAYSCALE:
        d.info.out_color_space = JCS_GRAYSCALE;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        d.info.out_color_space = JCS_CMYK;
        break;
      default:
        d.info.out_color_space = JCS_RGB;
        break;
    }
    Run([&] { Jpeg().jpeg_start_decompress(&d.info); });
    channels_ = d.info.output_components;
    if (d.info.output_width != static_cast<JDIMENSION>(width_) ||
        d.info.output_height != static_cast<JDIMENSION>(height_) ||
        (channels_ != 1 && channels_ != 3 && channels_ != 4)) {
      RefusePicture(PictureFault::kUnsupported, kFormat, "unusual output layout");
    }
    // Adobe's CMYK files store each ink inverted.
    inverted_ = d.info.saw_Adobe_marker;
    scratch_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(channels_), 0);
  }

  // By how much to shrink the picture while decoding it, as its scaled
  // size allows: worked out once, from the first header read.
  int ReductionOf(JDIMENSION width, JDIMENSION height) const {
    if (!options_.scaled_size) return 1;
    const PictureSize stored{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    const bool turned = options_.orient && orientation_ >= 5;
    auto swapped = [](PictureSize s) { return PictureSize{s.height, s.width}; };
    PictureSize scaled = options_.scaled_size(turned ? swapped(stored) : stored);
    if (turned) scaled = swapped(scaled);
    return DecodeReduction(stored, scaled);
  }

  int FindOrientation() const {
    for (jpeg_saved_marker_ptr m = d_->info.marker_list; m != nullptr; m = m->next) {
      static constexpr char kExif[] = "Exif\0";
      if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
          std::memcmp(m->data, kExif, 6) == 0) {
        return ExifOrientation(std::span<const std::uint8_t>(m->data, m->data_length));
      }
    }
    return 1;
  }

  void DecodeRow(JSAMPLE* row) {
    Decoder& d = *d_;
    Run([&] {
      JSAMPROW rows[1] = {row};
      // Our source never suspends, so each call gives its row.
      if (Jpeg().jpeg_read_scanlines(&d.info, rows, 1) != 1) {
        d.cut_short = true;
        ERREXIT(&d.info, JERR_INPUT_EOF);
      }
    });
    ++next_row_;
    // The rest of the file, up to its end marker, must be there too.
    if (next_row_ == height_) Run([&] { Jpeg().jpeg_finish_decompress(&d.info); });
  }

  void Convert(RgbColor* out) const {
    const std::uint8_t* p = scratch_.data();
    if (channels_ == 1) {
      for (std::int32_t x = 0; x < width_; ++x) out[x] = {p[x], p[x], p[x]};
      return;
    }
    for (std::int32_t x = 0; x < width_; ++x, p += 4) {
      std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted_) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      // Now each is how much of the paper shows through that ink.
      out[x] = {static_cast<std::uint8_t>((c * k + 127) / 255),
                static_cast<std::uint8_t>((m * k + 127) / 255),
                static_cast<std::uint8_t>((y * k + 127) / 255)};
    }
  }

  DecodeOptions options_;
  int orientation_ = 1;
  int reduction_ = 0;  // 1, 2, 4 or 8 once the first header is read
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  SourceReader reader_;
  PendingException pending_;
  std::unique_ptr<Decoder> d_;
  std::int32_t next_row_ = 0;
  int channels_ = 3;
  bool inverted_ = false;
  std::vector<JSAMPLE> scratch_;
};

}  // namespace

DecodedRows OpenJpegRows(const ByteSource& source, const DecodeOptions& options) {
  auto rows = std::make_unique<JpegRows>(source, options);
  const int orientation = rows->orientation();
  return {std::move(rows), orientation};
}

}  // namespace tessark
