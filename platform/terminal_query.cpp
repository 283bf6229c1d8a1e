/*
 * Finds a background colour in raw terminal input by trying each place where the answer's opening
 * bytes occur. The three channel reads share one position that moves along the bytes; a mismatch
 * drops that place and the search resumes one byte after its start.
 */
#include "platform/terminal_query.h"

#include <cstddef>
#include <string>

namespace tessark {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One channel of 1 to 4 hexadecimal digits at `at`, scaled to 0..1 by its
// own number of digits (X11's colour syntax); moves `at` past it.
std::optional<double> Channel(std::string_view s, std::size_t& at) {
  unsigned value = 0;
  std::size_t digits = 0;
  // Takes a fifth digit if there is one, so that a channel too long is refused below rather than
  // cut to four.
  while (at < s.size() && digits < 5 && HexDigit(s[at]) >= 0) {
    value = value * 16 + static_cast<unsigned>(HexDigit(s[at]));
    ++at, ++digits;
  }
  if (digits == 0 || digits > 4) return std::nullopt;
  // Divides by the largest number of that many digits: "80" gives 128 / 255, "8" gives 8 / 15.
  return value / static_cast<double>((1u << (4 * digits)) - 1);
}

}  // namespace

std::optional<TerminalColor> ParseBackgroundAnswer(std::string_view bytes) {
  constexpr std::string_view kStart = "\x1b]11;rgb:";
  for (std::size_t start = bytes.find(kStart); start != std::string_view::npos;
       start = bytes.find(kStart, start + 1)) {
    std::size_t at = start + kStart.size();
    const auto red = Channel(bytes, at);
    if (!red || at >= bytes.size() || bytes[at++] != '/') continue;
    const auto green = Channel(bytes, at);
    if (!green || at >= bytes.size() || bytes[at++] != '/') continue;
    const auto blue = Channel(bytes, at);
    if (!blue) continue;
    // Without an ending, a last channel cut from ffff to ff would pass for a whole one.
    const std::string_view rest = bytes.substr(at);
    if (rest.substr(0, 1) == "\a" || rest.substr(0, 2) == "\x1b\\") {
      return TerminalColor{*red, *green, *blue};
    }
  }
  return std::nullopt;
}

}  // namespace tessark
