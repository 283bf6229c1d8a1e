/*
 * Checks step counting, first with hand-made steps and then through WritePicture with and without
 * dithering, and compares whole reports as exact text, one of them for an empty picture.
 */
#include "cli/stats.h"

#include <gtest/gtest.h>

#include "core/picture_writer.h"
#include "testing/memory_raster.h"

namespace tessark {
namespace {

TEST(StepCounter, CountsEveryStepItIsTold) {
  StepCounter counter(3);
  const std::uint32_t steps[] = {0, 2, 2, 1};
  counter.StepsWritten(steps, 4);
  // Counts add up across calls: the first gives 1, 1, 2, and this one, passing only the leading 0,
  // raises step 0 to 2.
  counter.StepsWritten(steps, 1);
  EXPECT_EQ(counter.counts(), (std::vector<std::uint64_t>{2, 1, 2}));
}

TEST(StepCounter, CountsTheStepsThatTheWriterDithers) {
  // Grey 128 on two steps: undithered all on the light step, dithered about
  // half on each.
  const CharMap map("#.");
  const MemoryRaster grey(10, 10, {128, 128, 128});
  for (bool dither : {false, true}) {
    PictureStyle style;
    style.map = map;
    style.dither = dither;
    StringSink sink;
    OutputBuffer out(sink);
    StepCounter counter(map.steps());
    RasterRows rows(grey);
    WritePicture(rows, style, out, {nullptr, &counter});
    // Each of the 10 x 10 pixels lands on exactly one step, dithered or not.
    EXPECT_EQ(counter.counts()[0] + counter.counts()[1], 100u);
    if (dither) {
      // Accepts 47 to 53 of the 100 characters on the light step.
      EXPECT_NEAR(static_cast<double>(counter.counts()[1]), 50.0, 3.0);
    } else {
      EXPECT_EQ(counter.counts()[1], 100u);
    }
  }
}

TEST(FormatStats, OneLineOfTotalsAndOneLinePerStep) {
  const CharMap map("#. ");
  // Six of 8 characters make 75.0%; a step with count 0 still gets its line.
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
