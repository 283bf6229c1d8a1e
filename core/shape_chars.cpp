/*
 * Turns pixel rows into text by picking one glyph for each 2 x 4 block of pixels. WriteShapeRows
 * gathers the ink of the entire picture, with colour sums when asked, hands the ink to
 * ChooseShapes, and then writes the characters line by line. Both functions number a cell's pixels
 * alike: pixel i lies in column i % 2 and row i / 2. ChooseShapes matches each cell alone first;
 * its passes then revise the choices in place through a shared difference grid, so a cell sees the
 * changes already made to its neighbours.
 */
#include "core/shape_chars.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "core/brightness.h"
#include "core/cell_writer.h"
#include "core/glyph_shapes.h"
#include "core/html.h"
#include "core/palette.h"

namespace tessark {
namespace {

// Glyph g stands for the character 0x20 + g, so the indices 0 to 94 run from the space to '~'.
constexpr int kGlyphs = 95;
// How much a cell's mean tone counts beside its pixels' blurred error.
constexpr float kMeanWeight = 2.0f;

float Mean(const std::array<float, 8>& v);

// The most ink of any glyph, over its whole cell: the scale of the targets,
// so that black asks for the densest glyph and the tones between for the
// glyphs between.
float DensestGlyph() {
  float densest = 0;
  for (const auto& shape : kGlyphShapes) densest = std::max(densest, Mean(shape));
  return densest;
}

float Mean(const std::array<float, 8>& v) {
  float sum = 0;
  for (float x : v) sum += x;
  return sum / 8;
}

// The blur: [1 2 1] / 4 across and down, edges repeated.
constexpr float kBlur[3] = {0.25f, 0.5f, 0.25f};

// The mean of `grid` (w x h) over the pixels within `r` of each, across and
// then down, edges repeated.
std::vector<float> BoxMean(const std::vector<float>& grid, std::int32_t w, std::int32_t h, int r) {
  const auto at = [w](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  const float share = 1.0f / static_cast<float>(2 * r + 1);
  // Two passes read 2 * (2r + 1) values a pixel where a square window would read (2r + 1) squared:
  // 26 against 169 for r = 6.
  std::vector<float> across(grid.size()), mean(grid.size());
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      float sum = 0;
      // Clamping keeps the count of terms at 2r + 1, so `share` holds at the edges too: with r =
      // 6, column 0 is read 7 times out of 13 for x = 0.
      for (int d = -r; d <= r; ++d) sum += grid[at(std::clamp(x + d, 0, w - 1), y)];
      across[at(x, y)] = sum * share;
    }
  }
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      float sum = 0;
      for (int d = -r; d <= r; ++d) sum += across[at(x, std::clamp(y + d, 0, h - 1))];
      mean[at(x, y)] = sum * share;
    }
  }
  return mean;
}

}  // namespace

std::vector<char> ChooseShapes(const std::vector<float>& ink, std::int32_t columns,
                               std::int32_t lines, ShapePaper paper, int passes) {
  // The blocks' ink in the blur: the light it takes away or gives.
  const auto& light_of = paper == ShapePaper::kWhite ? kGlyphLightOnPaper : kGlyphLightOnDark;
  const std::int32_t w = columns * kShapeCellWidth, h = lines * kShapeCellHeight;
  const auto at = [w](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  // The targets on the pixel grid, their local contrast raised; the ink
  // asked for scaled to the font's.
  const float densest = DensestGlyph();
  std::vector<float> target(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::int32_t c = 0; c < columns * lines; ++c) {
    const std::int32_t cx = c % columns, cy = c / columns;
    for (int i = 0; i < 8; ++i) {
      // Cell order becomes pixel order here. With 2 columns, pixel 5 of cell 3 goes from ink[29]
      // to x = 3, y = 6, which is target[27].
      target[at(cx * 2 + i % 2, cy * 4 + i / 2)] =
          ink[static_cast<std::size_t>(c) * 8 + static_cast<std::size_t>(i)];
    }
  }
  // The means must be complete before the next loop, which overwrites `target` in place.
  const std::vector<float> local = BoxMean(target, w, h, kShapeNeighbourhood);
  for (std::size_t p = 0; p < target.size(); ++p) {
    // Ink 0.5 in a neighbourhood of mean 0.3 becomes 0.6, and 0.9 around a mean of 0.6 would be
    // 1.05 and is cut to 1. A flat area keeps its value. Scaling comes after the clamp, so no
    // target exceeds `densest`.
    target[p] =
        densest * std::clamp(target[p] + kShapeLocalContrast * (target[p] - local[p]), 0.0f, 1.0f);
  }
  std::array<float, kGlyphs> glyph_mean{};
  for (int g = 0; g < kGlyphs; ++g) glyph_mean[static_cast<std::size_t>(g)] = Mean(kGlyphShapes[g]);

  // The first match: least squares on each cell's own pixels, and its mean.
  std::vector<int> chosen(static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines));
  std::vector<float> cell_mean(chosen.size());
  for (std::int32_t c = 0; c < columns * lines; ++c) {
    const std::int32_t cx = c % columns, cy = c / columns;
    std::array<float, 8> t;
    for (int i = 0; i < 8; ++i)
      t[static_cast<std::size_t>(i)] = target[at(cx * 2 + i % 2, cy * 4 + i / 2)];
    const float mean = Mean(t);
    // Kept for the passes, which weigh a glyph's tone against this same mean.
    cell_mean[static_cast<std::size_t>(c)] = mean;
    float best = std::numeric_limits<float>::max();
    for (int g = 0; g < kGlyphs; ++g) {
      float err = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        const float d = kGlyphShapes[g][i] - t[i];
        err += d * d;
      }
      const float dm = glyph_mean[static_cast<std::size_t>(g)] - mean;
      // The factor 8 puts the mean on the scale of a sum over eight pixels: a mean off by 0.1 adds
      // 0.16, twice the 0.08 that eight pixels each off by 0.1 cost.
      err += kMeanWeight * 8 * dm * dm;
      // The strict comparison leaves a tie with the lower character code.
      if (err < best) best = err, chosen[static_cast<std::size_t>(c)] = g;
    }
  }
  if (passes <= 0) {
    std::vector<char> text(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) text[c] = static_cast<char>(0x20 + chosen[c]);
    return text;
  }

  // The difference of text and picture, and its blur, kept up to date: the
  // glyphs' light scaled so that the densest's is the densest coverage,
  // the scale of the targets.
  float densest_light = 0;
  for (const auto& shape : light_of) densest_light = std::max(densest_light, Mean(shape));
  const float light_scale = densest / densest_light;
  std::vector<float> diff(target.size());
  // Writes the cell's 8 differences afresh instead of adjusting them, so rounding errors do not
  // build up. It has to follow every change of `chosen`, because blurred_at reads only `diff`.
  const auto set_diff = [&](std::int32_t c, int glyph) {
    const std::int32_t cx = c % columns, cy = c / columns;
    const auto& shape = light_of[glyph];
    for (int i = 0; i < 8; ++i) {
      const std::size_t p = at(cx * 2 + i % 2, cy * 4 + i / 2);
      diff[p] = shape[static_cast<std::size_t>(i)] * light_scale - target[p];
    }
  };
  // All cells are filled before the first pass, since a cell's blur also reads the pixels of cells
  // after it.
  for (std::int32_t c = 0; c < columns * lines; ++c)
    set_diff(c, chosen[static_cast<std::size_t>(c)]);
  const auto clamp_x = [w](std::int32_t x) { return std::clamp(x, 0, w - 1); };
  const auto clamp_y = [h](std::int32_t y) { return std::clamp(y, 0, h - 1); };
  const auto blurred_at = [&](std::int32_t x, std::int32_t y) {
    float sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        sum += kBlur[dx + 1] * kBlur[dy + 1] * diff[at(clamp_x(x + dx), clamp_y(y + dy))];
      }
    }
    return sum;
  };
  // The window a cell's pixels reach through the blur: 4 x 6 pixels; and
  // each glyph's ink blurred over it.
  constexpr int kWinW = kShapeCellWidth + 2, kWinH = kShapeCellHeight + 2;
  // Worked out once for each glyph, so that trying a glyph in a cell costs one loop over 24 values
  // and no new blur.
  std::array<std::array<float, kWinW * kWinH>, kGlyphs> window_of{};
  for (int g = 0; g < kGlyphs; ++g) {
    for (int i = 0; i < 8; ++i) {
      const float v = light_of[g][static_cast<std::size_t>(i)] * light_scale;
      // The window starts one pixel outside the cell, hence the 1 added. Pixel 5 sits at px = 2,
      // py = 3, slot 14, and spreads over columns 1 to 3 of rows 2 to 4.
      const int px = i % 2 + 1, py = i / 2 + 1;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          window_of[static_cast<std::size_t>(g)]
                   [static_cast<std::size_t>((py + dy) * kWinW + px + dx)] +=
              kBlur[dx + 1] * kBlur[dy + 1] * v;
        }
      }
    }
  }
  for (int pass = 0; pass < passes; ++pass) {
    bool changed = false;
    for (std::int32_t c = 0; c < columns * lines; ++c) {
      const std::int32_t cx = c % columns, cy = c / columns;
      const std::int32_t x0 = cx * 2 - 1, y0 = cy * 4 - 1;
      // Blurred anew for each cell, because an earlier cell in this pass may have changed `diff`;
      // all candidate glyphs then share the result.
      std::array<float, kWinW * kWinH> blurred{};
      for (int wy = 0; wy < kWinH; ++wy) {
        for (int wx = 0; wx < kWinW; ++wx)
          blurred[static_cast<std::size_t>(wy * kWinW + wx)] = blurred_at(x0 + wx, y0 + wy);
      }
      const int current = chosen[static_cast<std::size_t>(c)];
      const float mean = cell_mean[static_cast<std::size_t>(c)];
      // Starting from 0 means that a glyph must do strictly better than the current one, so equal
      // glyphs do not take turns.
      float best_delta = 0;
      int best = current;
      const auto& now_blurred = window_of[static_cast<std::size_t>(current)];
      for (int g = 0; g < kGlyphs; ++g) {
        if (g == current) continue;
        // The change of the blurred difference over the window: the blur is
        // linear, so it is the difference of the two glyphs' own blurs.
        const auto& blurred_glyph = window_of[static_cast<std::size_t>(g)];
        float delta = 0;
        for (std::size_t k = 0; k < blurred.size(); ++k) {
          const float change = blurred_glyph[k] - now_blurred[k];
          // This is (b + c)^2 - b^2 written as c * (2b + c). For b = 0.3 and c = -0.2 both give
          // -0.08, a gain.
          delta += change * (2 * blurred[k] + change);
        }
        const float old_dm = glyph_mean[static_cast<std::size_t>(current)] - mean;
        const float new_dm = glyph_mean[static_cast<std::size_t>(g)] - mean;
        delta += kMeanWeight * 8 * (new_dm * new_dm - old_dm * old_dm);
        if (delta < best_delta) best_delta = delta, best = g;
      }
      if (best != current) {
        // Applied at once, so the next cell is judged against the new glyph.
        set_diff(c, best);
        chosen[static_cast<std::size_t>(c)] = best;
        changed = true;
      }
    }
    // A pass without changes leaves the same state behind, so further passes would repeat it.
    if (!changed) break;
  }
  std::vector<char> text(chosen.size());
  for (std::size_t c = 0; c < chosen.size(); ++c) text[c] = static_cast<char>(0x20 + chosen[c]);
  return text;
}

void WriteShapeRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                    const WriteObservers& observers) {
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  const std::int32_t height = rows.height() > 0 ? rows.height() : 0;
  // Rounded up, so a partial cell still gets a character: 5 x 5 pixels make 3 columns and 2 lines.
  const std::int32_t columns = (width + kShapeCellWidth - 1) / kShapeCellWidth;
  const std::int32_t lines = (height + kShapeCellHeight - 1) / kShapeCellHeight;
  // Widened before multiplying, so the product cannot overflow ahead of the check. Past it, the
  // 32-bit products of columns and lines stay within the limit.
  if (static_cast<std::int64_t>(columns) * lines > kMaxShapeCells) {
    throw std::length_error(kShapeSizeRefusal);
  }
  const std::string_view line_end = LineEndBytes(style.line_end);
  // A picture without width still has its lines, 2 line ends for a height of 5. Returning here
  // also keeps `width - 1` below from being -1.
  if (columns == 0) {
    for (std::int32_t y = 0; y < lines; ++y) out.Append(line_end);
    return;
  }
  const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines);
  std::vector<float> ink(cells * 8);
  std::vector<std::array<std::uint32_t, 4>> sums(style.color ? cells : 0);  // r, g, b, count
  RowPieces piece(rows, width);
  std::vector<std::uint32_t> steps(static_cast<std::size_t>(width));
  const bool light_ink = style.map.inverted();
  for (std::int32_t y = 0; y < lines * kShapeCellHeight; ++y) {
    // Past the last row or column, the last again.
    const RgbColor* row = piece.Read(std::min(y, height - 1), 0, width);
    // Repeated rows are not reported: with a height of 5, y runs to 7, but the observers hear of
    // rows 0 to 4 once each.
    if (observers.steps && y < height) {
      for (std::int32_t x = 0; x < width; ++x) {
        steps[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(style.map.StepOf(row[x]));
      }
      observers.steps->StepsWritten(steps.data(), steps.size());
    }
    for (std::int32_t x = 0; x < columns * kShapeCellWidth; ++x) {
      const RgbColor c = row[std::min(x, width - 1)];
      const float light = static_cast<float>(WeightedSum(c)) / static_cast<float>(kMaxWeightedSum);
      const std::size_t cell =
          static_cast<std::size_t>(y / kShapeCellHeight) * static_cast<std::size_t>(columns) +
          static_cast<std::size_t>(x / kShapeCellWidth);
      ink[cell * 8 + static_cast<std::size_t>((y % kShapeCellHeight) * 2 + x % 2)] =
          light_ink ? light : 1 - light;
      if (style.color) {
        auto& s = sums[cell];
        // Repeated edge pixels are counted too, so each cell ends with a count of 8 and the
        // division for its mean is never by zero.
        s[0] += c.red, s[1] += c.green, s[2] += c.blue, s[3] += 1;
      }
    }
    if (observers.progress && y < height) observers.progress(y + 1);
  }
  const std::vector<char> text =
      ChooseShapes(ink, columns, lines, light_ink ? ShapePaper::kBlack : ShapePaper::kWhite);
  std::optional<Palette> palette;
  if (style.color) palette.emplace(style.color->depth);
  for (std::int32_t line = 0; line < lines; ++line) {
    // Empty again on each line, matching the reset or closing tag that ends the line before.
    std::optional<CellColor> open;
    for (std::int32_t x = 0; x < columns; ++x) {
      const std::size_t cell = static_cast<std::size_t>(line) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(x);
      if (palette) {
        const auto& s = sums[cell];
        // Whole-number division drops the fraction: four pixels of 255 and four of 0 give 1020 / 8
        // = 127.
        const CellColor color = palette->Nearest({static_cast<std::uint8_t>(s[0] / s[3]),
                                                  static_cast<std::uint8_t>(s[1] / s[3]),
                                                  static_cast<std::uint8_t>(s[2] / s[3])});
        // Cells that share a palette colour share one code or span, so the comparison is made
        // after the palette lookup, not on the raw means.
        if (!open || !(*open == color)) {
          if (style.html) {
            if (open) out.Append("</span>");
            out.Append("<span style=\"color:");
            out.Append(HtmlColor(color.rgb));
            out.Append("\">");
          } else {
            out.Append(AnsiColorCode(color, style.color->depth));
          }
          open = color;
        }
      }
      AppendPageChar(out, text[cell], style.html);
    }
    if (open) out.Append(style.html ? std::string_view("</span>") : kAnsiReset);
    out.Append(line_end);
  }
}

}  // namespace tessark
