// The area-averaging scaler over a 4000 x 3000 photograph-sized picture in
// memory, to the widths people use, against writing the same picture at
// one character per pixel: both through the front door to a sink that only
// counts, so what differs is the scaling. First on one thread from rows as
// a decoder leaves them; then on the picture's threads (kPictureThreads)
// from rows stored as a BMP file stores them, copied out a band at a time
// as from the page cache, the one character a pixel to its offsets as a
// new file takes it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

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
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    std::copy(raster_.row(y), raster_.row(y) + raster_.width(), out);
  }

 private:
  const MemoryRaster& raster_ = Picture();
};

// The same picture stored top-down as blue-green-red triples, as an
// uncompressed BMP file of that width holds it (no padding: 4000 x 3 is a
// multiple of 4).
const std::vector<std::uint8_t>& StoredPicture() {
  static const std::vector<std::uint8_t> stored = [] {
    std::vector<std::uint8_t> bytes(std::size_t{3} * kWidth * kHeight);
    std::uint8_t* p = bytes.data();
    for (std::int32_t y = 0; y < kHeight; ++y) {
      const RgbColor* row = Picture().row(y);
      for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
        p[0] = row[x].blue, p[1] = row[x].green, p[2] = row[x].red;
      }
    }
    return bytes;
  }();
  return stored;
}

// The stored picture's rows, also offered as stored rows, which any thread
// may read.
class StoredMemoryRows final : public RowSource, private StoredRows {
 public:
  std::int32_t width() const override { return kWidth; }
  std::int32_t height() const override { return kHeight; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    ConvertRow(y, StoredPicture().data() + RowBytes() * static_cast<std::size_t>(y), out);
  }
  const StoredRows* stored_rows() const override { return this; }

 private:
  std::uint64_t RowBytes() const override { return std::uint64_t{3} * kWidth; }
  Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
    std::memcpy(out, StoredPicture().data() + RowBytes() * static_cast<std::size_t>(first),
                RowBytes() * static_cast<std::size_t>(count));
    return {out, static_cast<std::int64_t>(RowBytes())};
  }
  bool AsBgr() const override { return true; }
  void ConvertRow(std::int32_t, const std::uint8_t* stored, RgbColor* out) const override {
    for (std::int32_t x = 0; x < kWidth; ++x, stored += 3) out[x] = {stored[2], stored[1], stored[0]};
  }
};

// An output that takes bytes in order or at offsets, and only counts.
class CountingOffsets final : public OffsetSink {
 public:
  void PutAt(const char*, std::size_t, std::uint64_t) override {}
};

enum class Look { kPlain, kBlocks };

PictureStyle StyleOf(Look look) {
  PictureStyle style;
  if (look == Look::kBlocks) style.color = ColorStyle{ColorMode::kBlocks, ColorDepth::k24Bit};
  return style;
}

template <typename Rows>
void Convert(benchmark::State& state, std::optional<PictureSize> size, unsigned threads,
             Look look = Look::kPlain) {
  const PictureStyle style = StyleOf(look);
  ConvertOptions options;
  options.threads = threads;
  StoredPicture();
  for (auto _ : state) {
    Rows picture;
    LookRows rows(picture, {size, {}});
    CountingSink sink;
    CountingOffsets offsets;
    TextOutput output{sink, &offsets, {}};
    benchmark::DoNotOptimize(ConvertPicture(rows, style, output, options).bytes);
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneCharacterPerPixel(benchmark::State& state) {
  Convert<MemoryRows>(state, std::nullopt, 1);
}
BENCHMARK(BM_OneCharacterPerPixel)->Unit(benchmark::kMillisecond);

PictureSize SizeFor(benchmark::State& state, Look look) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  return LookSize({kWidth, kHeight}, {width, {}, 2.0}, std::nullopt,
                  PixelRowsPerLine(StyleOf(look).color));
}

void BM_ScaleTo(benchmark::State& state) {
  Convert<MemoryRows>(state, SizeFor(state, Look::kPlain), 1);
}
BENCHMARK(BM_ScaleTo)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StoredOneCharacterPerPixelOnThreads(benchmark::State& state) {
  Convert<StoredMemoryRows>(state, std::nullopt, kPictureThreads);
}
BENCHMARK(BM_StoredOneCharacterPerPixelOnThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(1): 0 plain, 1 24-bit half blocks.
void BM_StoredScaleToOnThreads(benchmark::State& state) {
  const Look look = state.range(1) == 0 ? Look::kPlain : Look::kBlocks;
  Convert<StoredMemoryRows>(state, SizeFor(state, look), kPictureThreads, look);
}
BENCHMARK(BM_StoredScaleToOnThreads)
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same scaled on one thread from the stored rows (read one at a time):
// what the threads save.
void BM_StoredScaleToOnOneThread(benchmark::State& state) {
  Convert<StoredMemoryRows>(state, SizeFor(state, Look::kPlain), 1);
}
BENCHMARK(BM_StoredScaleToOnOneThread)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  return tessark::RunWithRatios(
      argc, argv,
      std::vector<std::string>{"BM_OneCharacterPerPixel",
                               "BM_StoredOneCharacterPerPixelOnThreads/real_time"});
}
