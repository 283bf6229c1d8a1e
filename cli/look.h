// What the environment decides about a run's look: whether to colour, in
// how many colours, and the size of the picture, fitted to the terminal or
// to a box, or as the command line asks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/options.h"
#include "core/convert.h"
#include "core/picture_style.h"
#include "core/scale.h"
#include "core/shape_chars.h"
#include "core/palette.h"
#include "core/scale.h"
#include "platform/console.h"
#include "platform/terminal_query.h"

namespace tessark {

// The box a fitted picture fills where nothing else tells its size.
inline constexpr PictureSize kDefaultFitBox{80, 24};

struct LookEnvironment {
  bool stdout_is_terminal = false;
  std::optional<TerminalSize> window;  // of the terminal, if any
  std::string term, no_color, colorterm, columns, lines;
  std::string colorfgbg;  // "FG;BG", as rxvt and others set it
  // The terminal's background colour, asked of it at most once a run
  // (AskTerminalBackground); none where it does not answer or may not be
  // asked. Unset: nothing to ask.
  std::function<std::optional<TerminalColor>()> ask_background;

  // This process's streams and variables.
  static LookEnvironment OfThisProcess();
};

// Whether plain text and coloured characters are drawn for a dark
// background (light ink): --background=dark and -i say so, light says not;
// auto, for text that goes to standard output on a terminal, asks the
// terminal (a background darker than mid-grey is dark), else reads
// COLORFGBG's background (0-6 and 8 dark, 7 and 9-15 light), else takes it
// for dark. Text to a file or a pipe, a page, and the modes that draw
// their own backgrounds (cells, half blocks) keep light paper under auto,
// and nothing is asked for them.
bool DrawnForDark(const Options& options, const LookEnvironment& env, bool to_stdout);

// Whether to colour a picture; auto colours one that goes to standard
// output on a terminal, where TERM is not "dumb" and NO_COLOR is unset or
// empty.
bool ColorOn(ColorWhen when, const LookEnvironment& env, bool to_stdout);

// --colors, else 24-bit for HTML and where COLORTERM is "truecolor" or
// "24bit", else 256.
ColorDepth DepthOf(const Options& options, const LookEnvironment& env);

// The size of the picture that goes out, in pixels (each line of the
// half-block mode takes two pixel rows): `picture` itself, scaled as -w
// and -H ask, or fitted. A picture is fitted with --fit, and also when it
// goes to standard output on a terminal with neither -w, -H nor --no-fit.
// The box: the terminal's window (less a line for the prompt), else
// COLUMNS and LINES, else 80 x 24, when the picture goes to standard
// output; 80 x 24 for a file; -w and -H give sides of their own.
// Throws std::range_error as ScaledSize does.
// A line of text shows `rows_per_line` pixel rows (PixelRowsPerLine), a
// character `columns_per_cell` pixels of a row (PixelColumnsPerCell).
PictureSize OutputSize(PictureSize picture, const Options& options, const LookEnvironment& env,
                       bool to_stdout, int rows_per_line, int columns_per_cell = 1);

// The style of a picture that goes to standard output (`to_stdout`) or
// elsewhere, its page titled `title`; `map` is the options' ramp, made once
// for a run's files.
PictureStyle StyleOf(const Options& options, const LookEnvironment& env, const CharMap& map,
                     bool to_stdout, std::string title);

// A fitted picture's page (--html --fit) fills the window's width with its
// `columns`: the style's page_fit_columns.
void FitPage(const Options& options, std::int32_t columns, PictureStyle& style);

// The steps before the writer for a picture of size `picture` in `style`:
// its OutputSize, and the tone asked for.
PictureLook LookOf(PictureSize picture, const Options& options, const LookEnvironment& env,
                   bool to_stdout, const PictureStyle& style);

}  // namespace tessark
