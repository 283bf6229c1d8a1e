// What the format adapters' tests share: decoding a fixture's bytes and
// reading every row.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "input/decode_options.h"
#include "input/picture_rows.h"
#include "core/raster.h"
#include "platform/byte_source.h"
#include "testing/codec_fixtures.h"

namespace tessark {

inline constexpr RgbColor kWhite{255, 255, 255};
inline constexpr RgbColor kBlack{0, 0, 0};

// The whole picture, top row first.
inline std::vector<RgbColor> AllPixels(RowSource& rows) {
  std::vector<RgbColor> pixels(static_cast<std::size_t>(rows.width()) *
                               static_cast<std::size_t>(rows.height()));
  for (std::int32_t y = 0; y < rows.height(); ++y) {
    rows.ReadRow(
        y, pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.width()));
  }
  return pixels;
}

struct Decoded {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<RgbColor> pixels;
  std::string error;  // empty when the file was read
};

// Opens and reads `bytes` as any picture file, catching the refusal.
inline Decoded DecodeAll(const Bytes& bytes, const DecodeOptions& options = {}) {
  const SpanSource source(bytes);
  Decoded d;
  try {
    const std::unique_ptr<RowSource> rows = OpenPictureRows(source, options);
    d.width = rows->width();
    d.height = rows->height();
    d.pixels = AllPixels(*rows);
  } catch (const std::exception& e) {
    d.error = e.what();
  }
  return d;
}

inline std::array<std::uint16_t, 4> S(std::uint16_t a, std::uint16_t b = 0, std::uint16_t c = 0,
                                      std::uint16_t d = 0) {
  return {a, b, c, d};
}

// Names a parameterised case after its `name` field, for gtest.
struct CaseName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& param) const {
    std::string name = param.param.name;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};

}  // namespace tessark
