// The page's way into the conversion: one C function that the page's script
// calls with the picture's size and the look, as the tool's options give it.
// The picture stays on the script's side (the browser decoded it): its RGBA
// rows are asked for a band at a time and composited over the background
// here, as the tool's decoders do; the text goes back to the script a piece
// of at most 1 MiB at a time. So the WebAssembly heap holds one band of rows
// and one piece of text, never the picture nor its text.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/char_map.h"
#include "core/convert.h"
#include "core/output_buffer.h"
#include "core/palette.h"
#include "core/picture_style.h"
#include "core/row_source.h"
#include "core/scale.h"
#include "core/tone.h"

// What the page's script provides (web/tessark_web_api.js).
EM_JS(void, tessark_js_read_rgba,
      (std::int32_t y, std::int32_t x, std::int32_t count, std::int32_t rows, std::uint8_t* out),
      { Module['readRgba'](y, x, count, rows, out); });
EM_JS(void, tessark_js_put, (const char* data, std::size_t size),
      { Module['putText'](data, size); });
EM_JS(void, tessark_js_progress, (std::int32_t done, std::int32_t total),
      { Module['progress'](done, total); });

namespace tessark {
namespace {

// A band of rows read from the script at once: fewer calls across, and a
// small band whatever the picture's height.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;

// `c` at opacity `a` over `background`, rounded to the nearest: the tool's
// compositing of 8-bit samples (input/codec_support.h), so that transparent
// and half-transparent pixels get the tool's colours.
constexpr std::uint8_t Over8(std::uint32_t c, std::uint32_t a, std::uint32_t background) {
  return static_cast<std::uint8_t>((c * a + background * (255 - a) + 127) / 255);
}

// The picture's RGBA rows as the script hands them over, over the
// background. Rows up to kBandBytes / 4 pixels wide come in bands of
// several rows; a wider row is read in the parts that the reader asks for.
class PageRows final : public RowSource {
 public:
  PageRows(std::int32_t width, std::int32_t height, RgbColor background)
      : width_(width), height_(height), background_(background) {
    const std::size_t row_bytes = 4 * static_cast<std::size_t>(width);
    band_rows_ = row_bytes <= kBandBytes
                     ? static_cast<std::int32_t>(std::min<std::size_t>(
                           kBandBytes / row_bytes, static_cast<std::size_t>(height)))
                     : 0;
  }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  void ReadRow(std::int32_t y, RgbColor* out) override { ReadRowPart(y, 0, width_, out); }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) override {
    const std::uint8_t* rgba = nullptr;
    if (band_rows_ > 0) {
      if (y < band_first_ || y >= band_first_ + band_count_) LoadBand(y);
      const auto row = static_cast<std::size_t>(y - band_first_);
      rgba = band_.data() + (row * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    } else {
      band_.resize(4 * static_cast<std::size_t>(count));
      band_first_ = band_count_ = 0;
      tessark_js_read_rgba(y, x, count, 1, band_.data());
      rgba = band_.data();
    }
    for (std::int32_t i = 0; i < count; ++i, rgba += 4) {
      out[i] = {Over8(rgba[0], rgba[3], background_.red),
                Over8(rgba[1], rgba[3], background_.green),
                Over8(rgba[2], rgba[3], background_.blue)};
    }
  }

 private:
  void LoadBand(std::int32_t y) {
    band_first_ = y;
    band_count_ = std::min(band_rows_, height_ - y);
    band_.resize(4 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(band_count_));
    tessark_js_read_rgba(y, 0, width_, band_count_, band_.data());
  }

  std::int32_t width_;
  std::int32_t height_;
  RgbColor background_;
  std::int32_t band_rows_;
  std::vector<std::uint8_t> band_;
  std::int32_t band_first_ = 0;
  std::int32_t band_count_ = 0;
};

class ScriptSink final : public ByteSink {
 public:
  void Put(const char* data, std::size_t size) override { tessark_js_put(data, size); }
};

// Tells the script how far the writer has got, about a hundred times a
// picture.
class ProgressReport {
 public:
  explicit ProgressReport(std::int32_t total)
      : total_(total), step_(std::max<std::int32_t>(1, total / 100)) {}
  void RowsDone(std::int32_t done) {
    if (done != last_ && (done % step_ == 0 || done == total_)) tessark_js_progress(done, total_);
    last_ = done;
  }

 private:
  std::int32_t total_;
  std::int32_t step_;
  std::int32_t last_ = 0;
};

// The look as the tool's options give it.
struct PageLook {
  std::optional<std::int32_t> width;   // -w
  std::optional<std::int32_t> height;  // -H
  bool fit = false;                    // --fit
  double aspect = 2.0;                 // -a
  bool invert = false;                 // -i
  std::string ramp;                    // -r
  ToneRequest tone;                    // --normalize, --gamma
  bool dither = false;                 // --dither
  bool color = false;                  // --color
  ColorMode mode = ColorMode::kChars;  // --color-mode
  ColorDepth depth = ColorDepth::k24Bit;  // --colors
  bool html = false;                   // --html
  bool lf = false;                     // --lf
  std::string title;                   // the file's name, the HTML page's title
};

// The box a fitted picture fills where -w and -H do not give its sides:
// the tool's for a file (cli/look.h).
constexpr PictureSize kFitBox{80, 24};

// The size of the picture that goes out, as the tool finds it for a file:
// as it is, scaled as -w and -H ask, or fitted to the box.
PictureSize OutputSizeOf(PictureSize picture, const PageLook& look, int rows_per_line) {
  std::optional<PictureSize> box;
  if (look.fit) {
    box = kFitBox;
    if (look.width) box->width = *look.width;
    if (look.height) box->height = *look.height;
  }
  return LookSize(picture, {look.width, look.height, look.aspect}, box, rows_per_line);
}

// A number as a person writes it: 20, 1.5.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The tool's refusals of a look that it would not take on its command line,
// in its words.
std::string CheckLook(const PageLook& look) {
  if (look.ramp.size() < 2) return "--ramp: a ramp needs at least two characters";
  for (char c : look.ramp) {
    if (c < 0x20 || c > 0x7E) return "--ramp: a ramp takes printable ASCII characters only";
  }
  if (!(look.tone.gamma >= 0.1 && look.tone.gamma <= 10.0)) {
    return "--gamma: " + NumberText(look.tone.gamma) + " is not a number from 0.1 to 10";
  }
  if (!(look.aspect >= 0.1 && look.aspect <= 10.0)) {
    return "--aspect: " + NumberText(look.aspect) + " is not in the range 0.1 to 10";
  }
  const std::pair<const char*, std::optional<std::int32_t>> sides[] = {{"--width", look.width},
                                                                       {"--height", look.height}};
  for (const auto& [name, side] : sides) {
    if (side && (*side < 1 || *side > kMaxScaledSide)) {
      return std::string(name) + ": " + std::to_string(*side) + " is not in the range 1 to " +
             std::to_string(kMaxScaledSide);
    }
  }
  return {};
}

void Convert(std::int32_t width, std::int32_t height, const PageLook& look) {
  // Transparency is composited over the paper's colour, so that it comes
  // out blank: white, or black when the ramp is inverted.
  const RgbColor background = look.invert ? RgbColor{0, 0, 0} : RgbColor{255, 255, 255};
  PageRows picture(width, height, background);
  PictureStyle style;
  style.map = CharMap(look.ramp, look.invert);
  style.line_end = look.lf ? LineEnd::kLf : LineEnd::kCrLf;
  if (look.color) style.color = ColorStyle{look.mode, look.depth};
  style.html = look.html;
  style.title = look.title;
  style.dither = look.dither;
  style.cell_aspect = look.aspect;  // the page's lines as high as the cells, as the tool's
  PictureLook steps;
  steps.size = OutputSizeOf({width, height}, look, PixelRowsPerLine(style.color));
  steps.tone = look.tone;
  LookRows rows(picture, steps);
  ScriptSink sink;
  TextOutput output(sink);
  ProgressReport progress(rows.rows().height());
  // The page has one thread: no writer may try to start another.
  ConvertOptions options;
  options.threads = 1;
  options.observers.progress = [&progress](std::int32_t done) { progress.RowsDone(done); };
  ConvertPicture(rows, style, output, options);
}

// The text of the last failure, kept for the script to read.
std::string failure;

}  // namespace
}  // namespace tessark

extern "C" {

// Converts a picture of width x height pixels, whose RGBA rows the script
// hands over through Module.readRgba, into text given to Module.putText.
// A side of 0 is not given (no -w, no -H); mode is 0 chars, 1 cells,
// 2 blocks; depth is 16, 256 or 24. Returns null once all the text is out,
// else the cause in the tool's words (the script may have been given part
// of the text by then).
EMSCRIPTEN_KEEPALIVE const char* tessark_convert(
    std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t lines, int fit,
    double aspect, int invert, const char* ramp, int normalize, double gamma, int dither,
    int color, int mode, int depth, int html, int lf, const char* title) {
  using namespace tessark;
  PageLook look;
  if (columns != 0) look.width = columns;
  if (lines != 0) look.height = lines;
  look.fit = fit != 0;
  look.aspect = aspect;
  look.invert = invert != 0;
  look.ramp = ramp;
  look.tone.normalize = normalize != 0;
  look.tone.gamma = gamma;
  look.dither = dither != 0;
  look.color = color != 0;
  look.mode = mode == 1 ? ColorMode::kCells : mode == 2 ? ColorMode::kBlocks : ColorMode::kChars;
  look.depth = depth == 16 ? ColorDepth::k16 : depth == 256 ? ColorDepth::k256 : ColorDepth::k24Bit;
  look.html = html != 0;
  look.lf = lf != 0;
  look.title = title;
  try {
    failure = CheckLook(look);
    if (!failure.empty()) return failure.c_str();
    if (width <= 0 || height <= 0) {
      failure = "picture has no pixels";
      return failure.c_str();
    }
    Convert(width, height, look);
    return nullptr;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return failure.c_str();
}

}  // extern "C"
