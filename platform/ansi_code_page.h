// The system's 8-bit code page, as far as path scanning needs it.
#pragma once

namespace tessark {

// Whether `byte` starts a double-byte character of the ANSI code page. On
// Windows the system's own test; on POSIX always false, since paths there are
// UTF-8, in which no byte of a multi-byte character is ASCII.
bool IsAnsiLeadByte(unsigned char byte);

}  // namespace tessark
