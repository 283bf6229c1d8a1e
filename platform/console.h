// The standard streams, written as raw bytes: no newline translation on
// Windows, so the bytes a program writes are the bytes that arrive.
#pragma once

#include <cstddef>

namespace tessark {

enum class StandardStream { kOutput, kError };

// Whether the stream goes to a terminal (a console window on Windows).
bool IsTerminal(StandardStream stream);

// Writes all bytes. Throws CFileException naming "standard output" or
// "standard error".
void WriteStandard(StandardStream stream, const void* data, std::size_t size);

// Asks the terminal behind standard output to interpret ANSI colour codes
// (needed on Windows consoles; nothing to do elsewhere).
void EnableTerminalColor();

}  // namespace tessark
