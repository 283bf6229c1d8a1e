/*
 * Builds a 256-entry table from the requested stretch and gamma, and puts pixels through it.
 * Normalizing needs a full pass over the source before the table exists; after that, rows are read
 * into the caller's buffer and converted in place. Stored rows go through the same table after the
 * source's own conversion, so both routes give the same colours.
 */
#include "core/tone.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/brightness.h"

namespace tessark {

namespace {

// The darkest and lightest brightness once `clip` of the pixels at each end
// are left out.
std::pair<int, int> BrightnessRange(RowSource& source, double clip) {
  std::array<std::uint64_t, 256> histogram{};
  const std::int32_t width = source.width();
  if (width <= 0 || source.height() <= 0) return {0, 255};
  // A histogram needs no more of a row at once than a piece.
  RowPieces pieces(source);
  for (std::int32_t y = 0; y < source.height(); ++y) {
    pieces.ForEach(y, [&](std::int32_t, const RgbColor* pixels, std::int32_t n) {
      for (std::int32_t x = 0; x < n; ++x) ++histogram[Brightness(pixels[x])];
    });
  }
  // Multiplied as double, since width times height can exceed 32 bits.
  const double total = static_cast<double>(width) * source.height();
  const auto limit = static_cast<std::uint64_t>(total * clip);
  std::size_t low = 0, high = 255;
  // Stops at the first value that takes the count past the limit. With 1006 pixels the limit is 5,
  // so three black outliers are skipped.
  for (std::uint64_t seen = 0; low < 255 && (seen += histogram[low]) <= limit;) ++low;
  for (std::uint64_t seen = 0; high > 0 && (seen += histogram[high]) <= limit;) --high;
  return {static_cast<int>(low), static_cast<int>(high)};
}

}  // namespace

ToneTable MakeToneTable(RowSource& source, const ToneRequest& request) {
  int low = 0, high = 255;
  if (request.normalize) {
    std::tie(low, high) = BrightnessRange(source, kNormalizeClipShare);
    // An empty range would divide by zero below; the full range maps each value to itself.
    if (high <= low) low = 0, high = 255;
  }
  ToneTable table{};
  for (int v = 0; v < 256; ++v) {
    // Values outside the range clamp to the ends. For 100..150, 125 gives 0.5, then 127.5, rounded
    // to 128.
    double x = std::clamp((v - low) / static_cast<double>(high - low), 0.0, 1.0);
    if (request.gamma != 1.0) x = std::pow(x, 1.0 / request.gamma);
    table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::lround(x * 255.0));
  }
  return table;
}

namespace {

void Apply(const ToneTable& table, RgbColor* pixels, std::int32_t count) {
  for (std::int32_t x = 0; x < count; ++x) {
    pixels[x] = {table[pixels[x].red], table[pixels[x].green], table[pixels[x].blue]};
  }
}

}  // namespace

void ToneRows::ReadRow(std::int32_t y, RgbColor* out) {
  source_.ReadRow(y, out);
  Apply(table_, out, source_.width());
}

void ToneRows::ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) {
  source_.ReadRowPart(y, x, count, out);
  Apply(table_, out, count);
}

void ToneRows::TonedStoredRows::ConvertRow(std::int32_t y, const std::uint8_t* stored,
                                           RgbColor* out) const {
  source_.stored_rows()->ConvertRow(y, stored, out);
  Apply(table_, out, source_.width());
}

}  // namespace tessark
