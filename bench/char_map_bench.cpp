// The character map alone over the rows of a 4000 x 4000 picture, on every
// path this machine has (the table, SSSE3, AVX2), from a BMP file's
// blue-green-red bytes and from red-green-blue pixels, as ratios to the SSSE3
// path from blue-green-red bytes (the table where the processor has no
// SSSE3), measured in the same rounds. The rows come from a band of half a MiB
// mapped again and again, as the tool maps each band it has just read (so
// the band is in the cache, and the figures are the map's, not memory's).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/char_map.h"

namespace tessark {
namespace {

constexpr std::size_t kSide = 4000;
constexpr std::size_t kBandRows = (std::size_t{1} << 19) / (3 * kSide);

// Random bytes: three a pixel, a band's worth.
const std::vector<std::uint8_t>& Band() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(3 * kSide * kBandRows);
    std::mt19937 random(13);
    for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(random());
    return b;
  }();
  return bytes;
}

void MapPicture(benchmark::State& state, RowPath path, bool as_bgr) {
  const CharMap map;
  const std::uint8_t* band = Band().data();
  std::vector<char> text(kSide * kBandRows);
  for (auto _ : state) {
    for (std::size_t y = 0; y < kSide; ++y) {
      const std::uint8_t* row = band + 3 * kSide * (y % kBandRows);
      char* out = text.data() + kSide * (y % kBandRows);
      if (as_bgr) {
        map.MapBgrRow(row, kSide, out, path);
      } else {
        map.MapRow(reinterpret_cast<const RgbColor*>(row), kSide, out, path);
      }
    }
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kSide * kSide),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string Name(const char* what, RowPath path) {
  return std::string(what) + "/" + RowPathName(path);
}

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  using tessark::RowPath;
  for (const RowPath path : tessark::RowPathsHere()) {
    benchmark::RegisterBenchmark(tessark::Name("BM_MapBgrRow", path).c_str(), tessark::MapPicture,
                                 path, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(tessark::Name("BM_MapRow", path).c_str(), tessark::MapPicture,
                                 path, false)
        ->Unit(benchmark::kMillisecond);
  }
  const RowPath baseline = tessark::RowPathsHere().size() > 1 ? RowPath::kSsse3 : RowPath::kTable;
  return tessark::RunWithRatios(argc, argv, tessark::Name("BM_MapBgrRow", baseline));
}
