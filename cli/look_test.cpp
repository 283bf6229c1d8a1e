/*
 * Checks the decisions about colour, depth, background and size against environments made up by
 * hand, so no real terminal or variable affects the results. Simple rules are checked by changing
 * one field at a time; the background and size rules run through tables of cases, each with a
 * label that SCOPED_TRACE adds to a failure. The size tests pass the pixels per cell directly to
 * OutputSize, except the shape test, which goes through StyleOf and LookOf as a pair.
 */
#include "cli/look.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

// Leaves NO_COLOR, COLORTERM, the window and the background question unset, so a test adds just
// the part it is about. As it stands, automatic colour is on and the depth is 256.
LookEnvironment Terminal() {
  LookEnvironment env;
  env.stdout_is_terminal = true;
  env.term = std::string("xterm-256color");
  return env;
}

TEST(ColorOn, AutoAsksTheTerminalTermAndNoColor) {
  LookEnvironment env = Terminal();
  EXPECT_TRUE(ColorOn(ColorWhen::kAuto, env, true));
  EXPECT_TRUE(ColorOn(ColorWhen::kAlways, env, true));
  EXPECT_FALSE(ColorOn(ColorWhen::kNever, env, true));
  // A file written from a terminal gets no colour codes.
  EXPECT_FALSE(ColorOn(ColorWhen::kAuto, env, false));
  EXPECT_TRUE(ColorOn(ColorWhen::kAlways, env, false));
  // NO_COLOR is a wish that automatic colouring obeys, while an explicit "always" overrides it.
  env.no_color = std::string("1");
  EXPECT_FALSE(ColorOn(ColorWhen::kAuto, env, true));
  EXPECT_TRUE(ColorOn(ColorWhen::kAlways, env, true));
  env.no_color.clear();
  EXPECT_TRUE(ColorOn(ColorWhen::kAuto, env, true));
  env.term = std::string("dumb");
  EXPECT_FALSE(ColorOn(ColorWhen::kAuto, env, true));
  // Starts afresh because TERM is "dumb" by now; without this the next check would pass for that
  // reason and say nothing about the missing terminal.
  env = Terminal();
  env.stdout_is_terminal = false;
  EXPECT_FALSE(ColorOn(ColorWhen::kAuto, env, true));
  EXPECT_TRUE(ColorOn(ColorWhen::kAlways, env, true));
}

TEST(DepthOf, ColortermElse256AndAlwaysWhatIsAsked) {
  Options o;
  LookEnvironment env = Terminal();
  EXPECT_EQ(DepthOf(o, env), ColorDepth::k256);
  env.colorterm = std::string("truecolor");
  EXPECT_EQ(DepthOf(o, env), ColorDepth::k24Bit);
  env.colorterm = std::string("24bit");
  EXPECT_EQ(DepthOf(o, env), ColorDepth::k24Bit);
  // COLORTERM still says "24bit" here, so getting 16 colours shows that the depth asked for comes
  // first.
  o.colors = ColorDepth::k16;
  EXPECT_EQ(DepthOf(o, env), ColorDepth::k16);
  Options html;
  html.html = true;
  // The terminal has no COLORTERM, so the 24-bit depth can come from the page alone.
  EXPECT_EQ(DepthOf(html, Terminal()), ColorDepth::k24Bit);
}

// Under auto, only plain text and coloured characters to a terminal ask
// it, once; a given background, a file, a pipe, a page and the modes that
// draw their own backgrounds ask nothing.
TEST(DrawnForDark, AsksTheTerminalOnlyWhereItsBackgroundCounts) {
  // Luminance 0.1, well under the limit of 0.5; the light colour below comes to about 0.993.
  const std::optional<TerminalColor> black = TerminalColor{0.1, 0.1, 0.1};
  const std::optional<TerminalColor> white = TerminalColor{1, 1, 0.9};
  // A terminal that is asked but does not answer: the question still counts, and COLORFGBG decides
  // next.
  const std::optional<TerminalColor> none;
  struct Case {
    const char* what;
    Background background;
    bool to_stdout, terminal, html;
    ColorWhen color;
    ColorMode mode;
    std::optional<TerminalColor> answer;
    std::string colorfgbg;
    // Whether the terminal must be asked, and whether the picture must come out drawn for a dark
    // background.
    bool asked, dark;
  };
  // In the rows where nothing may be asked, the terminal's answer is the opposite of the expected
  // result. The pipe has a black terminal and "0;0" yet must stay light, and --background=dark has
  // a light one yet must be dark. A stray use of the answer therefore shows up in the result as
  // well as in the count.
  const Case cases[] = {
      {"a dark terminal", Background::kAuto, true, true, false, ColorWhen::kNever, ColorMode::kChars,
       black, "", true, true},
      {"a light terminal", Background::kAuto, true, true, false, ColorWhen::kNever,
       ColorMode::kChars, white, "0;15", true, false},
      {"coloured characters", Background::kAuto, true, true, false, ColorWhen::kAlways,
       ColorMode::kChars, white, "", true, false},
      {"no answer: COLORFGBG light", Background::kAuto, true, true, false, ColorWhen::kNever,
       ColorMode::kChars, none, "0;15", true, false},
      {"no answer: COLORFGBG dark, three fields", Background::kAuto, true, true, false,
       ColorWhen::kNever, ColorMode::kChars, none, "15;default;8", true, true},
      {"no answer, COLORFGBG of no colour: dark", Background::kAuto, true, true, false,
       ColorWhen::kNever, ColorMode::kChars, none, "15;default", true, true},
      {"no answer, nothing else: dark", Background::kAuto, true, true, false, ColorWhen::kNever,
       ColorMode::kChars, none, "", true, true},
      {"a pipe", Background::kAuto, true, false, false, ColorWhen::kNever, ColorMode::kChars, black,
       "0;0", false, false},
      {"a file", Background::kAuto, false, true, false, ColorWhen::kNever, ColorMode::kChars, black,
       "", false, false},
      {"a page", Background::kAuto, true, true, true, ColorWhen::kNever, ColorMode::kChars, black,
       "", false, false},
      {"coloured cells", Background::kAuto, true, true, false, ColorWhen::kAlways,
       ColorMode::kCells, black, "", false, false},
      {"half blocks", Background::kAuto, true, true, false, ColorWhen::kAlways, ColorMode::kBlocks,
       black, "", false, false},
      {"--background=light", Background::kLight, true, true, false, ColorWhen::kNever,
       ColorMode::kChars, black, "", false, false},
      {"--background=dark to a file", Background::kDark, false, false, false, ColorWhen::kNever,
       ColorMode::kChars, white, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.ramp = "#. ";
    o.background = c.background;
    o.html = c.html;
    o.color = c.color;
    o.color_mode = c.mode;
    LookEnvironment env;
    env.stdout_is_terminal = c.terminal;
    env.term = "xterm";
    env.colorfgbg = c.colorfgbg;
    int asked = 0;
    // Holds references to this round's counter and case, so it must not be kept beyond the loop
    // body. Unlike the real question it does not remember its answer, and so each call is counted.
    env.ask_background = [&] {
      ++asked;
      return c.answer;
    };
    EXPECT_EQ(DrawnForDark(o, env, c.to_stdout), c.dark);
    // Has to come before the StyleOf check below, which runs DrawnForDark again and would bring
    // the count to 2 in the rows that ask.
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    // The map handed in follows o.invert, which the table leaves alone, so the same starting map
    // must come out dark in some rows and light in others. This covers both the reuse of the run's
    // map and the making of a new one.
    EXPECT_EQ(StyleOf(o, env, CharMap(o.ramp, o.invert), c.to_stdout, "").map.inverted(), c.dark);
  }
}

TEST(LookOf, TheShapeLookTakes2x4PixelsACell) {
  Options o;
  o.ramp = "#. ";
  o.shape = true;
  // The width is in characters, not pixels, and so the expected picture is 20 pixels wide.
  o.scale.width = 10;
  LookEnvironment env;
  const PictureStyle style = StyleOf(o, env, CharMap(o.ramp), false, "");
  EXPECT_TRUE(style.shape);
  // 2.5 lines rounded to 3, of 4 pixel rows each; 10 columns of 2 pixels.
  EXPECT_EQ(LookOf({100, 50}, o, env, false, style).size, (PictureSize{20, 12}));
}

// The destination and the terminal are separate fields because a pipe is standard output without
// being a terminal, and may still have a window to fit. With blocks set, the test asks for two
// pixel rows a line.
struct SizeCase {
  const char* what;
  PictureSize picture;
  bool fit, no_fit, to_stdout, terminal, blocks;
  std::optional<std::int32_t> width, height;
  std::optional<TerminalSize> window;
  std::string columns;
  std::string lines;
  PictureSize expected;
};

// Half blocks show two pixel rows a line, and as many lines as the plain
// text: where the plain text's line count was rounded, the pixel rows are
// twice that count, not the picture's own height rounded at twice the rows.
TEST(OutputSize, HalfBlocksHaveThePlainTextsLines) {
  struct Case {
    const char* what;
    PictureSize picture;
    bool fit;
    std::optional<std::int32_t> width, height;
    std::optional<TerminalSize> window;
    PictureSize plain;
  };
  // The expected sizes follow from a character twice as tall as it is wide. With -H 20, 640 x 310
  // gives 20 * 2 * 640 / 310 = 82.6, so 83 columns. In the box of 80 x 24, 300 x 640 is held by
  // its height: 24 * 2 * 300 / 640 = 22.5, which rounds up to 23.
  const Case cases[] = {
      {"-w: 33.4 lines", {640, 427}, false, 100, {}, {}, {100, 33}},
      {"-w: 19.4 lines", {640, 310}, false, 80, {}, {}, {80, 19}},
      {"-H", {640, 310}, false, {}, 20, {}, {83, 20}},
      {"--fit to a file's box", {640, 310}, true, {}, {}, {}, {80, 19}},
      {"--fit, the box's height", {300, 640}, true, {}, {}, {}, {23, 24}},
      {"a terminal's window", {640, 300}, false, {}, {}, TerminalSize{100, 31}, {100, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.fit = c.fit;
    o.scale.width = c.width;
    o.scale.height = c.height;
    LookEnvironment env;
    // A case with a window stands for output to that terminal, and one without for a file, so a
    // single field sets both flags.
    env.stdout_is_terminal = c.window.has_value();
    env.window = c.window;
    const bool to_stdout = c.window.has_value();
    EXPECT_EQ(OutputSize(c.picture, o, env, to_stdout, 1), c.plain);
    // Derived from the plain size instead of being listed, so the rule that both looks have the
    // same number of lines is what gets tested.
    EXPECT_EQ(OutputSize(c.picture, o, env, to_stdout, 2),
              (PictureSize{c.plain.width, c.plain.height * 2}));
    // Symbols and the shape look: 2 x 4 pixels a cell, the same cells.
    EXPECT_EQ(OutputSize(c.picture, o, env, to_stdout, 4, 2),
              (PictureSize{c.plain.width * 2, c.plain.height * 4}));
  }
}

// Covers where the box comes from and when it is used at all: window, variables, default, or sides
// from the command line. The plain file and --no-fit rows keep 640 x 480 as it is, without even
// the correction for tall characters.
TEST(OutputSize, FitsTheTerminalABoxOrAsAsked) {
  // The side of the box that is reached first decides. In a window of 100 x 31, less one line, 640
  // x 480 at full width would need 37.5 lines, so the height of 30 rules and the width is 30 * 2 *
  // 640 / 480 = 80. The 1000 x 100 picture needs just 5 lines at width 100, so there the width
  // rules. LINES of 21 leaves 20 lines and 53.3 columns, rounded to 53. A picture with a zero side
  // must give 0 x 0, even with --fit.
  const SizeCase cases[] = {
      {"a file: one character a pixel",
       {640, 480},
       false,
       false,
       false,
       false,
       false,
       {},
       {},
       {},
       "",
       "",
       {640, 480}},
      {"a terminal: fits its window, less a line",
       {640, 480},
       false,
       false,
       true,
       true,
       false,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {80, 30}},
      {"a wide picture fills the width",
       {1000, 100},
       false,
       false,
       true,
       true,
       false,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {100, 5}},
      {"--no-fit on a terminal",
       {640, 480},
       false,
       true,
       true,
       true,
       false,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {640, 480}},
      {"a size given on a terminal",
       {640, 480},
       false,
       false,
       true,
       true,
       false,
       64,
       {},
       TerminalSize{100, 31},
       "",
       "",
       {64, 24}},
      {"no window: COLUMNS and LINES",
       {640, 480},
       false,
       false,
       true,
       true,
       false,
       {},
       {},
       {},
       "60",
       "21",
       {53, 20}},
      {"bad COLUMNS and LINES: 80 x 24",
       {640, 480},
       false,
       false,
       true,
       true,
       false,
       {},
       {},
       {},
       "wide",
       "-3",
       {64, 24}},
      {"--fit into a pipe: the window still counts",
       {640, 480},
       true,
       false,
       true,
       false,
       false,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {80, 30}},
      {"--fit for a file: 80 x 24",
       {640, 480},
       true,
       false,
       false,
       false,
       false,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {64, 24}},
      {"--fit with -w: the box's width",
       {640, 480},
       true,
       false,
       false,
       false,
       false,
       40,
       {},
       {},
       "",
       "",
       {40, 15}},
      {"--fit grows a small picture",
       {4, 2},
       true,
       false,
       false,
       false,
       false,
       {},
       {},
       {},
       "",
       "",
       {80, 20}},
      {"half blocks: two pixel rows a line",
       {640, 480},
       false,
       false,
       true,
       true,
       true,
       {},
       {},
       TerminalSize{100, 31},
       "",
       "",
       {80, 60}},
      {"half blocks at -w",
       {640, 480},
       false,
       false,
       false,
       false,
       true,
       80,
       {},
       {},
       "",
       "",
       {80, 60}},
      {"an empty picture stays empty",
       {0, 5},
       true,
       false,
       false,
       false,
       false,
       {},
       {},
       {},
       "",
       "",
       {0, 0}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.fit = c.fit;
    o.no_fit = c.no_fit;
    o.scale.width = c.width;
    o.scale.height = c.height;
    // OutputSize reads just the terminal flag, the window, COLUMNS and LINES, so the other fields
    // can stay at their defaults.
    LookEnvironment env;
    env.stdout_is_terminal = c.terminal;
    env.window = c.window;
    env.columns = c.columns;
    env.lines = c.lines;
    // The pixels per character stay at the default of 1, so half blocks change the height alone:
    // 80 x 30 in plain text becomes 80 x 60.
    EXPECT_EQ(OutputSize(c.picture, o, env, c.to_stdout, c.blocks ? 2 : 1), c.expected);
  }
}

}  // namespace
}  // namespace tessark
