// libFuzzer target: any bytes as a BMP file, then the accepted picture
// through the rest of the tool's pipeline. Whatever the decoder accepts must
// read back, rows and pixels alike, and render; what it refuses must be
// refused with a PictureError and nothing else. An accepted picture is then
// scaled (area averaging) and written in the form that the input's last
// four bytes choose (line ends, colour, HTML, inversion, a ramp; a width, a
// height, both or neither, and an aspect), and the output must have the
// shape that form promises. The last bytes of a BMP file are pixels or
// nothing the decoder reads, so every seed stays a valid file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/bmp_decoder.h"
#include "core/scale.h"
#include "core/char_map.h"
#include "core/output_buffer.h"
#include "core/html.h"
#include "core/picture_writer.h"
#include "core/render.h"
#include "core/scale.h"
#include "platform/byte_source.h"

namespace {

// Pictures up to this many pixels are read whole; larger ones (a few bytes
// of header can claim a billion pixels) only at their first, middle and
// last rows, so that each input stays quick. The same bound keeps the
// scaler, which reads every source row, to pictures it can read quickly.
constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 16;
constexpr std::int32_t kWidestRow = 1 << 16;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The picture's rows as the tool reads them, each asked-for row checked to
// lie inside the picture.
class ImageRows final : public tessark::RowSource {
 public:
  explicit ImageRows(tessark::BmpImage& image) : image_(image) {}
  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, tessark::RgbColor* out) override {
    Check(y >= 0 && y < image_.height());
    image_.ReadRow(y, out);
  }

 private:
  tessark::BmpImage& image_;
};

struct Form {
  tessark::ScaleRequest scale;
  tessark::LineEnd line_end = tessark::LineEnd::kCrLf;
  bool color = false;
  bool html = false;
  bool invert = false;
  std::string ramp;
};

Form FormOf(const std::uint8_t* data, std::size_t size) {
  Form form;
  form.ramp = std::string(tessark::kStandardRamp);
  if (size < 4) return form;
  const std::uint8_t* tail = data + size - 4;
  const std::uint8_t flags = tail[0];
  form.line_end = (flags & 1) != 0 ? tessark::LineEnd::kLf : tessark::LineEnd::kCrLf;
  form.color = (flags & 2) != 0;
  form.html = (flags & 4) != 0;
  form.invert = (flags & 8) != 0;
  if ((flags & 16) != 0) form.scale.width = tail[1] + 1;
  if ((flags & 32) != 0) form.scale.height = tail[2] + 1;
  form.scale.aspect = std::min(0.1 + tail[3] / 25.0, 10.0);
  switch (flags >> 6) {
    case 1:
      form.ramp = "<&";  // both need escaping in a page
      break;
    case 2:
      form.ramp.clear();
      for (char c = 0x20; c <= 0x7E; ++c) form.ramp += c;
      break;
    default:
      break;
  }
  return form;
}

// The text of `rows` in `form`, checked against the shape the form gives.
void WriteAndCheck(tessark::RowSource& rows, const Form& form) {
  const tessark::CharMap map(form.ramp, form.invert);
  tessark::PictureStyle style;
  style.map = map;
  style.line_end = form.line_end;
  if (form.color) style.color = tessark::ColorStyle{};
  style.html = form.html;
  style.title = "fuzz <&>";
  tessark::StringSink sink;
  tessark::OutputBuffer out(sink, 4096);  // small, so that rows cross flushes
  tessark::WritePicture(rows, style, out);
  out.Flush();
  const std::string& text = sink.text;
  Check(out.total() == text.size());
  const std::string_view nl = tessark::LineEndBytes(form.line_end);
  const auto w = static_cast<std::size_t>(rows.width());
  const auto h = static_cast<std::size_t>(rows.height());
  std::string_view body = text;
  if (form.html) {
    const std::string start = tessark::HtmlPageStart(style);
    const std::string end = tessark::HtmlPageEnd(style);
    Check(body.substr(0, start.size()) == start);
    Check(body.size() >= start.size() + end.size());
    Check(body.substr(body.size() - end.size()) == end);
    body = body.substr(start.size(), body.size() - start.size() - end.size());
  }
  if (!form.color && !form.html) {
    Check(body.size() == h * (w + nl.size()));
    for (std::size_t y = 0; y < h; ++y) {
      const std::string_view row = body.substr(y * (w + nl.size()), w);
      for (char c : row) Check(form.ramp.find(c) != std::string::npos);
      Check(body.substr(y * (w + nl.size()) + w, nl.size()) == nl);
    }
    return;
  }
  // Coloured or a page: one line end a row; in a page without colour no
  // '<' at all, the ramp's own included, which must come escaped.
  std::size_t lines = 0;
  for (std::size_t at = body.find(nl); at != std::string_view::npos;
       at = body.find(nl, at + nl.size())) {
    ++lines;
  }
  Check(lines == h);
  if (form.html && !form.color) Check(body.find('<') == std::string_view::npos);
}

void ScaleAndWrite(tessark::BmpImage& image, const Form& form) {
  ImageRows rows(image);
  tessark::PictureSize size{image.width(), image.height()};
  if (form.scale.width || form.scale.height) {
    try {
      size = tessark::ScaledSize(size, form.scale);
    } catch (const std::range_error&) {
      return;  // a refusal the tool reports
    }
    Check(size.width >= 1 && size.height >= 1);
    if (form.scale.width) Check(size.width == *form.scale.width);
    if (form.scale.height) Check(size.height == *form.scale.height);
    // A side found from a long picture's proportions can give millions of
    // cells (a fine answer, but a slow input); those are not written.
    if (static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) <=
        4 * kWholePixels) {
      tessark::AreaAverageRows scaled(rows, size);
      WriteAndCheck(scaled, form);
    }
  } else {
    WriteAndCheck(rows, form);
  }

  // Scaled to its own size, a picture is itself, cell for pixel.
  tessark::AreaAverageRows same(rows, {image.width(), image.height()});
  std::vector<tessark::RgbColor> a(static_cast<std::size_t>(image.width()));
  std::vector<tessark::RgbColor> b(a.size());
  for (const std::int32_t y : {0, image.height() / 2, image.height() - 1}) {
    image.ReadRow(y, a.data());
    same.ReadRow(y, b.data());
    Check(a == b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tessark::SpanSource source(std::span<const std::uint8_t>(data, size));
  try {
    tessark::BmpImage image(source);
    const std::int32_t w = image.width();
    const std::int32_t h = image.height();
    Check(w > 0 && h > 0);
    const auto pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (pixels <= kWholePixels) {
      std::vector<tessark::RgbColor> row(static_cast<std::size_t>(w));
      for (std::int32_t y = h - 1; y >= 0; --y) {
        image.ReadRow(y, row.data());
        if (y == 0 || y == h / 2 || y == h - 1) {
          for (std::int32_t x = 0; x < w; ++x) {
            Check(image.pixel(x, y) == row[static_cast<std::size_t>(x)]);
          }
        }
      }
      const std::string text = tessark::RenderCharPicture(image);
      Check(text.size() == pixels + 2 * static_cast<std::uint64_t>(h));
      ScaleAndWrite(image, FormOf(data, size));
    } else if (w <= kWidestRow) {
      std::vector<tessark::RgbColor> row(static_cast<std::size_t>(w));
      for (const std::int32_t y : {0, h / 2, h - 1}) image.ReadRow(y, row.data());
    }
  } catch (const tessark::PictureError&) {
    // A refused file: the expected way out.
  }
  return 0;
}
