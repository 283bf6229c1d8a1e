/*
 * Checks the main dialog's two constexpr helpers at their edges: where the range of About
 * identifiers starts and stops, and how icon origins round when the client area is smaller than
 * the icon.
 */
#include "app/dialog_geometry.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tessark {
namespace {

TEST(IsAboutCommand, IgnoresTheLowFourBits) {
  for (unsigned id = 0x10; id <= 0x1F; ++id) EXPECT_TRUE(IsAboutCommand(id)) << id;
  // 0x0F and 0x20 border the range. 0x110, 0x1010 and SC_MOVE (0xF010) differ from 0x10 only in
  // higher bits, so a mask that dropped those would wrongly accept them.
  for (unsigned id : {0x00u, 0x0Fu, 0x20u, 0x21u, 0x110u, 0x1010u, unsigned{SC_CLOSE},
                      unsigned{SC_MOVE}, unsigned{SC_KEYMENU}}) {
    EXPECT_FALSE(IsAboutCommand(id)) << id;
  }
}

struct OriginCase {
  int width, height, cx, cy;
  int x, y;
};

class CentredIconOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(CentredIconOriginTest, HalvesTruncateTowardZero) {
  const OriginCase& c = GetParam();
  const IconOrigin origin = CentredIconOrigin(c.width, c.height, c.cx, c.cy);
  EXPECT_EQ(origin.x, c.x);
  EXPECT_EQ(origin.y, c.y);
}

// For 0 x 0, (0 - 32 + 1) / 2 is -31 / 2, which gives -15.
INSTANTIATE_TEST_SUITE_P(Cases, CentredIconOriginTest,
                         ::testing::Values(OriginCase{32, 32, 32, 32, 0, 0},
                                           OriginCase{28, 32, 32, 32, -1, 0},  // not -2
                                           OriginCase{32, 28, 32, 32, 0, -1},
                                           OriginCase{27, 26, 32, 32, -2, -2},
                                           OriginCase{33, 34, 32, 32, 1, 1},
                                           OriginCase{160, 100, 32, 32, 64, 34},
                                           OriginCase{0, 0, 32, 32, -15, -15}));

}  // namespace
}  // namespace tessark
