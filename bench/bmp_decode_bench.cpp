// The portable BMP decoder plus the character rendering over a 4000 x 4000
// 24-bit bottom-up file in memory, once through pixel() (RenderCharPicture)
// and once through ReadRow (a row of colours, then the character map), against a plain
// copy of the same file's bytes measured in the same run; and the rows alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "input/bmp_decoder.h"
#include "core/char_map.h"
#include "testing/memory_raster.h"
#include "core/render.h"
#include "testing/bmp_fixture.h"

namespace tessark {
namespace {

constexpr std::int32_t kSide = 4000;

const std::vector<std::uint8_t>& File() {
  static const std::vector<std::uint8_t> file = [] {
    MemoryRaster picture(kSide, kSide);
    std::mt19937 random(11);
    for (std::int32_t y = 0; y < kSide; ++y) {
      RgbColor* row = picture.row(y);
      for (std::int32_t x = 0; x < kSide; ++x) {
        const auto v = random();
        row[x] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 16)};
      }
    }
    return WriteBmp24(picture);
  }();
  return file;
}

void PerPixel(benchmark::State& state) {
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kSide) * kSide,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline: the file's bytes copied into a buffer made once.
void BM_CopyFile(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File();
  std::vector<std::uint8_t> to(file.size());
  for (auto _ : state) {
    std::memcpy(to.data(), file.data(), file.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  PerPixel(state);
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

void BM_DecodeRenderByPixel(benchmark::State& state) {
  const SpanSource source(File());
  for (auto _ : state) {
    const BmpImage image(source);
    std::string text = RenderCharPicture(image);
    benchmark::DoNotOptimize(text.data());
  }
  PerPixel(state);
}
BENCHMARK(BM_DecodeRenderByPixel)->Unit(benchmark::kMillisecond);

void BM_DecodeRenderByRow(benchmark::State& state) {
  const SpanSource source(File());
  // The text goes into a buffer made once, as the copy's destination is (a
  // row-by-row converter writes its rows out and never holds the text).
  std::string text(static_cast<std::size_t>(kSide) * (kSide + 2), '\0');
  const CharMap map;
  for (auto _ : state) {
    BmpImage image(source);
    const auto w = static_cast<std::size_t>(image.width());
    std::vector<RgbColor> row(w);
    char* out = text.data();
    for (std::int32_t y = 0; y < image.height(); ++y) {
      image.ReadRow(y, row.data());
      map.MapRow(row.data(), w, out);
      out[w] = '\r';
      out[w + 1] = '\n';
      out += w + 2;
    }
    benchmark::DoNotOptimize(text.data());
  }
  PerPixel(state);
}
BENCHMARK(BM_DecodeRenderByRow)->Unit(benchmark::kMillisecond);

// The decoder's own share of the row path: every row read, nothing made of it.
void BM_DecodeRowsOnly(benchmark::State& state) {
  const SpanSource source(File());
  for (auto _ : state) {
    BmpImage image(source);
    std::vector<RgbColor> row(static_cast<std::size_t>(image.width()));
    for (std::int32_t y = 0; y < image.height(); ++y) {
      image.ReadRow(y, row.data());
      benchmark::DoNotOptimize(row.data());
    }
  }
  PerPixel(state);
}
BENCHMARK(BM_DecodeRowsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) { return tessark::RunWithRatios(argc, argv, "BM_CopyFile"); }
