// The platform's table of the system error codes the program tells apart
// (error_text-posix.cpp, error_text-win32.cpp): for each, the cause it is
// sorted into and its plain words. SystemErrorText and
// CFileException::CauseFromOsError both read it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/file.h"

namespace tessark {

struct ErrorEntry {
  std::int32_t code;
  CFileException::Cause cause;
  const char* text;  // nullptr: "system error N"
};

std::span<const ErrorEntry> SystemErrorTable();

}  // namespace tessark
