// RenderCharPicture over a 4000 x 4000 picture in memory, through the Raster
// interface (one virtual call per pixel), against a plain copy of as many
// bytes as the picture's text holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "testing/memory_raster.h"
#include "core/render.h"

namespace tessark {
namespace {

constexpr std::int32_t kSide = 4000;
constexpr std::size_t kTextBytes = static_cast<std::size_t>(kSide) * (kSide + 2);

const MemoryRaster& Picture() {
  static const MemoryRaster raster = [] {
    MemoryRaster r(kSide, kSide);
    std::mt19937 random(7);
    for (std::int32_t y = 0; y < kSide; ++y) {
      RgbColor* row = r.row(y);
      for (std::int32_t x = 0; x < kSide; ++x) {
        const auto v = random();
        row[x] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 16)};
      }
    }
    return r;
  }();
  return raster;
}

// The interface's own cost: a raster that computes its colour instead of
// reading memory, so what remains is the call per pixel and the ramp.
class ComputedRaster final : public Raster {
 public:
  std::int32_t width() const override { return kSide; }
  std::int32_t height() const override { return kSide; }
  RgbColor pixel(std::int32_t x, std::int32_t y) const override {
    const auto v = static_cast<std::uint8_t>(x ^ y);
    return {v, v, v};
  }
};

void CountPixels(benchmark::State& state) {
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kSide) * kSide,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CopyTextBytes(benchmark::State& state) {
  std::vector<char> from(kTextBytes, 'x');
  for (auto _ : state) {
    std::vector<char> to(kTextBytes);
    std::memcpy(to.data(), from.data(), kTextBytes);
    benchmark::DoNotOptimize(to.data());
  }
  CountPixels(state);
}
BENCHMARK(BM_CopyTextBytes)->Unit(benchmark::kMillisecond);

void Render(benchmark::State& state, const Raster& raster) {
  for (auto _ : state) {
    std::string text = RenderCharPicture(raster);
    benchmark::DoNotOptimize(text.data());
  }
  CountPixels(state);
}

void BM_RenderCharPicture(benchmark::State& state) { Render(state, Picture()); }
BENCHMARK(BM_RenderCharPicture)->Unit(benchmark::kMillisecond);

void BM_RenderComputedRaster(benchmark::State& state) { Render(state, ComputedRaster()); }
BENCHMARK(BM_RenderComputedRaster)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) { return tessark::RunWithRatios(argc, argv, "BM_CopyTextBytes"); }
