#include "core/symbol_cells.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/picture_writer.h"
#include "core/shade_light.h"
#include "core/srgb.h"
#include "testing/memory_raster.h"
#include "testing/written_text.h"

namespace tessark {
namespace {

constexpr RgbColor kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{92, 92, 255};
constexpr std::string_view kUpper = "\xE2\x96\x80", kLeft = "\xE2\x96\x8C",
                           kUpperLeft = "\xE2\x96\x98", kMedium = "\xE2\x96\x92";

// One cell of 2 x 4 pixels, given row by row.
SymbolCell Choose(const std::array<RgbColor, 8>& pixels, ColorDepth depth,
                  SymbolSets sets = kSymbolDefaultSets) {
  SymbolChooser chooser(depth, sets, 2);
  SymbolCell cell;
  chooser.Line(pixels.data(), &cell);
  return cell;
}

std::array<RgbColor, 8> Flat(RgbColor c) { return {c, c, c, c, c, c, c, c}; }

TEST(SymbolChooser, EachFixtureGetsTheGlyphThatDrawsIt) {
  const RgbColor grey1{40, 40, 40}, grey2{80, 80, 80}, grey3{160, 160, 160}, grey4{220, 220, 220};
  // Colours of the 256-colour cube (levels 0, 95, 135, 175, 215, 255).
  const RgbColor teal{0, 135, 135}, sand{215, 175, 95};
  struct Case {
    const char* what;
    std::array<RgbColor, 8> pixels;
    std::string_view glyph;
    RgbColor fg, bg;  // the background alone for a space
    ColorDepth depth = ColorDepth::k24Bit;
    SymbolSets sets = kSymbolDefaultSets;
  };
  // The sextant of the upper third (U+1FB02): row 0 and a third of row 1.
  constexpr std::string_view kUpperThird = "\xF0\x9F\xAC\x82";
  const auto with_sextants = static_cast<SymbolSets>(kSymbolDefaultSets | kSymbolSextants);
  const Case cases[] = {
      {"a flat cell: a space on its colour",
       {grey3, grey3, grey3, grey3, grey3, grey3, grey3, grey3},
       " ",
       grey3,
       grey3},
      {"a level edge",
       {kWhite, kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack},
       kUpper,
       kWhite,
       kBlack},
      {"an upright edge", {kRed, kBlue, kRed, kBlue, kRed, kBlue, kRed, kBlue}, kLeft, kRed, kBlue},
      {"a corner",
       {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack},
       kUpperLeft,
       kWhite,
       kBlack},
      // A gradient from the top down: each half its rows' mean in linear light.
      {"a gradient",
       {grey1, grey1, grey2, grey2, grey3, grey3, grey4, grey4},
       kUpper,
       RgbColor{64, 64, 64},
       RgbColor{193, 193, 193}},
      {"a flat cell at 256 colours", Flat(teal), " ", teal, teal, ColorDepth::k256},
      {"an edge at 256 colours",
       {teal, sand, teal, sand, teal, sand, teal, sand},
       kLeft,
       teal,
       sand,
       ColorDepth::k256},
      // The top row alone lit: the upper third covers it and a third of the
      // row below, so its colour is 3/4 of white's light (encoded 225).
      {"a top row, with the sextants",
       {kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
       kUpperThird,
       RgbColor{225, 225, 225},
       kBlack,
       ColorDepth::k24Bit,
       with_sextants},
      {"a top row, without them",
       {kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
       kUpper,
       RgbColor{188, 188, 188},
       kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SymbolCell cell = Choose(c.pixels, c.depth, c.sets);
    EXPECT_EQ(cell.glyph, c.glyph);
    if (c.glyph != " ") {
      EXPECT_EQ(cell.fg.rgb, c.fg);
    }
    EXPECT_EQ(cell.bg.rgb, c.bg);
  }
}

// The flat colour that shade `shade` of `ink` on `paper` shows as the font
// draws it.
RgbColor ShownBy(int shade, RgbColor ink, RgbColor paper) {
  const ShadeLight light = LightOfShade(shade, ink, paper);
  const auto encoded = [](float linear) {
    return static_cast<std::uint8_t>(EncodeSrgb(linear) * 255 + 0.5);
  };
  return {encoded(light.red), encoded(light.green), encoded(light.blue)};
}

TEST(SymbolChooser, AColourBetweenTwoOf16IsTheirShade) {
  // The colour that a shade of two of the 16 shows as the font draws it
  // (not its named 1/4, 1/2 or 3/4), which 16 colours do not have: that
  // shade of the two shows it.
  struct Case {
    int shade;
    RgbColor ink, paper;
    int ink_index, paper_index;
  };
  const Case cases[] = {
      {1, {255, 0, 0}, {205, 0, 0}, 9, 1},          // medium, bright red on red
      {0, {205, 0, 0}, {0, 0, 0}, 1, 0},            // light, red on black
      {2, {229, 229, 229}, {127, 127, 127}, 7, 8},  // dark, light grey on grey
  };
  const std::string_view shades[] = {"\xE2\x96\x91", kMedium, "\xE2\x96\x93"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ink_index);
    const std::array<RgbColor, 8> flat = Flat(ShownBy(c.shade, c.ink, c.paper));
    const SymbolCell cell = Choose(flat, ColorDepth::k16);
    EXPECT_EQ(cell.glyph, shades[c.shade]);
    EXPECT_EQ(cell.fg.index, c.ink_index);
    EXPECT_EQ(cell.bg.index, c.paper_index);
    // Without the shades, no shade.
    const SymbolCell no_shades =
        Choose(flat, ColorDepth::k16, static_cast<SymbolSets>(kSymbolHalves | kSymbolQuadrants));
    for (const std::string_view shade : shades) EXPECT_NE(no_shades.glyph, shade);
  }
}

TEST(SymbolChooser, AGreyIsShadedFromTheGreysNearItNotFromBlackAndWhite) {
  // Black and white mix into every grey between them, but their dots
  // show; the palette's greys (8, 127 and 7, 229) mix them calmly.
  for (int v = 60; v <= 245; v += 5) {
    SCOPED_TRACE(v);
    const auto grey = static_cast<std::uint8_t>(v);
    const SymbolCell cell = Choose(Flat({grey, grey, grey}), ColorDepth::k16);
    EXPECT_NE((std::set<int>{cell.fg.index, cell.bg.index}), (std::set<int>{0, 15}));
  }
}

TEST(SymbolChooser, OnlyTheGlyphsOfTheSetsAsked) {
  const std::array<RgbColor, 8> corner{kWhite, kBlack, kWhite, kBlack,
                                       kBlack, kBlack, kBlack, kBlack};
  EXPECT_EQ(Choose(corner, ColorDepth::k24Bit, kSymbolQuadrants).glyph, kUpperLeft);
  const std::string_view halves = Choose(corner, ColorDepth::k24Bit, kSymbolHalves).glyph;
  EXPECT_TRUE(halves == kUpper || halves == kLeft || halves == " ") << halves;
  // The sextants alone: the upper and middle left thirds (pattern 5,
  // U+1FB04) draw most of the corner, at every depth.
  for (const ColorDepth depth : {ColorDepth::k16, ColorDepth::k256, ColorDepth::k24Bit}) {
    EXPECT_EQ(Choose(corner, depth, kSymbolSextants).glyph, "\xF0\x9F\xAC\x84");
  }
}

TEST(SymbolChooser, ALineOfDetailKeepsItsMeanAcrossIt) {
  // 40 cells of two greys in turn, neither of which 16 colours have nor
  // shade exactly: the error carried from cell to cell keeps the line's
  // mean light near theirs.
  const std::int32_t width = 80;
  const RgbColor darker{40, 40, 40}, lighter{112, 112, 112};
  std::vector<RgbColor> pixels(static_cast<std::size_t>(width) * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 80) / 2 % 2 ? lighter : darker;
  SymbolChooser chooser(ColorDepth::k16, kSymbolDefaultSets, width);
  std::vector<SymbolCell> cells(static_cast<std::size_t>(width / 2));
  chooser.Line(pixels.data(), cells.data());
  // The light of a cell: a shade's as the font draws it, else its ink's
  // share of the two colours.
  const auto light_of = [](const SymbolCell& cell) {
    const std::string_view shades[] = {"\xE2\x96\x91", kMedium, "\xE2\x96\x93"};
    for (int shade = 0; shade < 3; ++shade) {
      if (cell.glyph == shades[shade]) {
        return static_cast<double>(LightOfShade(shade, cell.fg.rgb, cell.bg.rgb).green);
      }
    }
    double ink = 0.25;  // a quadrant
    if (cell.glyph == kUpper || cell.glyph == kLeft || cell.glyph == "\xE2\x96\x9A") ink = 0.5;
    if (cell.glyph == " ") ink = 0;
    return ink * DecodeSrgb(cell.fg.rgb.green / 255.0) +
           (1 - ink) * DecodeSrgb(cell.bg.rgb.green / 255.0);
  };
  double light = 0;
  for (const SymbolCell& cell : cells) light += light_of(cell);
  light /= static_cast<double>(cells.size());
  const double wanted = (DecodeSrgb(40 / 255.0) + DecodeSrgb(112 / 255.0)) / 2;
  EXPECT_NEAR(light, wanted, 0.05 * wanted);
}

TEST(SymbolChooser, ASmoothAreaIsOneCellRepeated) {
  // Lines of one colour that no cell shows exactly: carrying the error on
  // would move some cells onto other mixes of about the same colour, a
  // speckle; a smooth area is the one nearest cell throughout.
  for (const ColorDepth depth : {ColorDepth::k16, ColorDepth::k256}) {
    for (const RgbColor colour :
         {RgbColor{150, 138, 126}, RgbColor{60, 60, 60}, RgbColor{200, 90, 40}}) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(colour.red) << "," << static_cast<int>(colour.green) << ","
                   << static_cast<int>(colour.blue));
      const std::int32_t width = 60;
      const std::vector<RgbColor> pixels(static_cast<std::size_t>(width) * 4, colour);
      SymbolChooser chooser(depth, kSymbolDefaultSets, width);
      std::vector<SymbolCell> cells(static_cast<std::size_t>(width / 2));
      const SymbolCell first = Choose(Flat(colour), depth);
      for (int line = 0; line < 4; ++line) {
        chooser.Line(pixels.data(), cells.data());
        for (const SymbolCell& cell : cells) {
          EXPECT_EQ(cell.glyph, first.glyph);
          EXPECT_EQ(cell.fg, first.fg);
          EXPECT_EQ(cell.bg, first.bg);
        }
      }
    }
  }
}

std::string Write(const MemoryRaster& picture, ColorDepth depth, bool html = false) {
  PictureStyle style;
  style.line_end = LineEnd::kLf;
  style.color = ColorStyle{ColorMode::kSymbols, depth};
  style.html = html;
  return WrittenText(picture, style);
}

TEST(WriteSymbolRows, CodesWhereTheColoursChangeAndAResetEachLine) {
  MemoryRaster picture(4, 5, kBlack);
  for (std::int32_t x = 0; x < 4; ++x)
    picture.set_pixel(x, 0, kWhite), picture.set_pixel(x, 1, kWhite);
  // Two cells of the same edge, one code for both; a fifth row makes a
  // second line, its missing rows the last row again (black, a space).
  EXPECT_EQ(Write(picture, ColorDepth::k24Bit),
            "\x1b[38;2;255;255;255m\x1b[48;2;0;0;0m\xE2\x96\x80\xE2\x96\x80\x1b[0m\n"
            "\x1b[48;2;0;0;0m  \x1b[0m\n");
  const std::string page = Write(picture, ColorDepth::k24Bit, true);
  EXPECT_NE(page.find("<span style=\"color:#ffffff;background:#000000\">\xE2\x96\x80\xE2\x96\x80"
                      "</span>\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
}

TEST(WriteSymbolRows, RefusesRowsTooWideToCarryTheError) {
  const MemoryRaster wide(kMaxDitherWidth + 1, 1);
  PictureStyle style;
  style.color = ColorStyle{ColorMode::kSymbols, ColorDepth::k16};
  StringSink sink;
  OutputBuffer out(sink, 64);
  RasterRows rows(wide);
  EXPECT_THROW(WriteSymbolRows(rows, style, out, WriteObservers{}), std::length_error);
  EXPECT_TRUE(sink.text.empty());
}

}  // namespace
}  // namespace tessark
