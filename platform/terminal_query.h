// Asking the terminal what its background colour is (the OSC 11 query), so
// that a picture can be drawn for a dark or a light terminal.
#pragma once

#include <optional>
#include <string_view>

namespace tessark {

// A colour as a terminal reports it, each channel 0..1.
struct TerminalColor {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// The colour in a terminal's answer to the background query:
// "ESC ] 11 ; rgb:RRRR/GGGG/BBBB" ended by BEL or ESC \, each channel of 1
// to 4 hexadecimal digits, anywhere in `bytes` (other answers may come
// before or after it). None where there is no such answer.
std::optional<TerminalColor> ParseBackgroundAnswer(std::string_view bytes);

// How long the query waits for the terminal's answer to begin.
inline constexpr int kBackgroundQueryMilliseconds = 100;
// Once an answer has begun, how long more it may take to end.
inline constexpr int kBackgroundAnswerEndMilliseconds = 400;

// Asks the terminal on standard input and output for its background colour
// and waits at most kBackgroundQueryMilliseconds for the answer to begin.
// Asks nothing, and returns none, unless standard input and output are the
// same terminal and this process is in its foreground process group (so a
// job in the background is never stopped for touching the terminal). The
// query is followed by one for the device's attributes, which every
// terminal answers, so that a terminal that knows no background query is
// seen at once by that answer alone. While it waits, the terminal neither
// echoes nor collects lines; it stays so (an answer that comes too late is
// then neither echoed into the picture nor left for the shell) until
// RestoreTerminal, which exit() and the interrupt handlers call too. Never
// throws; none on any failure.
std::optional<TerminalColor> AskTerminalBackground();

// Sets the terminal back as it was before AskTerminalBackground, throwing
// away what it sent that was not read. Does nothing when nothing was
// changed; safe to call more than once.
void RestoreTerminal();
// The same for an interrupt handler: async-signal-safe, never throws.
void RestoreTerminalOnInterrupt() noexcept;

}  // namespace tessark
