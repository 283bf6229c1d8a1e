// File failures in plain, lower-case words for one-line error reports such
// as "out/cat.txt: permission denied".
#pragma once

#include <cstdint>
#include <string>

class CFileException;

namespace tessark {

// The system's error `code` (an errno value on POSIX, a Win32 error on
// Windows) in plain words, the same words on both systems for the same
// failure; "system error N" for a code we have no words for.
std::string SystemErrorText(std::int32_t code);

// The words for a file failure: those of its system code, or of its cause
// when it carries none.
std::string FileErrorText(const CFileException& failure);

}  // namespace tessark
