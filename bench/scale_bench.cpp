// The area-averaging scaler over a 4000 x 3000 photograph-sized picture in
// memory, to the widths people use, against writing the same picture at
// one character per pixel: both through the front door on one thread, to
// a sink that only counts, so what differs is the scaling.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/ratio_reporter.h"
#include "core/convert.h"
#include "core/output_buffer.h"
#include "testing/memory_raster.h"

namespace tessark {
namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

const MemoryRaster& Picture() {
  static const MemoryRaster raster = [] {
    MemoryRaster r(kWidth, kHeight);
    std::mt19937 random(7);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      RgbColor* row = r.row(y);
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const auto v = random();
        row[x] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 16)};
      }
    }
    return r;
  }();
  return raster;
}

// A memory picture's rows, copied out of memory as a decoder would leave them.
class MemoryRows final : public RowSource {
 public:
  explicit MemoryRows(const MemoryRaster& raster) : raster_(raster) {}
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    std::copy(raster_.row(y), raster_.row(y) + raster_.width(), out);
  }

 private:
  const MemoryRaster& raster_;
};

void Convert(benchmark::State& state, std::optional<PictureSize> size) {
  PictureStyle style;
  ConvertOptions options;
  options.threads = 1;
  for (auto _ : state) {
    MemoryRows picture(Picture());
    LookRows rows(picture, {size, {}});
    CountingSink sink;
    TextOutput output{sink};
    benchmark::DoNotOptimize(ConvertPicture(rows, style, output, options).bytes);
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneCharacterPerPixel(benchmark::State& state) { Convert(state, std::nullopt); }
BENCHMARK(BM_OneCharacterPerPixel)->Unit(benchmark::kMillisecond);

void BM_ScaleTo(benchmark::State& state) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  Convert(state, ScaledSize({kWidth, kHeight}, {width, {}, 2.0}));
}
BENCHMARK(BM_ScaleTo)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  return tessark::RunWithRatios(argc, argv, "BM_OneCharacterPerPixel");
}
