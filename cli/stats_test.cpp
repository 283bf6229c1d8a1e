#include "cli/stats.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

TEST(StepCounter, CountsEveryPixelOnItsStep) {
  const CharMap map("abc");
  StepCounter counter(map);
  const RgbColor row[] = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {128, 128, 128}};
  counter.RowWritten(0, row, 4);
  counter.RowWritten(1, row, 1);
  EXPECT_EQ(counter.counts(), (std::vector<std::uint64_t>{2, 1, 2}));
}

TEST(StepCounter, CountsTheStepsThatDitheringChooses) {
  // Grey 128 on two steps: undithered all on the light step, dithered about
  // half on each, as the writer writes it.
  const CharMap map("#.");
  const std::vector<RgbColor> row(10, RgbColor{128, 128, 128});
  StepCounter plain(map), dithered(map, true);
  for (std::int32_t y = 0; y < 10; ++y) {
    plain.RowWritten(y, row.data(), 10);
    dithered.RowWritten(y, row.data(), 10);
  }
  EXPECT_EQ(plain.counts(), (std::vector<std::uint64_t>{0, 100}));
  EXPECT_NEAR(static_cast<double>(dithered.counts()[1]), 50.0, 3.0);
  EXPECT_EQ(dithered.counts()[0] + dithered.counts()[1], 100u);
}

TEST(FormatStats, OneLineOfTotalsAndOneLinePerStep) {
  const CharMap map("#. ");
  EXPECT_EQ(FormatStats("cat.bmp", {4, 2}, map, {6, 0, 2}, 24),
            "cat.bmp: 4 x 2 characters, 24 bytes of output\n"
            "  step  char       count   share\n"
            "     0  \"#\"           6   75.0%\n"
            "     1  \".\"           0    0.0%\n"
            "     2  \" \"           2   25.0%\n");
  // No characters at all: every share is 0, not a division by zero.
  EXPECT_EQ(FormatStats("-", {0, 0}, map, {0, 0, 0}, 0),
            "-: 0 x 0 characters, 0 bytes of output\n"
            "  step  char       count   share\n"
            "     0  \"#\"           0    0.0%\n"
            "     1  \".\"           0    0.0%\n"
            "     2  \" \"           0    0.0%\n");
}

}  // namespace
}  // namespace tessark
