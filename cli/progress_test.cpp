/*
 * Drives Progress with a clock the tests move by hand and a string that collects what it writes,
 * so timing is exact and nothing sleeps. Each expected string holds the raw output, carriage
 * returns and padding included, not the line as a terminal would show it.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace tessark {
namespace {

struct Terminal {
  std::string screen;
  double now = 100.0;
};

// Both callbacks hold a reference to t, so the Terminal must outlive the Progress made from it.
Progress Make(Terminal& t, bool enabled) {
  return Progress([&t](std::string_view text) { t.screen += text; }, [&t] { return t.now; },
                  enabled, 0.5, 0.1);
}

TEST(Progress, SilentForShortWork) {
  Terminal t;
  Progress p = Make(t, true);
  p.StartFile("cat.bmp", 1, 1, 100);
  // Still under the 0.5 second delay, so all the calls below are dropped and Clear finds no line
  // to wipe.
  t.now += 0.4;
  for (std::int32_t y = 0; y < 100; ++y) p.RowsDone(y + 1);
  p.Clear();
  EXPECT_EQ(t.screen, "");
}

TEST(Progress, ShowsLongWorkInPlaceAndWipesIt) {
  Terminal t;
  Progress p = Make(t, true);
  p.StartFile("big.bmp", 2, 3, 200);
  t.now += 0.6;
  p.RowsDone(50);
  EXPECT_EQ(t.screen, "\rtessark: [2/3] big.bmp 25%");
  t.now += 0.05;  // too soon to redraw
  p.RowsDone(100);
  EXPECT_EQ(t.screen, "\rtessark: [2/3] big.bmp 25%");
  // Now 0.15 seconds after the last draw, past the 0.1 interval.
  t.now += 0.1;
  p.RowsDone(200);
  EXPECT_EQ(t.screen, "\rtessark: [2/3] big.bmp 25%\rtessark: [2/3] big.bmp 100%");
  t.screen.clear();
  t.now += 0.2;
  p.StartFile("c.bmp", 3, 3, 10);  // a shorter line: the rest of the old one is blanked
  // The old line had 27 characters and this one has 23, hence 4 blanks; Clear then wipes 23.
  EXPECT_EQ(t.screen, "\rtessark: [3/3] c.bmp 0%" + std::string(4, ' '));
  t.screen.clear();
  p.Clear();
  EXPECT_EQ(t.screen, "\r" + std::string(23, ' ') + "\r");
  t.screen.clear();
  p.Clear();
  EXPECT_EQ(t.screen, "");
}

// A batch's counter says how many have failed, once any have.
TEST(Progress, CountsTheFailuresOfABatch) {
  Terminal t;
  Progress p = Make(t, true);
  t.now += 0.6;
  p.StartFile("a.bmp", 4, 9, 10);
  EXPECT_EQ(t.screen, "\rtessark: [4/9] a.bmp 0%");
  // Draws nothing by itself: the count appears with the next StartFile.
  p.SetFailures(2);
  t.now += 0.2;
  p.StartFile("b.bmp", 5, 9, 10);
  EXPECT_EQ(t.screen, "\rtessark: [4/9] a.bmp 0%\rtessark: [5/9, 2 failed] b.bmp 0%");
}

TEST(Progress, OneFileHasNoCounterAndDisabledSaysNothing) {
  Terminal t;
  Progress shown = Make(t, true);
  t.now += 1;
  shown.StartFile("one.bmp", 1, 1, 4);
  EXPECT_EQ(t.screen, "\rtessark: one.bmp 0%");

  Terminal quiet;
  Progress p = Make(quiet, false);
  quiet.now += 10;
  p.StartFile("one.bmp", 1, 5, 4);
  p.RowsDone(4);
  p.Clear();
  EXPECT_EQ(quiet.screen, "");
}

}  // namespace
}  // namespace tessark
