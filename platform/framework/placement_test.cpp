/*
 * Runs CentredBox over a table of rectangles and compares the whole resulting box, so a wrong size
 * shows up as well as a wrong position. The cases go from plain centring through the rounding of
 * odd spare room to the shifts at the work area's edges, and end with a dialog larger than the
 * work area.
 */
#include "platform/framework/placement.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

struct PlacementCase {
  // Printed when the comparison fails, since the table's rows have no names of their own.
  const char* what;
  Box dialog;
  Box over;
  Box work;
  Box expected;
};

class CentredBoxTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CentredBoxTest, CentresAndKeepsInsideTheWorkArea) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(CentredBox(c.dialog, c.over, c.work), c.expected) << c.what;
}

constexpr Box kScreen{0, 0, 1024, 738};

// The owner near the edges centres at 900 + (120 - 300) / 2 = 810, whose right side 1110 passes
// 1024, so left becomes 1024 - 300 = 724. With the dialog wider than its owner, (100 - 151) / 2 is
// -25, not -26, giving 400 - 25 = 375.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentredBoxTest,
    ::testing::Values(
        PlacementCase{"in the work area", {0, 0, 200, 100}, kScreen, kScreen, {412, 319, 612, 419}},
        PlacementCase{"a dialog that stands where it was put moves all the same",
                      {500, 500, 700, 600},
                      kScreen,
                      kScreen,
                      {412, 319, 612, 419}},
        PlacementCase{
            "over its owner", {0, 0, 100, 50}, {300, 200, 500, 400}, kScreen, {350, 275, 450, 325}},
        PlacementCase{"odd spare room: the half is truncated",
                      {0, 0, 100, 50},
                      {0, 0, 201, 101},
                      kScreen,
                      {50, 25, 150, 75}},
        PlacementCase{"larger than its owner: truncated toward zero",
                      {0, 0, 151, 151},
                      {400, 300, 500, 400},
                      kScreen,
                      {375, 275, 526, 426}},
        PlacementCase{"owner near the right and bottom edges",
                      {0, 0, 300, 200},
                      {900, 650, 1020, 730},
                      kScreen,
                      {724, 538, 1024, 738}},
        PlacementCase{"owner partly off the left and top",
                      {0, 0, 300, 200},
                      {-200, -150, 0, 50},
                      kScreen,
                      {0, 0, 300, 200}},
        PlacementCase{"work area not at the origin",
                      {0, 0, 100, 100},
                      {40, 40, 60, 60},
                      {100, 30, 900, 700},
                      {100, 30, 200, 130}},
        PlacementCase{"larger than the work area: its top left corner",
                      {0, 0, 1200, 900},
                      kScreen,
                      kScreen,
                      {0, 0, 1200, 900}}));

}  // namespace
}  // namespace tessark
