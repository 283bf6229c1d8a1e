// The standard streams, written as raw bytes: no newline translation on
// Windows, so the bytes a program writes are the bytes that arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessark {

enum class StandardStream { kOutput, kError };

// Gives standard input, output and error that the process started without
// (closed descriptors 0, 1 or 2) the null device, so that no file the
// program opens later takes their numbers: an error line would otherwise
// land in a converted picture, or the text in the copy of a piped input.
// The streams stay closed to the program: WriteStandard fails on them and
// standard input reads as closed. Call first thing in main, before any
// thread starts. Nothing to do on Windows.
void OpenClosedStandardStreams();

// Whether standard input (0), output (1) or error (2) was closed when
// OpenClosedStandardStreams ran.
bool StandardStreamWasClosed(int descriptor);

// Whether the stream goes to a terminal (a console window on Windows).
bool IsTerminal(StandardStream stream);

// The size of a terminal's window in character cells.
struct TerminalSize {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

// The window of the terminal behind standard output, else standard error,
// else standard input (a picture piped on to a pager still learns the
// size); none when no stream is a terminal that tells its size.
std::optional<TerminalSize> TerminalWindowSize();

// Writes all bytes. Throws CFileException naming "standard output" or
// "standard error", also when the stream was closed at start.
void WriteStandard(StandardStream stream, const void* data, std::size_t size);

// While armed, an interrupt (Ctrl+C) that ends the process first sets the
// terminal behind standard output back to its own colours, so that a
// coloured picture cut off in the middle leaves no colour behind. Arm it
// only while coloured text goes to standard output.
void ArmColorResetOnInterrupt(bool armed);
// What the interrupt handler calls: writes the reset when armed and
// standard output takes it within a moment (a reader that has stopped
// must not keep the process from ending). Safe in a signal handler; never
// throws.
void ResetColorOnInterrupt() noexcept;

// Asks the terminal behind standard output to interpret ANSI colour codes
// (needed on Windows consoles; nothing to do elsewhere).
void EnableTerminalColor();

}  // namespace tessark
