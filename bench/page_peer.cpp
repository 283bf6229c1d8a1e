// The page's bench's native side: a picture decoded once into memory, then
// converted as the page converts it, on one thread, to 120 columns and in
// half blocks at its own width; the best of five runs of each, in seconds.
//   page_peer PICTURE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/convert.h"
#include "core/output_buffer.h"
#include "core/row_source.h"
#include "core/scale.h"
#include "input/decode_options.h"
#include "input/picture_rows.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

class MemoryRows final : public RowSource {
 public:
  explicit MemoryRows(RowSource& source)
      : width_(source.width()), height_(source.height()),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    for (std::int32_t y = 0; y < height_; ++y) source.ReadRow(y, Row(y));
  }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    const RgbColor* row = Row(y);
    std::copy(row, row + width_, out);
  }

 private:
  RgbColor* Row(std::int32_t y) {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  std::int32_t width_;
  std::int32_t height_;
  std::vector<RgbColor> pixels_;
};

// As the page converts: through the front door, on one thread.
double BestSeconds(RowSource& picture, std::optional<std::int32_t> columns, bool blocks) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    PictureStyle style;
    if (blocks) style.color = ColorStyle{ColorMode::kBlocks, ColorDepth::k24Bit};
    PictureLook look;
    look.size = LookSize({picture.width(), picture.height()}, {columns, std::nullopt, 2.0},
                         std::nullopt, PixelRowsPerLine(style.color));
    LookRows rows(picture, look);
    CountingSink sink;
    TextOutput output(sink);
    ConvertOptions options;
    options.threads = 1;
    ConvertPicture(rows, style, output, options);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  using namespace tessark;
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_peer PICTURE\n");
    return 2;
  }
  const std::unique_ptr<ByteSource> file = OpenInputFile(argv[1]);
  const std::unique_ptr<RowSource> decoded = OpenPictureRows(*file, DecodeOptions{});
  MemoryRows picture(*decoded);
  std::printf("native, one thread, %d x %d from memory:\n", picture.width(), picture.height());
  std::printf("  120 columns: %.3f s\n", BestSeconds(picture, 120, false));
  std::printf("  half blocks at its own width: %.3f s\n", BestSeconds(picture, std::nullopt, true));
  return 0;
}
