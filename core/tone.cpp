#include "core/tone.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/brightness.h"

namespace tessark {

namespace {

// The darkest and lightest brightness once `clip` of the pixels at each end
// are left out.
std::pair<int, int> BrightnessRange(const RowSource& source, double clip) {
  std::array<std::uint64_t, 256> histogram{};
  const std::int32_t width = source.width();
  if (width <= 0 || source.height() <= 0) return {0, 255};
  std::vector<RgbColor> row(static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < source.height(); ++y) {
    source.ReadRow(y, row.data());
    for (const RgbColor& c : row) ++histogram[Brightness(c)];
  }
  const double total = static_cast<double>(width) * source.height();
  const auto limit = static_cast<std::uint64_t>(total * clip);
  std::size_t low = 0, high = 255;
  for (std::uint64_t seen = 0; low < 255 && (seen += histogram[low]) <= limit;) ++low;
  for (std::uint64_t seen = 0; high > 0 && (seen += histogram[high]) <= limit;) --high;
  return {static_cast<int>(low), static_cast<int>(high)};
}

}  // namespace

ToneTable MakeToneTable(const RowSource& source, const ToneRequest& request) {
  int low = 0, high = 255;
  if (request.normalize) {
    std::tie(low, high) = BrightnessRange(source, kNormalizeClipShare);
    if (high <= low) low = 0, high = 255;
  }
  ToneTable table{};
  for (int v = 0; v < 256; ++v) {
    double x = std::clamp((v - low) / static_cast<double>(high - low), 0.0, 1.0);
    if (request.gamma != 1.0) x = std::pow(x, 1.0 / request.gamma);
    table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::lround(x * 255.0));
  }
  return table;
}

void ToneRows::ReadRow(std::int32_t y, RgbColor* out) const {
  source_.ReadRow(y, out);
  for (std::int32_t x = 0; x < source_.width(); ++x) {
    out[x] = {table_[out[x].red], table_[out[x].green], table_[out[x].blue]};
  }
}

}  // namespace tessark
