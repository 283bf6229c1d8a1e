// The ramp measured in DejaVu Sans Mono (--measured-ramp). Made by
// scripts/measure_glyphs.py, which drew every printable ASCII glyph in an
// 8 x 16 px cell at 13 px (docs/glyph-coverage.tsv has each one's ink): its
// 16 steps, darkest first, have coverages evenly spaced from the densest
// glyph's down to none, each the flattest glyph near its aim, so that a
// field of it blurs into an even tone. Do not edit by hand: run the script.
//
// The coverage of each step: 0.258, 0.241, 0.221, 0.206, 0.192, 0.173, 0.152, 0.134, 0.129, 0.112, 0.078, 0.069, 0.050, 0.034, 0.018, 0.000
#pragma once

#include <string_view>

namespace tessark {

inline constexpr std::string_view kMeasuredRamp = "@BQdEZI[l|!;:'` ";

}  // namespace tessark
