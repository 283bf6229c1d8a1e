#include "input/decode_reduction.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

struct ReductionCase {
  PictureSize stored;
  PictureSize scaled;
  int expected;
};

const ReductionCase kCases[] = {
    {{4000, 3000}, {100, 38}, 4},     // 1000 x 750 decoded: 10 a cell across, 19.7 down
    {{4000, 3000}, {100, 75}, 4},     // half blocks: two scaled rows a line, 10 each
    {{4000, 3000}, {50, 19}, 8},      // 500 x 375: 10 and 19.7, and never past 8
    {{4000, 3000}, {200, 75}, 2},     // 1000 across would be 5 a cell: 2000 is 10
    {{4000, 3000}, {500, 188}, 1},    // 8 a cell only when whole
    {{4000, 3000}, {4000, 3000}, 1},  // one character a pixel never shrinks
    {{800, 600}, {100, 38}, 1},       // 400 across would be 4 a cell
    {{12000, 9000}, {100, 38}, 8},
    {{3000, 4000}, {75, 100}, 4},  // a turned photo: its scaled size turned back
    {{16320, 12240}, {100, 37}, 8},
    {{4000, 8}, {100, 1}, 1},      // the short side decides: 4 rows would be 4 a row
    {{4001, 3001}, {100, 75}, 4},  // sides rounded up: 1001 x 751
    {{57, 64}, {1, 1}, 8},         // 57 / 8 rounded up is 8
    {{56, 55}, {1, 1}, 4},         // 55 / 8 rounded up is 7
    {{0, 3000}, {100, 38}, 1},     // nothing to shrink
    {{4000, 3000}, {0, 0}, 1},
};

TEST(DecodeReduction, KeepsEnoughDecodedPixelsForEveryScaledOne) {
  for (const ReductionCase& c : kCases) {
    EXPECT_EQ(DecodeReduction(c.stored, c.scaled), c.expected)
        << c.stored.width << " x " << c.stored.height << " to " << c.scaled.width << " x "
        << c.scaled.height;
  }
}

}  // namespace
}  // namespace tessark
