#include "cli/look.h"

#include <cstdlib>
#include <utility>

namespace tessark {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A positive whole number of at most kMaxScaledSide, or none.
std::optional<std::int32_t> SideOf(const std::string& text) {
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
    box = {env.window->columns, env.window->rows > 1 ? env.window->rows - 1 : 1};
  } else if (to_stdout) {
    if (const auto columns = SideOf(env.columns)) box.width = *columns;
    if (const auto lines = SideOf(env.lines)) box.height = *lines > 1 ? *lines - 1 : 1;
  }
  if (options.scale.width) box.width = *options.scale.width;
  if (options.scale.height) box.height = *options.scale.height;
  return box;
}

}  // namespace

LookEnvironment LookEnvironment::OfThisProcess() {
  LookEnvironment env;
  env.stdout_is_terminal = IsTerminal(StandardStream::kOutput);
  env.window = TerminalWindowSize();
  env.term = Variable("TERM");
  env.no_color = Variable("NO_COLOR");
  env.colorterm = Variable("COLORTERM");
  env.columns = Variable("COLUMNS");
  env.lines = Variable("LINES");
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
                       bool to_stdout, int rows_per_line) {
  const bool fit =
      options.fit || (to_stdout && env.stdout_is_terminal && !options.no_fit && !options.scaled());
  return LookSize(picture, options.scale,
                  fit ? std::optional<PictureSize>(FitBox(options, env, to_stdout)) : std::nullopt,
                  rows_per_line);
}

PictureStyle StyleOf(const Options& options, const LookEnvironment& env, bool to_stdout,
                     std::string title) {
  PictureStyle style;
  style.map = CharMap(options.ramp, options.invert);
  style.line_end = options.lf ? LineEnd::kLf : LineEnd::kCrLf;
  if (ColorOn(options.color, env, to_stdout)) {
    style.color = ColorStyle{options.color_mode, DepthOf(options, env)};
  }
  style.html = options.html;
  style.title = std::move(title);
  style.dither = options.dither;
  return style;
}

PictureLook LookOf(PictureSize picture, const Options& options, const LookEnvironment& env,
                   bool to_stdout, const PictureStyle& style) {
  return {OutputSize(picture, options, env, to_stdout, PixelRowsPerLine(style.color)),
          options.tone};
}

}  // namespace tessark
