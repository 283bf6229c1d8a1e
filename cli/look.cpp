/*
 * Gathers what the terminal and the environment variables say into a LookEnvironment, then turns
 * that and the options into a picture's style and size. The decisions take the environment as an
 * argument instead of reading it themselves, so one snapshot serves a whole run. StyleOf comes
 * before LookOf, because the pixels that make up a character cell depend on the style's colour and
 * shape settings. The terminal's background is the one answer fetched late, on first need, and
 * then shared by the copies of the environment.
 */
#include "cli/look.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace tessark {

namespace {

// An unset variable and an empty one both come back as "", which is why ColorOn can treat an empty
// NO_COLOR as unset.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A positive whole number of at most kMaxScaledSide, or none.
std::optional<std::int32_t> SideOf(const std::string& text) {
  // Seven digits give at most 9999999, so the sum below cannot overflow 32 bits before the range
  // check. A sign or a space fails the digit test: "-3" gives none.
  if (text.empty() || text.size() > 7) return std::nullopt;
  std::int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxScaledSide) return std::nullopt;
  return value;
}

PictureSize FitBox(const Options& options, const LookEnvironment& env, bool to_stdout) {
  PictureSize box = kDefaultFitBox;
  if (to_stdout && env.window) {
    // A window of 100 x 31 gives a box of 100 x 30; one with a single row keeps that row, so the
    // height does not fall to 0.
    box = {env.window->columns, env.window->rows > 1 ? env.window->rows - 1 : 1};
  } else if (to_stdout) {
    // Each variable is judged on its own: COLUMNS "60" with LINES "-3" gives 60 x 24, the default
    // height kept whole.
    if (const auto columns = SideOf(env.columns)) box.width = *columns;
    if (const auto lines = SideOf(env.lines)) box.height = *lines > 1 ? *lines - 1 : 1;
  }
  // Applied last, so that a side given on the command line replaces the window's, while the other
  // side stays as found.
  if (options.scale.width) box.width = *options.scale.width;
  if (options.scale.height) box.height = *options.scale.height;
  return box;
}

// COLORFGBG's background: its last field, a colour number 0-15.
std::optional<bool> DarkByColorFgBg(const std::string& value) {
  // Without a semicolon the whole value is the field. "15;default;8" gives "8", and "15;default"
  // gives "default", which is refused below for its length.
  const std::string last = value.substr(value.rfind(';') == std::string::npos ? 0
                                                                               : value.rfind(';') + 1);
  if (last.empty() || last.size() > 2) return std::nullopt;
  int color = 0;
  for (char c : last) {
    if (c < '0' || c > '9') return std::nullopt;
    color = color * 10 + (c - '0');
  }
  if (color > 15) return std::nullopt;
  return color <= 6 || color == 8;
}

}  // namespace

bool DrawnForDark(const Options& options, const LookEnvironment& env, bool to_stdout) {
  // A background that was asked for settles it before the destination is looked at, so it holds
  // for files and pages too.
  if (options.background != Background::kAuto) return options.background == Background::kDark;
  // A cell or block mode with colour off draws no backgrounds of its own, so it goes on to the
  // terminal's like plain text.
  const bool own_backgrounds =
      ColorOn(options.color, env, to_stdout) && options.color_mode != ColorMode::kChars;
  if (!to_stdout || !env.stdout_is_terminal || options.html || own_backgrounds) return false;
  if (env.ask_background) {
    if (const std::optional<TerminalColor> color = env.ask_background()) {
      // The weights add up to 1, so channels from 0 to 1 give a luminance in the same range. Red
      // 1, green 1, blue 0.9 gives about 0.993, which is light; exactly 0.5 is light too.
      const double luminance = 0.2126 * color->red + 0.7152 * color->green + 0.0722 * color->blue;
      return luminance < 0.5;
    }
  }
  if (const std::optional<bool> dark = DarkByColorFgBg(env.colorfgbg)) return *dark;
  return true;
}

LookEnvironment LookEnvironment::OfThisProcess() {
  LookEnvironment env;
  env.stdout_is_terminal = IsTerminal(StandardStream::kOutput);
  env.window = TerminalWindowSize();
  env.term = Variable("TERM");
  env.no_color = Variable("NO_COLOR");
  env.colorterm = Variable("COLORTERM");
  env.columns = Variable("COLUMNS");
  env.lines = Variable("LINES");
  env.colorfgbg = Variable("COLORFGBG");
  // Asked once, by whichever file of the run needs it first.
  struct Asked {
    std::once_flag once;
    std::optional<TerminalColor> color;
  };
  // Held by a shared_ptr because a std::function must be copyable and a once_flag is not; copies
  // of the environment then share one question and one answer.
  auto asked = std::make_shared<Asked>();
  env.ask_background = [asked] {
    // Threads that arrive during the question wait for it to end, so they read a finished colour.
    // A terminal that gave no answer is not asked again either.
    std::call_once(asked->once, [&] { asked->color = AskTerminalBackground(); });
    return asked->color;
  };
  return env;
}

bool ColorOn(ColorWhen when, const LookEnvironment& env, bool to_stdout) {
  if (when != ColorWhen::kAuto) return when == ColorWhen::kAlways;
  return to_stdout && env.stdout_is_terminal && env.term != "dumb" && env.no_color.empty();
}

ColorDepth DepthOf(const Options& options, const LookEnvironment& env) {
  if (options.colors) return *options.colors;
  if (options.html || env.colorterm == "truecolor" || env.colorterm == "24bit") {
    return ColorDepth::k24Bit;
  }
  return ColorDepth::k256;
}

PictureSize OutputSize(PictureSize picture, const Options& options, const LookEnvironment& env,
                       bool to_stdout, int rows_per_line, int columns_per_cell) {
  // --fit holds for files and pipes as well, and wins over --no-fit; the other half is the
  // automatic fit on a terminal.
  const bool fit =
      options.fit || (to_stdout && env.stdout_is_terminal && !options.no_fit && !options.scaled());
  return LookSize(picture, options.scale,
                  fit ? std::optional<PictureSize>(FitBox(options, env, to_stdout)) : std::nullopt,
                  rows_per_line, columns_per_cell);
}

PictureStyle StyleOf(const Options& options, const LookEnvironment& env, const CharMap& map,
                     bool to_stdout, std::string title) {
  PictureStyle style;
  // The run's ramp, unless this picture is drawn for the other background
  // (auto, asked of the terminal).
  const bool dark = DrawnForDark(options, env, to_stdout);
  // The shared map is reused when its direction already matches; otherwise this picture gets its
  // own from the same ramp, and the run's map stays unchanged for the next file.
  style.map = dark == map.inverted() ? map : CharMap(options.ramp, dark);
  style.line_end = options.lf ? LineEnd::kLf : LineEnd::kCrLf;
  if (ColorOn(options.color, env, to_stdout)) {
    style.color = ColorStyle{options.color_mode, DepthOf(options, env)};
  }
  style.html = options.html;
  style.title = std::move(title);
  style.dither = options.dither;
  style.cell_aspect = options.scale.aspect;
  style.symbol_sets = options.symbol_sets;
  style.shape = options.shape;
  return style;
}

void FitPage(const Options& options, std::int32_t columns, PictureStyle& style) {
  if (options.html && options.fit) style.page_fit_columns = columns;
}

PictureLook LookOf(PictureSize picture, const Options& options, const LookEnvironment& env,
                   bool to_stdout, const PictureStyle& style) {
  // The shape look's own cell size takes precedence over the colour mode's, so a style with both
  // is measured in shape cells.
  return {OutputSize(picture, options, env, to_stdout,
                     style.shape ? kShapeCellHeight : PixelRowsPerLine(style.color),
                     style.shape ? kShapeCellWidth : PixelColumnsPerCell(style.color)),
          options.tone};
}

}  // namespace tessark
