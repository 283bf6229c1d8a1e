// The choice of the nearest palette entry for every pixel of a photograph
// (TESSARK_BENCH_PHOTO, default scikit-image's chelsea.png), at 16 and 256
// colours: through the palettes' table, warm (as every conversion after a
// process's first finds it) and made anew each time (as the first finds
// it), against the former way, the plain search behind a cache of recent
// answers made for each conversion; as ratios to the former way at the same
// depth, in the same rounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/nearest_table.h"
#include "core/palette.h"
#include "input/picture_rows.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

const std::vector<RgbColor>& Photo() {
  static const std::vector<RgbColor> pixels = [] {
    const char* given = std::getenv("TESSARK_BENCH_PHOTO");
    const std::string path =
        given != nullptr ? given : "/usr/lib/python3/dist-packages/skimage/data/chelsea.png";
    const auto file = OpenInputFile(path);
    const auto rows = OpenPictureRows(*file, DecodeOptions{});
    const auto width = static_cast<std::size_t>(rows->width());
    std::vector<RgbColor> all(width * static_cast<std::size_t>(rows->height()));
    for (std::int32_t y = 0; y < rows->height(); ++y) {
      rows->ReadRow(y, all.data() + width * static_cast<std::size_t>(y));
    }
    std::printf("%s: %zu pixels\n", path.c_str(), all.size());
    return all;
  }();
  return pixels;
}

// The former way: the search over every entry, behind a cache of the
// answers for recent colours by a hash of the colour.
class CachedSearch {
 public:
  explicit CachedSearch(const Palette& palette) : cache_(std::size_t{1} << 16) {
    for (const CellColor& e : palette.entries()) labs_.push_back(LabOf(e.rgb));
  }

  std::size_t Nearest(RgbColor c) {
    const std::uint32_t color =
        (std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue) + 1;
    Slot& slot = cache_[(color * 2654435761u >> 16) & (cache_.size() - 1)];
    if (slot.color != color) {
      const Lab lab = LabOf(c);
      std::size_t best = 0;
      float best_distance = std::numeric_limits<float>::max();
      for (std::size_t i = 0; i < labs_.size(); ++i) {
        const float dl = lab.l - labs_[i].l, da = lab.a - labs_[i].a, db = lab.b - labs_[i].b;
        const float d = dl * dl + da * da + db * db;
        if (d < best_distance) best_distance = d, best = i;
      }
      slot = {color, static_cast<std::uint32_t>(best)};
    }
    return slot.entry;
  }

 private:
  struct Slot {
    std::uint32_t color = 0;
    std::uint32_t entry = 0;
  };
  std::vector<Lab> labs_;
  std::vector<Slot> cache_;
};

void Count(benchmark::State& state) {
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(Photo().size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CachedSearch(benchmark::State& state, ColorDepth depth) {
  const Palette palette(depth);
  for (auto _ : state) {
    CachedSearch search(palette);
    std::size_t sum = 0;
    for (const RgbColor& c : Photo()) sum += search.Nearest(c);
    benchmark::DoNotOptimize(sum);
  }
  Count(state);
}

void BM_Table(benchmark::State& state, ColorDepth depth) {
  for (auto _ : state) {
    const Palette palette(depth);
    std::size_t sum = 0;
    for (const RgbColor& c : Photo()) sum += palette.Nearest(c).index;
    benchmark::DoNotOptimize(sum);
  }
  Count(state);
}

void BM_FreshTable(benchmark::State& state, ColorDepth depth) {
  const Palette palette(depth);
  std::vector<Lab> labs;
  for (const CellColor& e : palette.entries()) labs.push_back(LabOf(e.rgb));
  for (auto _ : state) {
    NearestTable table(labs);
    std::size_t sum = 0;
    for (const RgbColor& c : Photo()) sum += table.Nearest(c);
    benchmark::DoNotOptimize(sum);
  }
  Count(state);
}

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  using tessark::ColorDepth;
  using Bench = void (*)(benchmark::State&, ColorDepth);
  struct Way {
    const char* name;
    Bench run;
  };
  tessark::Photo();
  for (const auto& [depth, name] : {std::pair{ColorDepth::k16, "16"}, {ColorDepth::k256, "256"}}) {
    for (const Way& way :
         {Way{"BM_CachedSearch", tessark::BM_CachedSearch}, Way{"BM_Table", tessark::BM_Table},
          Way{"BM_FreshTable", tessark::BM_FreshTable}}) {
      benchmark::RegisterBenchmark((std::string(way.name) + "/" + name).c_str(), way.run, depth)
          ->Unit(benchmark::kMillisecond);
    }
  }
  tessark::RatioReporter reporter(
      [](const std::string& name) { return "BM_CachedSearch" + name.substr(name.find('/')); });
  return tessark::RunWithRatios(argc, argv, reporter);
}
